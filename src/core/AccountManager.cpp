/*
 * Lets an administrator list, add, change and delete user accounts and set the default data
 * folder. Edits collect in a table model until PostData has checked each changed row with
 * CheckSave and submits them together. Typed passwords take a separate path: the delegate hands
 * them to SetNewPassword, they wait in FNewPasswords by row number, and PostData writes their
 * hashes. Inserting and FInsertRow mark the new row. These pending items belong together and are
 * cleared together by a successful post or by CancelChanges.
 */
#include "core/AccountManager.h"

#include "core/Datamod.h"
#include "core/PasswordDlg.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/XLUser.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The stored password (a hash) is never handed to a view: its cell says
// only whether the account has one ("Yes", "No"), a password typed and not
// posted yet counting as one.
class TAccountModel : public QSqlTableModel
{
public:
    // The hash of typed passwords is held by reference, so an entry made by the window counts in
    // data() without being copied here.
    TAccountModel(QObject *parent, const QSqlDatabase &db, const QHash<int, QString> &typed)
        : QSqlTableModel(parent, db), FTyped(typed)
    {
    }
    // Treats the Password column apart and passes the others through. The edit value is blank, so
    // neither an editor nor record() gets hold of the stored hash.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() != fieldIndex(QStringLiteral("Password")))
            return QSqlTableModel::data(index, role);
        if (role == Qt::EditRole)
            return QString();
        if (role != Qt::DisplayRole)
            return QSqlTableModel::data(index, role);
        // A row being edited holds a copy taken through the masked edit
        // value: an unchanged password is read from the rows as selected.
        const QVariant stored = isDirty(index) ? QSqlTableModel::data(index, Qt::EditRole)
                                               : QSqlQueryModel::data(index, Qt::EditRole);
        // The typed entries are looked up by row number, so they hold only while the rows keep
        // their order.
        const bool has = FTyped.contains(index.row()) || TXLUser::IsUsablePassword(stored.toString());
        return has ? QStringLiteral("Yes") : QStringLiteral("No");
    }

private:
    const QHash<int, QString> &FTyped;
};

// The service account's password, typed masked: the account itself is not
// listed, so that no one edits its row.
class TServicePasswordDlg : public TPasswordDlg
{
public:
    explicit TServicePasswordDlg(QWidget *parent)
        : TPasswordDlg(parent, QStringLiteral("ServicePassword"), QStringLiteral("Service account password"),
                       QStringLiteral("New password for the Service account:"))
    {
    }
};

// Password cells are typed masked and go to the window, not into the row.
class TPasswordDelegate : public QStyledItemDelegate
{
public:
    TPasswordDelegate(TAccountManager *owner) : QStyledItemDelegate(owner), FOwner(owner) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
    // Left empty so that the editor opens blank, whatever the cell holds.
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    // An empty entry is ignored: opening the cell and leaving it again keeps the present password.
    // The cast relies on createEditor, which returns a QLineEdit.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QString text = static_cast<QLineEdit *>(editor)->text();
        if (!text.isEmpty())
            FOwner->SetNewPassword(index.row(), text);
    }

private:
    TAccountManager *FOwner;
};

// One protected account. CheckSave compares name and level exactly and answers with Message when
// either differs; a null Name refuses every save. User 1 renamed to "Admin" is refused, while a
// change of its first name passes this rule.
struct TSeedRule {
    int UserID;
    const char *Name;
    int AccessID;
    const char *Message;
};

// The seeded accounts keep their name and level. Row 2 is not seeded; any
// save of it is refused with the operator seed account's message.
const TSeedRule SeedRules[] = {
    {1, "Administrator", 3, "Administrator account UserName and AccessID can not be changed."},
    {2, nullptr, -1, "Operator seed account UserName and AccessID can not be changed."},
    {3, "Operator", 1, "Operator seed account UserName and AccessID can not be changed."},
    {4, "Service", 4, "Service account UserName and AccessID can not be changed."},
    {5, "Remote", 0, "Remote seed account UserName and AccessID can not be changed."},
    {6, "User", 2, "User seed account UserName and AccessID can not be changed."},
};

