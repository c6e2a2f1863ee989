/*
 * Loads an XML update file, shows it as a tree and runs the commands in it, which add cell types
 * or update hardware-map functions from other files of the XML folder. LoadUpdateFile parses and
 * checks the file and fills Versions; the click handlers then pass one or all of these elements to
 * ProcessNode, which hands each complete command to RunCommand. A run lies between BeginRun and
 * EndRun, which manage the error counts that Report raises. StartupUpdate takes the same path with
 * a window that is not shown, inside one transaction, and turns a failure into a refusal text.
 */
#include "setup/ZEVUpdateFrm.h"

#include "core/DbTransaction.h"
#include "core/ErrorLog.h"
#include "core/Prompt.h"
#include "core/Utility.h"
#include "core/WindowFit.h"
#include "setup/Celldata.h"
#include "setup/HardwareMapUpdate.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStringList>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

namespace {

// An attribute's value, with "0" standing for a missing one.
QString Attribute(const QDomElement &element, const QString &name)
{
    // An attribute written as "0" can't be told from a missing one. An empty attribute comes back
    // empty and counts as present, so XMLFileName="" gets as far as the file name check and is
    // refused there.
    return element.hasAttribute(name) ? element.attribute(name) : QStringLiteral("0");
}

// A command as the error log names it: its element with its attributes (by
// name), and the version it belongs to.
QString CommandText(const QDomElement &element)
{
    const QDomNamedNodeMap map = element.attributes();
    QStringList attributes;
    for (int i = 0; i < map.count(); ++i) {
        const QDomAttr a = map.item(i).toAttr();
        attributes << QStringLiteral(" %1=\"%2\"").arg(a.name(), a.value());
    }
    // The attribute map has no dependable order; sorting gives the same command the same text each
    // time.
    attributes.sort();
    QString text = QLatin1Char('<') + element.tagName() + attributes.join(QString()) + QStringLiteral("/>");
    // Control characters such as line breaks become spaces, so a command stays on one line of the
    // log.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    if (text.size() > 200)
        text = text.left(200) + QStringLiteral("...");
    // Starts at the parent, so the nearest enclosing element with a VersionNumber is named. The
    // whole text is at most 203 + 12 + 40 = 255 characters long.
    for (QDomNode n = element.parentNode(); n.isElement(); n = n.parentNode())
        if (n.toElement().hasAttribute(QStringLiteral("VersionNumber")))
            return text + QStringLiteral(" of version ") + n.toElement().attribute(QStringLiteral("VersionNumber")).left(40);
    return text;
}
}

TZEVUpdateFrm::TZEVUpdateFrm(QWidget *owner) : QMainWindow(owner)
{
    setObjectName(QStringLiteral("ZEVUpdateFrm"));
    setWindowTitle(QStringLiteral("ZEV Update"));
    // Only the default path is set here. The file is read by showEvent or, at startup, by
    // StartupUpdate.
    OpenDialog1FileName = Utility::XMLFolder() + QStringLiteral("ZEVUpdate.xml");

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    Open1 = file->addAction(QStringLiteral("Open..."));
    Open1->setObjectName(QStringLiteral("Open1"));
    connect(Open1, &QAction::triggered, this, &TZEVUpdateFrm::Open1Click);

    QToolBar *bar = addToolBar(QStringLiteral("Update"));
    OpenButton = bar->addAction(QStringLiteral("Open"));
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    connect(OpenButton, &QAction::triggered, this, &TZEVUpdateFrm::Open1Click);
    UpdateAll = bar->addAction(QStringLiteral("&All"));
    UpdateAll->setObjectName(QStringLiteral("UpdateAll"));
    connect(UpdateAll, &QAction::triggered, this, &TZEVUpdateFrm::UpdateAllClick);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Update to version:"), central));
    VerTxt = new QLineEdit(QStringLiteral("Version"), central);
    VerTxt->setObjectName(QStringLiteral("VerTxt"));
    row->addWidget(VerTxt);
    SpeedButton2 = new QPushButton(QStringLiteral("Update"), central);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    connect(SpeedButton2, &QPushButton::clicked, this, &TZEVUpdateFrm::SpeedButton2Click);
    row->addWidget(SpeedButton2);
    layout->addLayout(row);
    tree = new QTreeWidget(central);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    TWindowFit::FitColumns(tree);
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClick(item); });
    layout->addWidget(tree);
    setCentralWidget(central);
    resize(640, 420); // the shipped file's commands whole
}

