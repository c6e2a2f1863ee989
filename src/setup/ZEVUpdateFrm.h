#pragma once
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMainWindow>
#include <QString>

class QAction;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The window "ZEV Update": reads the update file "ZEVUpdate.xml" of the XML
// folder, shows it as a tree and applies its commands, for every version or
// for the one chosen. At start-up after a program update the same window,
// never shown, applies every version's commands. The one command is
// "AddCell": store the cell type of a cell XML file in the same folder.
class TZEVUpdateFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TZEVUpdateFrm(QWidget *owner = nullptr);
    ~TZEVUpdateFrm() override;

    // The errors logged (and boxes shown) for one run over a file; the rest
    // are counted in one line at its end.
    static constexpr int MaxErrorsPerFile = 20;

    // The start-up run: every version's commands, with no window shown and
    // no box (nothing holds the start), all or none. False when the update
    // file can't be read or is refused, or a command of it fails: nothing of
    // it is then kept, and it is tried again at the next start.
    static bool StartupUpdate();
    // Why the last start-up run was not applied, as the operator is told it
    // once the start is over; empty when it was applied.
    static inline QString StartupRefusal;

    // Loads the file into XMLDocument1; false (logged) when it can't be parsed.
    bool GetUpdateZEVXML(const QString &path);
    // Why the loaded document is not an update file: its root is not
    // "ZEVUpdate", or it names no version with a VersionNumber. Empty when it is.
    QString RefusedUpdate() const;
    // The document element's first "ZEVVersion" child and every element after it.
    void FillVersionList();
    // The update file named by the dialog's file name: tree, versions, version text.
    bool LoadUpdateFile();
    // The last version element with that VersionNumber; a null element when none.
    QDomElement FindVersion(const QString &version) const;
    // Runs the element's command, if it is one, then those of its subtree, in
    // document order. An element with one of the two attributes and not the
    // other, and a command of a type this program does not know, fail the
    // run, named in the error log.
    void ProcessNode(const QDomElement &element);
    void RunCommand(const QString &commandType, const QString &fileName);
    // Stores the cell type of a cell file of the XML folder. Only a bare file
    // name is accepted.
    void AddCell(const QString &fileName);

    const QList<QDomElement> &GetVersions() const { return Versions; }
    QString FileName() const { return OpenDialog1FileName; }
    void SetFileName(const QString &path) { OpenDialog1FileName = path; }

    QDomDocument XMLDocument1;
    QDomDocument XMLDocument2;
    QTreeWidget *tree = nullptr;
    QLineEdit *VerTxt = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    QAction *UpdateAll = nullptr;
    QAction *OpenButton = nullptr;
    QAction *Open1 = nullptr;

public Q_SLOTS:
    void UpdateAllClick();
    void SpeedButton2Click();
    void treeClick(QTreeWidgetItem *item);
    void Open1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Whether a name from the update file is a bare file name of the XML folder.
    static bool IsBareFileName(const QString &name);
    // Logs the first MaxErrorsPerFile errors of a run; counts the rest.
    void Report(const QString &text);
    void BeginRun();
    void EndRun();

    int FErrors = 0;
    // The commands of the run under way that failed.
    int FFailures = 0;
    // No box: the start-up's run tells only the error log and the status line.
    bool FQuiet = false;
    // Why the last load was refused.
    QString FRefusal;
    // The command being run, as the error log names it.
    QString FCommand;

    QString OpenDialog1FileName;
    QList<QDomElement> Versions;
};
