#pragma once
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QComboBox;
class TColorTable;

// A picture shown cell by cell over the whole widget: the colour grid of the
// colour-table selector.
class TColorGridView : public QWidget
{
    Q_OBJECT
public:
    explicit TColorGridView(QWidget *parent = nullptr);
    void SetImage(const QImage &image);
    const QImage &Image() const { return FImage; }
    QSize sizeHint() const override { return {400, 97}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FImage;
};

// "Color Table Selector": picks one of the thirteen built-in tables into the
// program's colour table and shows its preview; without a table it only
// lists them.
class TColorTableSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TColorTableSelectForm(TColorTable *table, QWidget *parent = nullptr);

    TColorGridView *Chart1 = nullptr;
    QComboBox *ComboBox1 = nullptr;

    void FormShow();
    void ComboBox1Change();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<TColorTable> FTable;
};