TZEVUpdateFrm::~TZEVUpdateFrm() = default;

bool TZEVUpdateFrm::StartupUpdate()
{
    StartupRefusal.clear();
    TZEVUpdateFrm window;
    // Must be set before LoadUpdateFile, which otherwise shows a message box for a file that is no
    // update.
    window.FQuiet = true;
    // Returns false so that each failing check can end the function in one statement; the text
    // stays in StartupRefusal after the window is gone.
    const auto refuse = [&window](const QString &why) {
        StartupRefusal = QStringLiteral("The database update %1 was not applied (%2); it is tried again at the next start.")
                             .arg(window.OpenDialog1FileName, why);
        return false;
    };
    // The window is never shown, so showEvent does not load the file and it has to be done here.
    if (!window.LoadUpdateFile())
        return refuse(window.FRefusal);
    // A part of an update is not kept: a cell type missed now would never be
    // tried again once the version is stored.
    TDbTransaction transaction;
    window.UpdateAllClick();
    // Relies on EndRun clearing FErrors but leaving FFailures. Leaving here skips Commit.
    if (window.FFailures > 0)
        return refuse(QStringLiteral("%1 of its commands failed; the error log says which").arg(window.FFailures));
    if (!transaction.Commit())
        return refuse(transaction.Error());
    return true;
}

bool TZEVUpdateFrm::GetUpdateZEVXML(const QString &path)
{
    QString reason;
    if (Utility::LoadXMLFile(XMLDocument1, path, &reason, !FQuiet))
        return true;
    FRefusal = QStringLiteral("it cannot be read: ") + reason;
    AddError(QStringLiteral("Cannot parse ") + path + QStringLiteral(" TZEVUpdateFrm::GetUpdateZEVXML: ") + reason);
    return false;
}

// Returns the reason why the parsed file can't be used, or an empty string when it can. One
// ZEVVersion without a number, or with only spaces in it, refuses the whole file, however many
// good ones stand beside it.
QString TZEVUpdateFrm::RefusedUpdate() const
{
    const QDomElement root = XMLDocument1.documentElement();
    if (root.tagName() != QLatin1String("ZEVUpdate"))
        return QStringLiteral("its root element is <") + root.tagName() + QStringLiteral(">, not <ZEVUpdate>");
    int versions = 0;
    for (QDomElement e = root.firstChildElement(QStringLiteral("ZEVVersion")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("ZEVVersion"))) {
        if (e.attribute(QStringLiteral("VersionNumber")).trimmed().isEmpty())
            return QStringLiteral("a <ZEVVersion> has no VersionNumber");
        ++versions;
    }
    if (versions == 0)
        return QStringLiteral("it names no version (no <ZEVVersion> with a VersionNumber)");
    return QString();
}

// Keeps the order of the file: UpdateAllClick runs the entries in that order, and LoadUpdateFile
// and FindVersion treat the last one as the newest.
void TZEVUpdateFrm::FillVersionList()
{
    Versions.clear();
    for (QDomElement e = XMLDocument1.documentElement().firstChildElement(QStringLiteral("ZEVVersion")); !e.isNull();
         e = e.nextSiblingElement())
        Versions << e;
}

bool TZEVUpdateFrm::LoadUpdateFile()
{
    FRefusal.clear();
    bool loaded = GetUpdateZEVXML(OpenDialog1FileName);
    // Done whether or not parsing succeeded, so the tree does not go on showing the file loaded
    // before.
    Utility::ShowXMLTree(tree, XMLDocument1);
    if (tree->topLevelItemCount() > 0)
        tree->expandToDepth(1);
    // Emptied before the check, so that after a refused file the buttons can't run the commands of
    // the previous one.
    Versions.clear();
    // A file that parses but is no update is shown, and nothing of it runs.
    if (const QString reason = loaded ? RefusedUpdate() : QString(); !reason.isEmpty()) {
        loaded = false;
        FRefusal = QStringLiteral("it is not an update file: ") + reason;
        AddError(QStringLiteral("TZEVUpdateFrm::GetUpdateZEVXML, ") + OpenDialog1FileName +
                 QStringLiteral(" is not an update file: ") + reason);
        if (!FQuiet)
            TPrompt::Current().Message(TPrompt::Critical, QStringLiteral("Error"),
                                   OpenDialog1FileName + QStringLiteral(" is not an update file: ") + reason +
                                       QStringLiteral(". Nothing of it is applied."),
                                   QMessageBox::Ok);
    }
    if (loaded)
        FillVersionList();
    // Proposes the last version of the file; without versions the field keeps its text.
    if (!Versions.isEmpty())
        VerTxt->setText(Versions.last().attribute(QStringLiteral("VersionNumber")));
    return loaded;
}

