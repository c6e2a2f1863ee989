#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

class CellData;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSqlTableModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

// The notes of one cell of the current rotor set-up, and of its channels:
// rows of ExperimentNotes of the note type 7 + the cell number (counted from
// 1), a channel's notes beginning with "Channel " + its letter + ": ".
// Shared by the cell-notes and the cell-selection windows.
class TCellNotesPart : public QWidget
{
    Q_OBJECT
public:
    explicit TCellNotesPart(QWidget *parent = nullptr);
    ~TCellNotesPart() override;

    // Selects cell n (1 .. number of cells): its tree, picture and notes.
    void SelectCell(int n);
    // The cell types an opener shows by hole (the rotor set-up window before
    // its OK); empty: the cells of the current set-up.
    QList<int> ShownCellTypes;
    void SetCellRange(int first, int last);
    int CellNumber() const { return FCellNumber; }
    // The channel selected in the tree (0 = A), -1 for none.
    int Channel() const { return FChannel; }
    CellData *Cell() const { return FCell; }
    // The filter of the notes shown, as the grid applies it.
    QString NoteFilter() const;
    static QString NoteFilterFor(int experimentNumber, int cellNumber, int channel);
    // Stores a pending edit of the grid; false when the database refused it.
    bool Post();
    void Revert();

    QSpinBox *UpDown1 = nullptr;
    QLabel *CellNumTxt = nullptr;
    QLabel *CellImage = nullptr;
    QTreeWidget *TV = nullptr;
    QTableView *DBGrid1 = nullptr;
    QSqlTableModel *NotesTable = nullptr;
    QPushButton *AddNoteBtn = nullptr;
    QPushButton *SampleBtn = nullptr;

public Q_SLOTS:
    void TVChange(QTreeWidgetItem *node);
    void AddNoteBtnClick();
    void SampleBtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RebuildTree();
    void ApplyFilter();
    void SetGridEnabled();

    int FCellNumber = 1;
    int FChannel = -1;
    CellData *FCell = nullptr; // of the rotor set-up, or FShownCell
    std::unique_ptr<CellData> FShownCell;
    bool FBuilding = false;
};

// "Add cell notes": the notes of one cell.
class TCellNote : public QDialog
{
    Q_OBJECT
public:
    explicit TCellNote(QWidget *parent = nullptr);
    // Set before showing.
    int CellNumber = 1;

    TCellNotesPart *Notes = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public Q_SLOTS:
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// "Enter a note for this cell": the text of one new cell note.
class TAddNoteFrm : public QDialog
{
    Q_OBJECT
public:
    // channel: -1 for a note on the whole cell.
    TAddNoteFrm(int cellNumber, int channel, QWidget *parent = nullptr);

    QLabel *CellTxt = nullptr;
    QLabel *ChannelLbl = nullptr;
    QLabel *ChannelTxt = nullptr;
    QLineEdit *NoteEd = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};

// The stored text of a new cell note: the channel's prefix when there is one.
QString CellNoteText(const QString &text, int channel);
