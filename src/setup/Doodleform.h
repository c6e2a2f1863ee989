#pragma once
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;

// The sixteen colours of the drawing palette, 8 by 2: a left click chooses
// the foreground colour, a right click the background colour.
class TColorGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TColorGrid(QWidget *parent = nullptr);
    static const QList<QColor> &Colors();
    QColor ForegroundColor = Qt::black;
    QColor BackgroundColor = Qt::white;
    QSize sizeHint() const override { return QSize(8 * 18, 2 * 18); }
Q_SIGNALS:
    void Change();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// The editing view: the picture stretched over its area; it passes the mouse
// to the editor.
class TDoodleView : public QWidget
{
    Q_OBJECT
public:
    explicit TDoodleView(QWidget *parent = nullptr);
    const QImage *Picture = nullptr;
Q_SIGNALS:
    void MouseDown(Qt::MouseButton button, QPoint at);
    void MouseMove(Qt::MouseButtons buttons, QPoint at);
    void MouseUp(Qt::MouseButton button, QPoint at);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// "Draw details": a small pixel editor for the 32 x 32 picture of a cell type.
class TDoodleForm : public QDialog
{
    Q_OBJECT
public:
    enum TTool { Pencil, Fill, Erase, Circle, Square, SolidCircle, SolidSquare };
    static constexpr int ViewSize = 128;
    static constexpr int ActualSize = 32;

    explicit TDoodleForm(QWidget *parent = nullptr);

    // Set by the caller before showing.
    void SetPicture(const QImage &picture);
    QString OpenFileName;
    int PenWidth = 1;
    bool Scaled = true;

    // Read by the caller afterwards.
    const QImage &Picture() const { return FPicture; }
    const QImage &ActualPicture() const { return FActual; }

    TTool Tool() const { return FTool; }
    void SetTool(TTool tool);
    // The mouse on the editing view, in view pixels.
    void MouseDown(Qt::MouseButton button, QPoint at);
    void MouseMove(Qt::MouseButtons buttons, QPoint at);
    void MouseUp(Qt::MouseButton button, QPoint at);

    // Fills the 4-connected area of the colour at the start with the colour.
    static void FloodFill(QImage &image, QPoint start, QRgb colour);

    TDoodleView *EditView = nullptr;
    QLabel *ActualView = nullptr;
    TColorGrid *ColorGrid1 = nullptr;
    QLabel *FgSwatch = nullptr;
    QLabel *BgSwatch = nullptr;
    QList<QToolButton *> ToolButtons; // in the order of TTool

public Q_SLOTS:
    void Open1Click();
    void SaveAs1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPoint ToPicture(QPoint at) const;
    void DrawShape(QPoint to);
    void ShowSwatches();
    void UpdateActual();

    QImage FPicture;
    QImage FActual;
    QImage FCopy; // while a shape is drawn
    TTool FTool = Pencil;
    QPoint FStart;
    QPoint FPen;
    int FErasePenWidth = 1;
};
