/*
 * Edits one database table row by row in a dialog built from a configuration: an edit widget per
 * configured field, navigator buttons and, if asked for, key lists to read from. A row travels
 * from the model to the widgets in ShowRow, back in StoreEdits, and on to the database in Submit.
 * Moving, inserting, posting and refreshing go through Submit first and stop when it fails; Cancel
 * and Delete revert the model instead. FRow is the model row on show, -1 for none, and FInserting
 * marks it as new and not yet stored.
 */
#include "core/DefEditor.h"

#include "core/DBSchema.h"
#include "core/Datamod.h"
#include "core/Prompt.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>
#include <climits>

namespace {

// Guards each use of Mdb() here: the data module may not exist yet, or its connection may be
// closed.
bool Connected()
{
    return XLMTables && XLMTables->Connected();
}

}

// The model is made only with an open connection and a table known to the schema. Without it the
// form is still built, but ShowRow leaves its fields disabled and the navigator's methods do
// nothing.
TDefEditor::TDefEditor(const TConfig &config, QWidget *owner) : QDialog(owner), FConfig(config)
{
    setObjectName(config.ObjectName);
    setWindowTitle(config.Caption);

    const TTableDef *def = DBSchema::FindTable(config.Table);
    if (Connected() && def) {
        FModel = new QSqlTableModel(this, XLMTables->Mdb());
        FModel->setTable(config.Table);
        // Changes stay in the model's cache until submitAll(), which is what lets Cancel and
        // Delete drop them with revertAll().
        FModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
        const int key = def->KeyIndex();
        // The ascending key order is what Submit relies on when it looks for a newly stored row at
        // the end.
        if (key >= 0)
            FModel->setSort(FModel->fieldIndex(def->Fields[key].Name), Qt::AscendingOrder);
        // Booleans are required: a new row starts with them false.
        connect(FModel, &QSqlTableModel::primeInsert, this, [def](int, QSqlRecord &record) {
            for (const TFieldDef &field : def->Fields)
                if (field.Type == TFieldType::Boolean) {
                    record.setValue(field.Name, 0);
                    // The model leaves fields not flagged as generated out of its INSERT
                    // statement, so the value alone might not reach the database.
                    record.setGenerated(field.Name, true);
                }
        });
        FModel->select();
        // With SQLite the model loads rows in blocks and rowCount() counts just those loaded.
        // Fetching to the end makes Last, Insert and the bounds of FRow work on the whole table.
        while (FModel->canFetchMore())
            FModel->fetchMore();
    }

    auto *fields = new QFormLayout;
    for (const TField &field : config.Fields) {
        TEdit edit;
        edit.Field = field.Name;
        // A field the schema doesn't know is treated as text. Its column is -1 when the model
        // lacks it too, and it then stays disabled and is never stored.
        const int index = def ? def->FieldIndex(field.Name) : -1;
        const TFieldType type = index >= 0 ? def->Fields[index].Type : TFieldType::String;
        edit.Type = int(type);
        edit.Column = FModel ? FModel->fieldIndex(field.Name) : -1;
        const QString label = field.Label.isEmpty() ? field.Name : field.Label;
        switch (type) {
        case TFieldType::Boolean:
            edit.Widget = new QCheckBox(label, this);
            break;
        case TFieldType::Integer:
        case TFieldType::AutoInc: {
            auto *spin = new QSpinBox(this);
            // The default range of 0 to 99 would clamp: a stored 150 would show as 99, and
            // StoreEdits would take that for a change and write 99.
            spin->setRange(INT_MIN, INT_MAX);
            edit.Widget = spin;
            break;
        }
        case TFieldType::Float: {
            auto *spin = new QDoubleSpinBox(this);
            // The defaults, 0 to 99.99 with two decimals, would clamp or round ordinary values,
            // and StoreEdits would write the altered number back.
            spin->setRange(-1e12, 1e12);
            spin->setDecimals(6);
            edit.Widget = spin;
            break;
        }
        case TFieldType::String: {
            auto *line = new QLineEdit(this);
            if (index >= 0 && def->Fields[index].Size > 0)
                line->setMaxLength(def->Fields[index].Size);
            edit.Widget = line;
            break;
        }
        }
        edit.Widget->setObjectName(field.Name + QStringLiteral("Edit"));
        // A check box carries its own label, so it takes the whole form row.
        if (type == TFieldType::Boolean)
            fields->addRow(edit.Widget);
        else
            fields->addRow(label, edit.Widget);
        FEdits.append(edit);
    }

    BuildNavigator();

    auto *main = new QVBoxLayout(this);
    main->addWidget(DBNavigator1);
    auto *body = new QHBoxLayout;
    body->addLayout(fields);
    if (config.SystemKey || config.FunctionKey || !config.Codes.isEmpty()) {
        auto *keys = new QVBoxLayout;
        if (!config.KeyCaption.isEmpty())
            keys->addWidget(new QLabel(config.KeyCaption, this));
        auto *grids = new QHBoxLayout;
        if (config.SystemKey) {
            SystemGrid = KeyGrid(QStringLiteral("SystemGrid"), QStringLiteral("SystemDefinitions"),
                                 QStringLiteral("System"), QStringLiteral("SystemID"));
            grids->addWidget(SystemGrid);
        }
        if (config.FunctionKey) {
            FunctionGrid = KeyGrid(QStringLiteral("FunctionGrid"), QStringLiteral("FunctionDefinitions"),
                                   QStringLiteral("Function"), QStringLiteral("FunctionID"));
            grids->addWidget(FunctionGrid);
        }
        if (!config.Codes.isEmpty()) {
            CodeList = new QListWidget(this);
            CodeList->setObjectName(QStringLiteral("CodeList"));
            CodeList->addItems(config.Codes);
            CodeList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            CodeList->setSelectionMode(QAbstractItemView::NoSelection);
            grids->addWidget(CodeList);
        }
        keys->addLayout(grids);
        body->addLayout(keys);
    }
    main->addLayout(body);
    if (config.HasOK) {
        OKBtn = new QPushButton(QStringLiteral("OK"), this);
        OKBtn->setObjectName(QStringLiteral("OKBtn"));
        connect(OKBtn, &QPushButton::clicked, this, &TDefEditor::OKBtnClick);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(OKBtn);
        main->addLayout(buttons);
    }
    if (config.DialogBorder)
        main->setSizeConstraint(QLayout::SetFixedSize);

    // Needs the widgets and the loaded model, so it comes last; an empty table starts with no row.
    FRow = RowCount() > 0 ? 0 : -1;
    ShowRow();
}

