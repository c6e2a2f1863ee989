#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Writes the program's status line into the control it is bound to (a status
// bar or a label), and paints it at once so that the text shows even while
// the caller then blocks.
class TXLStatusBar : public QObject
{
    Q_OBJECT
public:
    explicit TXLStatusBar(QObject *owner = nullptr);

    // Binds to a QStatusBar or a QLabel (replacing an earlier binding). Not owned.
    void SetStatusBar(QWidget *control);
    // Without a bound control (or once it is gone) nothing happens.
    void SetText(const QString &text);

private:
    QPointer<QWidget> FControl;
};
