#pragma once
#include <QString>
#include <QWidget>

// The program's one error sink and the viewer of stored errors.
// (Being completed: the row in the machine database, the pop-up and the viewer.)
class TErrorLog : public QWidget
{
    Q_OBJECT
public:
    explicit TErrorLog(QWidget *parent = nullptr);
    ~TErrorLog() override;

    // Stores the text as an error; the text is data, never a format.
    void AddError(const QString &text);
};

extern TErrorLog *ErrorLog;