TDefEditor::~TDefEditor() = default;

void TDefEditor::BuildNavigator()
{
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *layout = new QHBoxLayout(DBNavigator1);
    layout->setContentsMargins(0, 0, 0, 0);
    auto add = [&](const char *name, const QString &text, auto action) {
        auto *button = new QPushButton(text, DBNavigator1);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(text);
        // Buttons in a dialog are auto-default unless told otherwise, and Enter in an edit field
        // could then trigger a navigator button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        layout->addWidget(button);
    };
    add("NavFirst", QStringLiteral("First"), [this] { First(); });
    add("NavPrior", QStringLiteral("Prior"), [this] { Prior(); });
    add("NavNext", QStringLiteral("Next"), [this] { Next(); });
    add("NavLast", QStringLiteral("Last"), [this] { Last(); });
    add("NavInsert", QStringLiteral("Insert"), [this] { Insert(); });
    add("NavDelete", QStringLiteral("Delete"), [this] { Delete(); });
    add("NavEdit", QStringLiteral("Edit"), [this] { Edit(); });
    add("NavPost", QStringLiteral("Post"), [this] { Post(); });
    add("NavCancel", QStringLiteral("Cancel"), [this] { Cancel(); });
    add("NavRefresh", QStringLiteral("Refresh"), [this] { Refresh(); });
    layout->addStretch();
}