const QString LevelMessage = QStringLiteral("AccessID must be 0, 1, or 2 for non-Administrator accounts");

// Finds any white space, tabs included, at any place. An empty text gives false, so callers test
// for that separately.
bool HasBlank(const QString &text)
{
    for (const QChar c : text)
        if (c.isSpace())
            return true;
    return false;
}

}

// Read from the settings at each call, so a new account gets the stored folder and not a text in
// the edit field that has not been set yet.
QString TAccountManager::StoredDefaultPath() const
{
    return TSettingsAccess(FSettings)->ReadText(Setting::DefaultDataPath);
}

TAccountManager::TAccountManager(QWidget *parent, TRegFrm *settings) : QDialog(parent), FSettings(settings)
{
    setObjectName(QStringLiteral("AccountManager"));
    setWindowTitle(QStringLiteral("Account Management"));
    setModal(true);

    // Without the tables object the model gets an invalid database and stays empty; Execute does
    // not open the window in that case.
    Model = new TAccountModel(this, XLMTables ? XLMTables->Mdb() : QSqlDatabase(), FNewPasswords);
    Model->setTable(QStringLiteral("User"));
    // Changes stay in the model until submitAll, which lets PostData check every changed row
    // before anything is written.
    Model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    // Service accounts are not listed; their password has a button of its own.
    Model->setFilter(QStringLiteral("AccessID <= 3"));
    Model->select();
    const struct { const char *Field; const char *Title; } titles[] = {
        {"UserName", "User Name"}, {"FirstName", "First Name"}, {"LastName", "Last Name"},
        {"Password", "Password"}, {"AccessID", "AccessID"}, {"LastDataPath", "Data Path"}, {"LastLogin", "Last Login"}};
    // Column asks the model for the field's position, which is known only once setTable has run.
    for (const auto &t : titles)
        Model->setHeaderData(Column(t.Field), Qt::Horizontal, QString::fromLatin1(t.Title));

    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(Model);
    Grid->setItemDelegateForColumn(Column("Password"), new TPasswordDelegate(this));
    // Hidden from the user but still part of the record: RowOf and the checks find accounts by
    // UserID.
    Grid->setColumnHidden(Column("UserID"), true);
    Grid->setColumnHidden(Column("ReadOnly"), true);
    FitGridToRows();

    auto *buttons = new QHBoxLayout;
    auto button = [&](const QString &text, const QString &hint, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    // Targets outside the table are ignored, so the arrow buttons need no checks of their own.
    // With no current row the index is -1: "<" asks for -2 and does nothing, ">" asks for 0 and
    // selects the first row.
    auto moveTo = [this](int row) {
        if (row >= 0 && row < Model->rowCount())
            Grid->selectRow(row);
    };
    button(QStringLiteral("|<"), QStringLiteral("First Record"), [=] { moveTo(0); });
    button(QStringLiteral("<"), QStringLiteral("Prior Record"), [=, this] { moveTo(Grid->currentIndex().row() - 1); });
    button(QStringLiteral(">"), QStringLiteral("Next Record"), [=, this] { moveTo(Grid->currentIndex().row() + 1); });
    button(QStringLiteral(">|"), QStringLiteral("Last Record"), [=, this] { moveTo(Model->rowCount() - 1); });
    button(QStringLiteral("+"), QStringLiteral("Insert Record"), [this] { InsertRecord(); });
    button(QStringLiteral("-"), QStringLiteral("Delete Record"), [this] { DeleteRecord(); });
    button(QStringLiteral("^"), QStringLiteral("Edit Record"), [this] { EditRecord(); });
    button(QStringLiteral("Post"), QStringLiteral("Post Data"), [this] { PostData(); });
    button(QStringLiteral("X"), QStringLiteral("Cancel Changes"), [this] { CancelChanges(); });
    button(QStringLiteral("Refresh"), QStringLiteral("Refresh Table"), [this] { RefreshTable(); });
    auto *rowFolder = button(QStringLiteral("Data Path..."), QStringLiteral("Select Data Path"),
                             [this] { SelectRowFolder(Grid->currentIndex().row()); });
    rowFolder->setObjectName(QStringLiteral("RowFolderButton"));
    auto *service = button(QStringLiteral("Service account password..."),
                           QStringLiteral("Set the password of the Service account"), [this] { SetServicePassword(); });
    service->setObjectName(QStringLiteral("ServicePasswordButton"));

    DefaultPathEdit = new QLineEdit(StoredDefaultPath(), this);
    DefaultPathEdit->setObjectName(QStringLiteral("DefaultPathEdit"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(DefaultPathEdit);
    auto *select = new QPushButton(QStringLiteral("..."), this);
    select->setToolTip(QStringLiteral("Select Directory For Data"));
    connect(select, &QPushButton::clicked, this, [this] { SelectDefaultFolder(); });
    pathRow->addWidget(select);
    auto *set = new QPushButton(QStringLiteral("Set Default Data Path"), this);
    connect(set, &QPushButton::clicked, this, [this] { SetDefaultDataPath(); });
    pathRow->addWidget(set);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addLayout(buttons);
    layout->addLayout(pathRow);
    layout->addWidget(StatusLine);
}

TAccountManager::~TAccountManager() = default;

// Opens the window only for a signed-in user of administrator level or higher and with a connected
// database. True means that the window was shown, not that anything was saved.
bool TAccountManager::Execute(QWidget *parent, TRegFrm *settings)
{
    if (!XLUser || XLUser->AccessID < TXLUser::AdministratorAccount || !XLMTables || !XLMTables->Connected())
        return false;
    TAccountManager manager(parent, settings);
    TPrompt::Current().Exec(&manager);
    return true;
}

// Gives -1 for a field the table does not have.
int TAccountManager::Column(const char *field) const
{
    return Model->fieldIndex(QString::fromLatin1(field));
}

// Finds an account again by its UserID after the row numbers may have changed; -1 when it is not
// listed.
int TAccountManager::RowOf(int userId) const
{
    for (int r = 0; r < Model->rowCount(); ++r)
        if (Model->record(r).value(QStringLiteral("UserID")).toInt() == userId)
            return r;
    return -1;
}

QString TAccountManager::StatusText() const
{
    return StatusLine->text();
}

void TAccountManager::Status(const QString &text)
{
    StatusLine->setText(text);
}

// Keeps the password as typed until PostData hashes it, so that CheckSave can still test it for
// blanks. A second entry for the same row replaces the first.
void TAccountManager::SetNewPassword(int row, const QString &password)
{
    FNewPasswords[row] = password;
    // Marks the row as changed; the cell itself never shows a value.
    const QModelIndex index = Model->index(row, Column("Password"));
    // record() reads the masked edit value, so a blank goes into the row here; PostData puts the
    // hash in its place before submitting.
    Model->setData(index, Model->record(row).value(QStringLiteral("Password")));
}

// Writes straight to the database, because the model's filter leaves service accounts out. It
// takes effect at once and leaves pending edits in the grid alone.
bool TAccountManager::SetServicePassword()
{
    Status(QString());
    QString password;
    {
        // The dialog ends with this block, its field cleared, before the password is checked and
        // stored.
        TServicePasswordDlg dialog(this);
        if (TPrompt::Current().Exec(&dialog) != QDialog::Accepted)
            return false;
        password = dialog.Password->text();
        dialog.Password->clear();
    }
    if (password.isEmpty() || HasBlank(password)) {
        Status(QStringLiteral("Password must not contain white space or be NULL."));
        return false;
    }
    QSqlQuery q(Model->database());
    q.prepare(QStringLiteral("UPDATE User SET Password = ? WHERE AccessID = ?"));
    q.addBindValue(PasswordHash::Make(password));
    q.addBindValue(int(TXLUser::ServiceAccount));
    // A statement can succeed and still match no row. lastError is then not valid, and the fixed
    // text tells the user why nothing was set.
    if (!q.exec() || q.numRowsAffected() < 1) {
        Status(q.lastError().isValid() ? q.lastError().text() : QStringLiteral("There is no Service account."));
        return false;
    }
    Status(QStringLiteral("The Service account's password is set."));
    return true;
}

// Appends a row with starting values and marks it as new; nothing reaches the database before
// PostData. The old row count is the index of the new row: with 5 accounts it becomes row 5.
void TAccountManager::InsertRecord()
{
    Status(QString());
    const int row = Model->rowCount();
    Model->insertRow(row);
    Model->setData(Model->index(row, Column("ReadOnly")), false);
    Model->setData(Model->index(row, Column("AccessID")), 1);
    Model->setData(Model->index(row, Column("LastDataPath")), StoredDefaultPath());
    // Fills the column until a password is typed. CheckSave refuses the new row without one, so
    // this marker is not posted in its place.
    Model->setData(Model->index(row, Column("Password")), QString::fromLatin1(PasswordHash::LockedMarker));
    // The new row has no UserID set and reads as 0, so the checks recognise it by this row number
    // together with Inserting.
    FInsertRow = row;
    Inserting = true;
    FitGridToRows();
    Grid->selectRow(row);
}

void TAccountManager::FitGridToRows()
{
    // A new row goes below the others: with room for it the grid never
    // scrolls it, or the first row, half out of sight.
    constexpr int MostRows = 15;
    // One row more than there are now, up to the limit: 4 accounts give room for 5 rows, 20
    // accounts for 15.
    const int rows = std::min(Model->rowCount() + 1, MostRows);
    Grid->setMinimumHeight(Grid->horizontalHeader()->sizeHint().height() + rows * Grid->verticalHeader()->defaultSectionSize()
                           + Grid->horizontalScrollBar()->sizeHint().height() + 2 * Grid->frameWidth());
}

// In the Password column this opens the masked editor of TPasswordDelegate; without a current cell
// nothing happens.
void TAccountManager::EditRecord()
{
    const QModelIndex index = Grid->currentIndex();
    if (index.isValid())
        Grid->edit(index);
}

// Returns an empty text when the row may be saved, otherwise the refusal for the status line. The
// single character \x01 means that the user has already seen an error box. Apart from checking, it
// empties the data path of a remote account.
QString TAccountManager::CheckSave(int row)
{
    const QSqlRecord rec = Model->record(row);
    const QString name = rec.value(QStringLiteral("UserName")).toString();
    const int userId = rec.value(QStringLiteral("UserID")).toInt();
    bool isNumber = false;
    // Parsed from text with a success flag, because a failed conversion also yields 0, which is a
    // valid level.
    const int accessId = rec.value(QStringLiteral("AccessID")).toString().toInt(&isNumber);
    if (!isNumber) {
        TPrompt::Error(QStringLiteral("'%1' is not a valid integer value").arg(rec.value(QStringLiteral("AccessID")).toString()));
        return QStringLiteral("\x01");
    }
    if (name.isEmpty() || HasBlank(name))
        return QStringLiteral("UserName: can not be NULL or contain whitespace.");
    // Two accounts of one name (in any letter case) would lock one of them out.
    const int other = XLUser ? XLUser->FindUserID(name) : -1;
    const bool newRow = Inserting && row == FInsertRow;
    // An existing account finds itself under its own name, which is allowed. A new row has no
    // UserID to compare, so any match refuses it.
    if (other >= 0 && (newRow || other != userId))
        return QStringLiteral("UserName: ") + name + QStringLiteral("  already in use please select a new UserName");
    // New accounts and those from UserID 7 up may have levels 0 to 2, so a 3 is refused. UserIDs 1
    // to 6 must match their entry in SeedRules instead.
    if (newRow) {
        if (accessId < 0 || accessId > 2)
            return LevelMessage;
    } else if (userId >= 7) {
        if (accessId < 0 || accessId > 2)
            return LevelMessage;
    } else if (userId > 0) {
        for (const auto &rule : SeedRules)
            if (rule.UserID == userId && (!rule.Name || name != QLatin1String(rule.Name) || accessId != rule.AccessID))
                return QString::fromLatin1(rule.Message);
    }
    const bool typed = FNewPasswords.contains(row);
    const QString password = FNewPasswords.value(row);
    // An existing account without a typed password skips this test and keeps its stored one; a new
    // account must have one typed.
    if ((typed || newRow) && (password.isEmpty() || HasBlank(password)))
        return QStringLiteral("Password must not contain white space or be NULL.");
    if (accessId == TXLUser::RemoteAccount) {
        Model->setData(Model->index(row, Column("LastDataPath")), QString());
    } else {
        // An empty path is valid: the account's data go to the default data folder.
        const QString path = rec.value(QStringLiteral("LastDataPath")).toString();
        if (!path.isEmpty() && !QDir(path).exists())
            return QStringLiteral("LastDataPath must be a valid path");
    }
    return QString();
}

// A typed password counts as a change by itself; otherwise one changed cell is enough, and the
// search stops there.
bool TAccountManager::RowChanged(int row) const
{
    bool dirty = FNewPasswords.contains(row);
    for (int c = 0; !dirty && c < Model->columnCount(); ++c)
        dirty = Model->isDirty(Model->index(row, c));
    return dirty;
}

// Inserting counts on its own, so a new row left as it was created still brings up the question on
// closing.
bool TAccountManager::HasChanges() const
{
    for (int row = 0; row < Model->rowCount(); ++row)
        if (RowChanged(row))
            return true;
    return Inserting;
}

// Reached by Escape and by closing the window, since QDialog sends both here.
void TAccountManager::reject()
{
    // A typed password or edit is not dropped without a word.
    if (HasChanges()) {
        const int answer = TPrompt::Current().Message(TPrompt::Question, QStringLiteral("Values have changed"),
                                                      QStringLiteral("Do you want to save these changes"),
                                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // The window stays open on Cancel, and also on Yes when PostData refuses, so the user can
        // correct the row. No drops the edits and closes.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !PostData()))
            return;
        if (answer != QMessageBox::Yes)
            CancelChanges();
    }
    QDialog::reject();
}

// Works in three passes: check all changed rows, put the password hashes into the model, submit.
// The first refusal ends it before any hash is made or any row written, and the edits remain for
// correction.
bool TAccountManager::PostData()
{
    for (int row = 0; row < Model->rowCount(); ++row) {
        if (!RowChanged(row))
            continue;
        const QString refusal = CheckSave(row);
        if (!refusal.isEmpty()) {
            // The marker stands for an error already shown in a box, so it is kept off the status
            // line.
            if (refusal != QLatin1String("\x01"))
                Status(refusal);
            return false;
        }
    }
    // Replaces the blank or the marker in each Password cell that has a typed entry; only the hash
    // goes to the database.
    for (auto it = FNewPasswords.cbegin(); it != FNewPasswords.cend(); ++it)
        Model->setData(Model->index(it.key(), Column("Password")), PasswordHash::Make(it.value()));
    // On failure the typed passwords and the new-row mark are kept along with the edits, so the
    // same post can be tried again.
    if (!Model->submitAll()) {
        Status(Model->lastError().text());
        return false;
    }
    // A successful submit reads the table again and rows may move, so entries kept by row number
    // would then point at other accounts.
    FNewPasswords.clear();
    Inserting = false;
    FInsertRow = -1;
    Status(QString());
    return true;
}

// Reports the refusal through refused and not by the text, which can be empty for a level outside
// the message list. UserIDs up to 6 are kept; a new row reads as 0 and would fall under that rule,
// hence its exception.
QString TAccountManager::CheckDelete(int row, bool *refused)
{
    const QSqlRecord rec = Model->record(row);
    const int userId = rec.value(QStringLiteral("UserID")).toInt();
    *refused = userId <= 6 && !(Inserting && row == FInsertRow);
    if (!*refused)
        return QString();
    // Ordered by AccessID, not by UserID: the account with UserID 3 and level 1 gets the second
    // text, about the operator.
    static const char *const messages[] = {"Remote seed account can not be deleted.", "Operator seed account can not be deleted.",
                                           "User seed account can not be deleted.", "Administrator account can not be deleted.",
                                           "Service account can not be deleted."};
    const int accessId = rec.value(QStringLiteral("AccessID")).toInt();
    return accessId >= 0 && accessId <= 4 ? QString::fromLatin1(messages[accessId]) : QString();
}

// Deletes the current account after the check and a confirmation. The deletion is written at once
// and does not wait for PostData.
bool TAccountManager::DeleteRecord()
{
    Status(QString());
    const int row = Grid->currentIndex().row();
    if (row < 0)
        return false;
    bool refused = false;
    const QString message = CheckDelete(row, &refused);
    if (refused) {
        Status(message);
        return false;
    }
    if (!TPrompt::YesNo(QStringLiteral("Delete record?"), QStringLiteral("Confirm")))
        return false;
    // Unsaved edits are dropped first, as a delete cancels an edit, so that
    // nothing unchecked is written with it.
    const int userId = Model->record(row).value(QStringLiteral("UserID")).toInt();
    CancelChanges();
    // Dropping the edits can remove a new row and so change the numbering; the account is
    // therefore looked up again by its UserID.
    const int target = RowOf(userId);
    // With manual submit removeRow only marks the row, and submitAll carries out the deletion.
    if (target < 0 || !Model->removeRow(target) || !Model->submitAll()) {
        Status(Model->lastError().text());
        return false;
    }
    return true;
}

// Resets the model and the window's own pending state together. A typed password left behind would
// be hashed into its row at the next post, although the user had cancelled it.
void TAccountManager::CancelChanges()
{
    Status(QString());
    Model->revertAll();
    FNewPasswords.clear();
    Inserting = false;
    FInsertRow = -1;
}

// Pending edits are dropped first, then the rows are read again, which also brings in changes made
// elsewhere.
void TAccountManager::RefreshTable()
{
    Status(QString());
    CancelChanges();
    Model->select();
}

// Only fills the edit field; the folder is stored when SetDefaultDataPath runs. An empty answer
// leaves the field as it was.
void TAccountManager::SelectDefaultFolder()
{
    const QString folder = TPrompt::Current().ExistingDirectory(this, QStringLiteral("Select Directory For Data"),
                                                                DefaultPathEdit->text());
    if (!folder.isEmpty())
        DefaultPathEdit->setText(folder);
}

// Writes the setting only when it differs from the stored one. The table is read again in either
// case, and edits not yet posted are dropped with it.
void TAccountManager::SetDefaultDataPath()
{
    const QString path = DefaultPathEdit->text();
    if (path != StoredDefaultPath()) {
        TSettingsAccess(FSettings)->SetDefaultDataPath(path);
    }
    RefreshTable();
}

// Puts the chosen folder into the row as an unsaved edit, which PostData checks and writes. The
// range test also covers -1, the row number when no cell is current.
void TAccountManager::SelectRowFolder(int row)
{
    if (row < 0 || row >= Model->rowCount())
        return;
    const QString folder = TPrompt::Current().ExistingDirectory(this, QStringLiteral("Select Data Path"),
                                                                Model->record(row).value(QStringLiteral("LastDataPath")).toString());
    if (!folder.isEmpty())
        Model->setData(Model->index(row, Column("LastDataPath")), folder);
}