QDomElement TZEVUpdateFrm::FindVersion(const QString &version) const
{
    // Searched from the end, so of several entries with the same number the last one wins. The
    // comparison is exact, including case and spaces. A null element means no match.
    for (auto it = Versions.crbegin(); it != Versions.crend(); ++it)
        if (it->attribute(QStringLiteral("VersionNumber")) == version)
            return *it;
    return QDomElement();
}

void TZEVUpdateFrm::ProcessNode(const QDomElement &element)
{
    // Walked with a stack of its own: a deeply nested file must not exhaust
    // the call stack. Children are pushed last first, so they run in order.
    std::vector<QDomElement> pending{element};
    while (!pending.empty()) {
        const QDomElement e = pending.back();
        pending.pop_back();
        if (e.isNull())
            continue;
        const QString type = Attribute(e, QStringLiteral("CommandType"));
        const QString name = Attribute(e, QStringLiteral("XMLFileName"));
        const bool hasType = type != QLatin1String("0"), hasName = name != QLatin1String("0");
        // An element with neither attribute, such as one that only groups commands, falls through
        // both branches without a report, and its children are still walked.
        if (hasType && hasName) {
            // Lets RunCommand name the command with its attributes and version in an error;
            // cleared afterwards so that it can't be attached to another one.
            FCommand = CommandText(e);
            RunCommand(type, name);
            FCommand.clear();
        } else if (hasType || hasName) {
            // Half a command (an attribute missing, misspelt or "0") is a
            // broken command, not one that has nothing to do.
            Report(QStringLiteral("TZEVUpdateFrm::ProcessNode, the command ") + CommandText(e)
                   + QStringLiteral(" has no ") + (hasType ? QStringLiteral("XMLFileName") : QStringLiteral("CommandType"))
                   + QStringLiteral(" and was not run"));
        }
        std::vector<QDomElement> children;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            children.push_back(c);
        // For children A and B the stack receives B, then A. A is taken first and its own children
        // land above B, so everything inside A runs before B, in the order of the file.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void TZEVUpdateFrm::RunCommand(const QString &commandType, const QString &fileName)
{
    if (commandType == QLatin1String("AddCell")) {
        AddCell(fileName);
    } else if (commandType == QLatin1String("UpdateADFunction")) {
        if (!IsBareFileName(fileName)) {
            Report(QStringLiteral("TZEVUpdateFrm::UpdateADFunction, refused the file name ") + fileName
                   + QStringLiteral(": a hardware-map file is a file of the XML folder"));
        } else if (UpdateADFunction(fileName, FErrors < MaxErrorsPerFile && !FQuiet) < 0) {
            ++FErrors; // logged there while under the cap
            ++FFailures;
        }
    } else {
        // A command this program does not know is not one it has applied.
        const QString command = !FCommand.isEmpty() ? FCommand
                                : QStringLiteral("CommandType=\"%1\" XMLFileName=\"%2\"").arg(commandType, fileName);
        // Both texts are cut, so a very long attribute can't produce a log entry of unlimited
        // length.
        Report(QStringLiteral("TZEVUpdateFrm::RunCommand, the command ") + command.left(240)
               + QStringLiteral(" has the unknown CommandType \"") + commandType.left(40)
               + QStringLiteral("\" (known: AddCell, UpdateADFunction) and was not run"));
    }
}

// Accepts only a plain name that can be appended to the XML folder: cell.xml passes, while
// sub/cell.xml, sub\cell.xml, "..", an empty name and one with a null character do not. Both kinds
// of slash are refused on every platform.
bool TZEVUpdateFrm::IsBareFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
}

// Each failing stage makes one report and ends the command, so a bad cell file counts as one
// failure and the run goes on with the next command.
void TZEVUpdateFrm::AddCell(const QString &fileName)
{
    if (!IsBareFileName(fileName)) {
        Report(QStringLiteral("TZEVUpdateFrm::AddCell, refused the file name ") + fileName
               + QStringLiteral(": a cell file is a file of the XML folder"));
        return;
    }
    const QString path = Utility::XMLFolder() + fileName;
    QString reason;
    if (!Utility::LoadXMLFile(XMLDocument2, path, &reason, FErrors < MaxErrorsPerFile && !FQuiet)) {
        Report(QStringLiteral("Cannot parse ") + path + QStringLiteral(" TZEVUpdateFrm::AddCell: ") + reason);
        return;
    }
    const QDomElement root = XMLDocument2.documentElement();
    // Checked before ReadXML, so that a well-formed file of another kind is reported as holding no
    // cell.
    if (root.tagName() != QLatin1String("Cell")) {
        Report(QStringLiteral("TZEVUpdateFrm::AddCell, ") + path + QStringLiteral(" holds no cell"));
        return;
    }
    CellData cell;
    if (!cell.ReadXML(root)) {
        Report(QStringLiteral("TZEVUpdateFrm::AddCell, ") + path + QStringLiteral(" was not stored"));
        return;
    }
    // ReadXML has to come first, as the type ID passed here is taken from the cell it filled.
    if (!cell.WriteCellType(cell.GetCellTypeID()))
        Report(QStringLiteral("TZEVUpdateFrm::AddCell, the cell type of ") + path + QStringLiteral(" could not be written"));
}

// Counts every failure but logs only the first MaxErrorsPerFile of a run. FFailures is the result
// StartupUpdate reads; FErrors serves the log limit.
void TZEVUpdateFrm::Report(const QString &text)
{
    ++FFailures;
    if (++FErrors <= MaxErrorsPerFile)
        AddError(text);
}

void TZEVUpdateFrm::BeginRun()
{
    FErrors = 0;
    FFailures = 0;
}

void TZEVUpdateFrm::EndRun()
{
    // With 7 errors above the limit the log gets one closing line saying that 7 more were not
    // logged.
    if (FErrors > MaxErrorsPerFile)
        AddError(QStringLiteral("TZEVUpdateFrm: %1 more errors in ").arg(FErrors - MaxErrorsPerFile) +
                 OpenDialog1FileName + QStringLiteral(" were not logged"));
    FErrors = 0;
}

void TZEVUpdateFrm::UpdateAllClick()
{
    // One run spans all versions, so the error limit applies to the whole file, not to each
    // version.
    BeginRun();
    for (const QDomElement &version : std::as_const(Versions))
        ProcessNode(version);
    EndRun();
}

void TZEVUpdateFrm::SpeedButton2Click()
{
    // Runs just the version named in the field, not the ones before it. A number that is not in
    // the file does nothing.
    const QDomElement version = FindVersion(VerTxt->text());
    if (version.isNull())
        return;
    BeginRun();
    ProcessNode(version);
    EndRun();
}

// A click only copies the version number into the field; nothing runs until Update is pressed.
void TZEVUpdateFrm::treeClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text(0);
    if (!text.startsWith(QLatin1String("ZEVVersion")))
        return;
    // The item reads as the element's name and its attributes; the version is
    // the value of VersionNumber, whatever other attributes stand beside it.
    static const QString key = QStringLiteral("VersionNumber=\"");
    const qsizetype start = text.indexOf(key);
    if (start < 0)
        return;
    // From ZEVVersion VersionNumber="1.2" the text between the quotes, 1.2, is taken. An item
    // without the attribute or its closing quote leaves the field as it was.
    const qsizetype from = start + key.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), from);
    if (end < 0)
        return;
    VerTxt->setText(text.mid(from, end - from));
}

void TZEVUpdateFrm::Open1Click()
{
    const QString path = TPrompt::Current().OpenFileName(this, QStringLiteral("Open"), Utility::XMLFolder(),
                                                         QStringLiteral("XML files (*.xml *.XML)"));
    // An empty path means the dialog was cancelled; the file loaded before stays in use.
    if (path.isEmpty())
        return;
    OpenDialog1FileName = path;
    LoadUpdateFile();
}

void TZEVUpdateFrm::showEvent(QShowEvent *event)
{
    // Reloads on every show event, so changes to the file are picked up, and a version typed into
    // the field is replaced by the last one in the file.
    LoadUpdateFile();
    QMainWindow::showEvent(event);
}
