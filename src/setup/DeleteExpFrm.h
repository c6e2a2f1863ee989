#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QPushButton;
class QTableWidget;

// "Delete experiments": removes an older experiment with all its rows and,
// when asked, the data files the operator chooses in its data folder, never
// anything outside that folder, nor a folder that the current or another
// experiment keeps its data in. The current experiment is never deleted.
class TDeleteExpFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TDeleteExpFrm(QWidget *parent = nullptr);

    // Why the experiment's files may not be removed ("" when they may): no
    // such folder, or another experiment names it too.
    static QString FolderRefusal(int32_t experimentNumber, const QString &folder);

    QTableWidget *ExpGrid = nullptr; // Date, Experiment Name; number and data path hidden
    QCheckBox *RemoveFilesCB = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QPushButton *OKBtn = nullptr;

    void Refresh();
    void DeleteBtnClick();
    // "Delete Files": the operator chooses files of the experiment's data
    // folder, which are removed, then the folder when it is empty.
    void RemoveDataFiles(const QString &folder);
};