// Fills a read-only list of names and IDs to look up while typing. It is queried once, when the
// grid is built, so Refresh doesn't reload it. The model belongs to the view and goes with it.
QTableView *TDefEditor::KeyGrid(const QString &objectName, const QString &table, const QString &nameHeader,
                                const QString &idField)
{
    auto *view = new QTableView(this);
    view->setObjectName(objectName);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    auto *model = new QSqlQueryModel(view);
    if (Connected()) {
        // Fixed names of the schema only.
        model->setQuery(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid")
                            .arg(DBSchema::Quote(QStringLiteral("String")), DBSchema::Quote(idField),
                                 DBSchema::Quote(table)),
                        XLMTables->Mdb());
        while (model->canFetchMore())
            model->fetchMore();
    }
    // The headers can be set only once the query has given the model its columns.
    model->setHeaderData(0, Qt::Horizontal, nameHeader);
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("ID #"));
    view->setModel(model);
    return view;
}

// Counts the model's rows, including a new one not yet stored; 0 without a model.
int TDefEditor::RowCount() const
{
    return FModel ? FModel->rowCount() : 0;
}

// Ignores case; null when the field was not configured.
QWidget *TDefEditor::FieldEdit(const QString &field) const
{
    for (const TEdit &edit : FEdits)
        if (edit.Field.compare(field, Qt::CaseInsensitive) == 0)
            return edit.Widget;
    return nullptr;
}

// Overwrites whatever was typed, so callers store or drop the edits first. A NULL looks like an
// unchecked box, 0 or empty text, and so does a form without a row, which is also disabled.
void TDefEditor::ShowRow()
{
    const bool hasRow = FModel && FRow >= 0 && FRow < FModel->rowCount();
    for (const TEdit &edit : FEdits) {
        const QVariant value = hasRow && edit.Column >= 0 ? FModel->data(FModel->index(FRow, edit.Column)) : QVariant();
        if (auto *box = qobject_cast<QCheckBox *>(edit.Widget))
            box->setChecked(value.toBool());
        else if (auto *spin = qobject_cast<QSpinBox *>(edit.Widget))
            spin->setValue(value.toInt());
        else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(edit.Widget))
            dspin->setValue(value.toDouble());
        else if (auto *line = qobject_cast<QLineEdit *>(edit.Widget))
            line->setText(value.toString());
        edit.Widget->setEnabled(hasRow && edit.Column >= 0);
    }
}

// Copies into the model only what differs from it, so that paging through unchanged rows leaves
// nothing to submit. Returns whether a cell was changed.
bool TDefEditor::StoreEdits()
{
    if (!FModel || FRow < 0 || FRow >= FModel->rowCount())
        return false;
    bool changed = false;
    for (const TEdit &edit : FEdits) {
        if (edit.Column < 0)
            continue;
        const QModelIndex index = FModel->index(FRow, edit.Column);
        const QVariant old = FModel->data(index);
        QVariant now;
        bool same = false;
        if (auto *box = qobject_cast<QCheckBox *>(edit.Widget)) {
            now = box->isChecked() ? 1 : 0;
            // A NULL boolean never counts as the same: an unchecked box over NULL stores 0, since
            // booleans are required.
            same = !old.isNull() && old.toBool() == box->isChecked();
        } else if (auto *spin = qobject_cast<QSpinBox *>(edit.Widget)) {
            now = spin->value();
            // NULL is shown as 0, so a 0 over NULL counts as untouched and the field stays NULL;
            // typing 5 over NULL stores 5. An untouched key of a new row thus isn't written as 0.
            same = old.toInt() == spin->value() && (!old.isNull() || spin->value() == 0);
        } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(edit.Widget)) {
            now = dspin->value();
            same = old.toDouble() == dspin->value() && (!old.isNull() || dspin->value() == 0.0);
        } else if (auto *line = qobject_cast<QLineEdit *>(edit.Widget)) {
            now = line->text();
            same = old.toString() == line->text();
        }
        if (!same && FModel->setData(index, now))
            changed = true;
    }
    return changed;
}

// True when the row is stored or there was nothing to store. When the database refuses, the
// message is shown and the changes, FRow and FInserting stay as they are, so the user can correct
// the row or cancel.
bool TDefEditor::Submit()
{
    if (!FModel)
        return false;
    StoreEdits();
    if (!FModel->isDirty())
        return true;
    if (!FModel->submitAll()) {
        TPrompt::Error(FModel->lastError().text(), windowTitle());
        return false;
    }
    // A successful submitAll() reloads the model, which again holds just the first block of rows.
    while (FModel->canFetchMore())
        FModel->fetchMore();
    if (FInserting) // a new row goes to the end of the key order
        FRow = FModel->rowCount() - 1;
    FInserting = false;
    // The reloaded table may be shorter; with no rows left this gives -1, meaning no row.
    FRow = qMin(FRow, FModel->rowCount() - 1);
    return true;
}

