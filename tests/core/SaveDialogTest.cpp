// The save dialog adds the chosen filter's suffix to a name typed without one.
#include "core/Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Types the name into the file dialog once it is open, and accepts it.
void TypeIntoTheDialog(const QString &name)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->deleteLater();
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(name);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start(10);
}
} // namespace

TEST(SaveDialog, AddsTheFiltersSuffixToANameTypedWithoutOne)
{
    QTemporaryDir dir;
    const struct {
        const char *Typed, *Filter, *Saved;
    } cases[] = {{"cal", "Comma-separated values (*.csv)", "cal.csv"},
                 {"cal.txt", "Comma-separated values (*.csv)", "cal.txt"},
                 {"cell", "XML (*.XML *.xml);;All files (*)", "cell.XML"},
                 {"log", "All files (*)", "log"}};
    TWidgetPrompt prompt;
    for (const auto &c : cases) {
        TypeIntoTheDialog(QLatin1String(c.Typed));
        const QString saved = prompt.SaveFileName(nullptr, QStringLiteral("Save"), dir.path(), QLatin1String(c.Filter));
        EXPECT_EQ(saved, dir.filePath(QLatin1String(c.Saved))) << c.Typed << " " << c.Filter;
    }
    // The scripted prompt answers as the dialog would.
    TScriptedPrompt scripted;
    scripted.FileAnswers = {dir.filePath("cal"), dir.filePath("cal.txt")};
    EXPECT_EQ(scripted.SaveFileName(nullptr, "Save", dir.path(), "Data (*.csv)"), dir.filePath("cal.csv"));
    EXPECT_EQ(scripted.SaveFileName(nullptr, "Save", dir.path(), "Data (*.csv)"), dir.filePath("cal.txt"));
}
