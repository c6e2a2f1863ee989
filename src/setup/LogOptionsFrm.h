#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// "Log options": which records of the current experiment are kept when the
// program closes. All three are ticked when it opens; dropping the
// experiment information drops the run log and the notes with it. Cancel
// keeps the program open.
class TLogOptionsFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TLogOptionsFrm(QWidget *parent = nullptr);

    QCheckBox *ExpChkBox = nullptr;
    QCheckBox *LogChkBox = nullptr;
    QCheckBox *NotesChkBox = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    bool KeepExperiment() const;
    bool KeepRunLog() const;
    bool KeepNotes() const;

public Q_SLOTS:
    void ExpChkBoxClick();
};
