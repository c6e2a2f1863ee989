/*
 * Lists the experiments by descending number and deletes the one in the grid's current row. The
 * row supplies the number and the folder, FolderRefusal settles whether files may go too, and the
 * operator confirms. The database records are deleted first; RemoveDataFiles runs only after that
 * succeeds, and Refresh then rebuilds the grid. The grid is the only store between these steps, so
 * its columns must match what DeleteBtnClick reads back.
 */
#include "setup/DeleteExpFrm.h"

#include "core/Datamod.h"
#include "core/ExperimentPicker.h"
#include "core/Prompt.h"
#include "setup/Experiment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// These values are also the field positions in the SELECT of Refresh, which copies field c into
// column c. The enum, the header labels and the query must keep the same order.
enum { DateColumn, NameColumn, NumberColumn, PathColumn };
}

TDeleteExpFrm::TDeleteExpFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DeleteExpFrm"));
    setWindowTitle(QStringLiteral("Delete experiments"));
    ExpGrid = new QTableWidget(this);
    ExpGrid->setObjectName(QStringLiteral("ExpGrid"));
    ExpGrid->setColumnCount(4);
    ExpGrid->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Experiment Name"), QStringLiteral("ExperimentNumber"),
                                        QStringLiteral("DataPath")});
    ShowExperimentNumberFirst(ExpGrid, NumberColumn);
    // Hidden but still filled: DeleteBtnClick takes the data folder from this column.
    ExpGrid->setColumnHidden(PathColumn, true);
    ExpGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExpGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExpGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ExpGrid->verticalHeader()->hide();
    ExpGrid->horizontalHeader()->setStretchLastSection(true);

    auto *options = new QGroupBox(QStringLiteral("Delete options"), this);
    RemoveFilesCB = new QCheckBox(QStringLiteral("Remove any data files"), options);
    RemoveFilesCB->setObjectName(QStringLiteral("RemoveFilesCB"));
    RemoveFilesCB->setChecked(true);
    DeleteBtn = new QPushButton(QStringLiteral("Delete"), options);
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    // Without this, Enter in the dialog could press Delete, since a QDialog's push buttons are
    // auto-default unless told otherwise.
    DeleteBtn->setAutoDefault(false);
    auto *optionsLayout = new QHBoxLayout(options);
    optionsLayout->addWidget(RemoveFilesCB);
    optionsLayout->addStretch();
    optionsLayout->addWidget(DeleteBtn);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ExpGrid, 1);
    layout->addWidget(options);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(DeleteBtn, &QPushButton::clicked, this, &TDeleteExpFrm::DeleteBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    Refresh();
}

// Emptying the grid first means that a missing database or a failed query leaves no stale rows to
// delete from.
void TDeleteExpFrm::Refresh()
{
    ExpGrid->setRowCount(0);
    if (!XLMTables)
        return;
    QSqlQuery q(XLMTables->Mdb());
    if (!q.exec(QStringLiteral("SELECT ExperimentDate, ExperimentName, ExperimentNumber, DataPath FROM Experiment ORDER BY ExperimentNumber DESC")))
        return;
    while (q.next()) {
        const int row = ExpGrid->rowCount();
        ExpGrid->insertRow(row);
        for (int c = 0; c < 4; ++c)
            ExpGrid->setItem(row, c, new QTableWidgetItem(q.value(c).toString()));
    }
    ExpGrid->resizeColumnToContents(DateColumn);
}

// Tests run from cheap to costly, and the first that applies gives the text shown to the operator.
// The folder must exist before the comparisons: canonicalFilePath returns an empty string for a
// missing path, so two missing folders would otherwise count as equal.
QString TDeleteExpFrm::FolderRefusal(int32_t experimentNumber, const QString &folder)
{
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return QStringLiteral("The experiment's data folder does not exist.");
    const QString own = QFileInfo(folder).canonicalFilePath();
    // Canonical paths resolve links and dots, so /data/run7 and /data/old/../run7 are recognised
    // as one folder when both exist.
    if (Experiment && QFileInfo(Experiment->GetDataPath()).canonicalFilePath() == own)
        return QStringLiteral("The data folder is the current experiment's.");
    if (XLMTables) {
        QSqlQuery q(XLMTables->Mdb());
        // The experiment's own row is left out, or its folder would always be found in use by
        // itself.
        q.prepare(QStringLiteral("SELECT DataPath FROM Experiment WHERE ExperimentNumber <> ?"));
        q.addBindValue(experimentNumber);
        if (q.exec())
            while (q.next())
                if (QFileInfo(q.value(0).toString()).canonicalFilePath() == own)
                    return QStringLiteral("Another experiment keeps its data in the same folder.");
    }
    return QString();
}

