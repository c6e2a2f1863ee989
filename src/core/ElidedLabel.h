#pragma once
#include <QLabel>

// A one-line text, a path say, that takes the room it is given: whole where
// it fits, else shortened in the middle; the whole text is its hint.
class TElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    void SetFullText(const QString &text);
    QString FullText() const { return FFullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Elide();
    QString FFullText;
};
