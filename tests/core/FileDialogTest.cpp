// The file dialogs show their Size, Type and Date columns whole.
#include "core/Prompt.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Once the dialog is open and has listed its folder: checks its list and closes it.
void CheckTheListThenClose(bool &checked)
{
    // The timer lives on the heap because this function returns before the dialog opens. It is
    // also the connection's context, so deleting it ends the polling.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &checked] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // No modal file dialog is up yet, so the next tick, 20 ms later, looks again.
        if (!dialog)
            return;
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (list && list->model()->rowCount(list->rootIndex()) == 0)
            return; // still reading the folder
        poll->deleteLater();
        ASSERT_NE(list, nullptr);
        // The column widths are read in the detail view, after pending events have let its layout
        // settle.
        dialog->setViewMode(QFileDialog::Detail);
        QApplication::processEvents();
        QHeaderView *header = list->header();
        // Column 0, the name, is left out. The cast is needed because QTreeView makes
        // sizeHintForColumn protected, while its base class has it public.
        for (int column = 1; column < header->count(); ++column)
            EXPECT_GE(header->sectionSize(column),
                      std::max(header->sectionSizeHint(column), static_cast<QAbstractItemView *>(list)->sizeHintForColumn(column)))
                << dialog->windowTitle().toStdString() << " column " << column;
        checked = true;
        // Rejecting ends the dialog's modal loop, which lets the blocking call in the test return.
        QMetaObject::invokeMethod(dialog, "reject");
    });
    poll->start(20);
}
} // namespace

TEST(FileDialog, SizeTypeAndDateColumnsAreShownWhole)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Calibration data of the instrument.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file gives the list a row, without which the poll would go on waiting, and a size of
    // several digits to fit.
    file.write(QByteArray(123456, 'x'));
    file.close();
    TWidgetPrompt prompt;
    const QString path = dir.path();
    const std::function<void()> dialogs[] = {
        [&] { prompt.OpenFileName(nullptr, QStringLiteral("Open"), path, QStringLiteral("All files (*)")); },
        [&] { prompt.OpenFileNames(nullptr, QStringLiteral("Open several"), path, QStringLiteral("All files (*)")); },
        [&] { prompt.SaveFileName(nullptr, QStringLiteral("Save"), path, QStringLiteral("All files (*)")); },
    };
    for (const auto &open : dialogs) {
        bool checked = false;
        // Must come before open(), which blocks until the poll closes the dialog; checked
        // therefore outlives its use there.
        CheckTheListThenClose(checked);
        open();
        EXPECT_TRUE(checked);
    }
}
