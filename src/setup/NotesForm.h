#pragma once
#include <QDialog>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;

// "Enter new note...": one note of a chosen type, stored at once for the
// experiment the opener names. Without a chosen type the note has type 0.
class TNotesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNotesForm(QWidget *parent = nullptr);
    ~TNotesForm() override;

    int32_t ExperimentNumber = 0; // set by the opener
    int32_t NoteType = 0;         // the type picked, 0 until one is

    QComboBox *CBNoteType = nullptr;
    QLineEdit *NoteEdit = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // Stores the note; false (logged) when it could not be stored.
    bool SaveNote();

public Q_SLOTS:
    void CBNoteTypeClick(int index);
    void OKBtnClick();
};
