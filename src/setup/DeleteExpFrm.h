#pragma once
#include <QDialog>
#include <QStringList>
#include <cstdint>

class QCheckBox;
class QPushButton;
class QTableWidget;

// "Delete experiments": removes an older experiment with all its rows and,
// when asked, its data files. Only files of the experiment's own data folder
// go: its scan data files, Report.rtf and ErrorLog.RTF, never anything
// outside that folder, and only after the operator agreed. The current
// experiment is never deleted.
class TDeleteExpFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TDeleteExpFrm(QWidget *parent = nullptr);

    // The files of a data folder that a deletion may remove: scan data
    // files, Report.rtf and ErrorLog.RTF lying in the folder itself (links
    // that lead elsewhere are left). Empty when the folder is not a folder.
    static QStringList DataFilesIn(const QString &folder);
    // Why the experiment's files may not be removed ("" when they may): no
    // such folder, or another experiment names it too.
    static QString FolderRefusal(int32_t experimentNumber, const QString &folder);

    QTableWidget *ExpGrid = nullptr; // Date, Experiment Name; number and data path hidden
    QCheckBox *RemoveFilesCB = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QPushButton *OKBtn = nullptr;

    void Refresh();
    void DeleteBtnClick();
};