void TDeleteExpFrm::DeleteBtnClick()
{
    const int row = ExpGrid->currentRow();
    if (row < 0 || !XLMTables)
        return;
    const int32_t number = ExpGrid->item(row, NumberColumn)->text().toInt();
    const QString folder = ExpGrid->item(row, PathColumn)->text();
    // The current experiment is passed over without a message, before any question is asked.
    if (Experiment && number == Experiment->GetExperimentID())
        return;
    const bool removeFiles = RemoveFilesCB->isChecked();
    // Worked out before the question so that the operator reads it there. It stays empty both when
    // removal is allowed and when it was not asked for, which is why removeFiles is tested again
    // below.
    const QString refusal = removeFiles ? FolderRefusal(number, folder) : QString();
    QString question = QStringLiteral("Delete experiment %1 \"%2\" and all its records?").arg(number).arg(ExpGrid->item(row, NameColumn)->text());
    if (removeFiles && refusal.isEmpty())
        question += QStringLiteral("\n\nThe data files to remove are then chosen in %1.").arg(QDir::toNativeSeparators(folder));
    else if (!refusal.isEmpty())
        question += QStringLiteral("\n\nIts data files stay: ") + refusal;
    if (TPrompt::Current().Message(TPrompt::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The records go before the files: if this fails, the method returns with the data folder
    // untouched. The number and folder were copied out of the grid, so they do not depend on its
    // items.
    if (!XLMTables->DeleteExperiment(number)) {
        TPrompt::Current().Message(TPrompt::Critical, windowTitle(), QStringLiteral("The experiment could not be deleted."));
        return;
    }
    if (removeFiles && refusal.isEmpty())
        RemoveDataFiles(folder);
    Refresh();
}

// Expects a folder that FolderRefusal has accepted. Each chosen file is deleted, or listed as kept
// when removal fails, or as elsewhere when its parent is another folder; one failure does not stop
// the rest.
void TDeleteExpFrm::RemoveDataFiles(const QString &folder)
{
    const QString own = QFileInfo(folder).canonicalFilePath();
    const QStringList chosen = TPrompt::Current().OpenFileNames(this, QStringLiteral("Delete Files"), own + QLatin1Char('/'), QString());
    QStringList kept, elsewhere;
    for (const QString &file : chosen) {
        // The file's parent must be the folder itself, not merely lie below it. With own as
        // /data/run7, /data/run7/a.dat is removed, but /data/run7/sub/b.dat has the parent
        // /data/run7/sub and is left.
        const QFileInfo f(file);
        // The dialog can be led anywhere: only files of the folder itself go.
        if (QFileInfo(f.absolutePath()).canonicalFilePath() != own)
            elsewhere << QDir::toNativeSeparators(f.absoluteFilePath());
        else if (!QFile::remove(f.absoluteFilePath()))
            kept << f.fileName();
    }
    // Removed only when nothing else is left in it.
    QDir().rmdir(own);
    // Both lists go into one warning, and nothing is shown when every chosen file was removed.
    QStringList report;
    if (!kept.isEmpty())
        report << QStringLiteral("These files could not be removed: ") + kept.join(QStringLiteral(", "));
    if (!elsewhere.isEmpty())
        report << QStringLiteral("These files are not in the experiment's data folder and were left: ") + elsewhere.join(QStringLiteral(", "));
    if (!report.isEmpty())
        TPrompt::Current().Message(TPrompt::Warning, windowTitle(), report.join(QStringLiteral("\n\n")));
}