// Takes any row number, so callers needn't check the ends: with 5 rows, Next on row 4 asks for 5
// and stays on 4, and Prior on row 0 asks for -1 and stays on 0. If the current row can't be
// stored, the form stays on it.
bool TDefEditor::MoveTo(int row)
{
    if (!FModel)
        return false;
    if (!Submit()) // moving on stores the row, as a navigator does
        return false;
    if (FModel->rowCount() == 0) {
        FRow = -1;
    } else {
        FRow = qBound(0, row, FModel->rowCount() - 1);
    }
    ShowRow();
    return true;
}

bool TDefEditor::First()
{
    return MoveTo(0);
}

bool TDefEditor::Prior()
{
    return MoveTo(FRow - 1);
}

bool TDefEditor::Next()
{
    return MoveTo(FRow + 1);
}

bool TDefEditor::Last()
{
    return MoveTo(RowCount() - 1);
}

// The current row is stored first, so at most one new row is pending. The new one is added at the
// end of the model and reaches the database with the next Submit.
bool TDefEditor::Insert()
{
    if (!FModel || !Submit())
        return false;
    const int row = FModel->rowCount();
    if (!FModel->insertRow(row))
        return false;
    FRow = row;
    FInserting = true;
    ShowRow();
    return true;
}

bool TDefEditor::Delete()
{
    if (!FModel || FRow < 0)
        return false;
    if (!TPrompt::YesNo(QStringLiteral("Delete record?"), windowTitle()))
        return false;
    // Otherwise the submitAll() below would store pending edits along with the deletion. For a new
    // row the revert is the whole deletion, as the database never had it.
    FModel->revertAll(); // edits of the row go with it
    if (FInserting) {
        FInserting = false;
        FRow = FModel->rowCount() - 1;
        ShowRow();
        return true;
    }
    // Only marks the row; submitAll() runs the deletion.
    FModel->removeRow(FRow);
    if (!FModel->submitAll()) {
        TPrompt::Error(FModel->lastError().text(), windowTitle());
        // Takes the mark off again, or the next Submit would retry the refused deletion.
        FModel->revertAll();
    }
    while (FModel->canFetchMore())
        FModel->fetchMore();
    // The following row moves into the gap and is shown; after deleting row 4 of 5, the last one,
    // FRow becomes 3.
    FRow = qMin(FRow, FModel->rowCount() - 1);
    ShowRow();
    return true;
}

// Puts the focus in the first enabled field; without a row none is enabled and nothing happens.
void TDefEditor::Edit()
{
    // The edit fields are always open for typing.
    for (const TEdit &edit : FEdits)
        if (edit.Widget->isEnabled()) {
            edit.Widget->setFocus();
            break;
        }
}

bool TDefEditor::Post()
{
    if (!Submit())
        return false;
    // Shows the row as the database now holds it, after the reload in Submit.
    ShowRow();
    return true;
}

// The revert removes a new row as well: with 5 stored rows it was row 5, and FRow falls back to 4.
// Text not yet copied to the model is dropped by ShowRow.
void TDefEditor::Cancel()
{
    if (!FModel)
        return;
    FModel->revertAll();
    FInserting = false;
    FRow = qMin(FRow, FModel->rowCount() - 1);
    ShowRow();
}

// Edits are stored first because select() discards pending changes.
bool TDefEditor::Refresh()
{
    if (!FModel || !Submit())
        return false;
    FModel->select();
    while (FModel->canFetchMore())
        FModel->fetchMore();
    // If the table was empty and now has rows, FRow goes from -1 to 0, the first one.
    FRow = FModel->rowCount() > 0 ? qBound(0, FRow, FModel->rowCount() - 1) : -1;
    ShowRow();
    return true;
}

void TDefEditor::OKBtnClick()
{
    accept();
}
