#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QSqlQueryModel;
class QSqlTableModel;
class QTableView;

// A raw editor of one table of the hardware map: a record navigator and one
// edit field per shown field, with key grids of the system and function ids
// and, for some tables, a read-only list of the board library's codes.
// Moving to another row stores the row's changes; closing the window
// discards what was not posted. Nothing is validated beyond the field types.
class TDefEditor : public QDialog
{
    Q_OBJECT
public:
    struct TField {
        QString Name;  // field of the table
        QString Label; // empty: the field name
    };
    struct TConfig {
        QString ObjectName;
        QString Caption;
        QString Table;
        QList<TField> Fields;
        bool SystemKey = false;   // grid of the system ids
        bool FunctionKey = false; // grid of the function ids
        QString KeyCaption;       // text above the key grids
        QStringList Codes;        // read-only list of codes
        bool HasOK = false;       // an OK button that closes the window
        bool DialogBorder = false;
    };

    TDefEditor(const TConfig &config, QWidget *owner);
    ~TDefEditor() override;

    // The navigator's operations.
    bool First();
    bool Prior();
    bool Next();
    bool Last();
    bool Insert();
    bool Delete();
    void Edit();
    bool Post();
    void Cancel();
    bool Refresh();

    int CurrentRow() const { return FRow; }
    int RowCount() const;
    // The edit field of a shown field (QLineEdit, QSpinBox, QDoubleSpinBox or
    // QCheckBox); nullptr when the field is not shown.
    QWidget *FieldEdit(const QString &field) const;

    QWidget *DBNavigator1 = nullptr;
    QTableView *SystemGrid = nullptr;
    QTableView *FunctionGrid = nullptr;
    QListWidget *CodeList = nullptr;
    QPushButton *OKBtn = nullptr;

public Q_SLOTS:
    void OKBtnClick();

private:
    struct TEdit {
        QString Field;
        int Column = -1;
        int Type = 0; // TFieldType
        QWidget *Widget = nullptr;
    };
    void BuildNavigator();
    QTableView *KeyGrid(const QString &objectName, const QString &table, const QString &nameHeader,
                        const QString &idField);
    bool MoveTo(int row);
    void ShowRow();
    // Writes changed edit fields into the model's row; true when any changed.
    bool StoreEdits();
    bool Submit();

    TConfig FConfig;
    QSqlTableModel *FModel = nullptr;
    QList<TEdit> FEdits;
    int FRow = -1;
    bool FInserting = false; // the current row is new and not yet posted
};
