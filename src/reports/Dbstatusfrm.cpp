/*
 * Shows a list of the data module's tables with a check mark on those that are open. ShowTables
 * builds the list from nothing; it runs when the window is shown and again on the timer's tick.
 */
#include "reports/Dbstatusfrm.h"

#include "core/Datamod.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

TDBStatus::TDBStatus(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DBStatus"));
    setWindowTitle(QStringLiteral("Database status"));

    StaticText1 = new QLabel(QStringLiteral("Which tables are open"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    StaticText1->setStyleSheet(QStringLiteral("color: lime; font-weight: bold; font-size: 16px;"));
    CLB1 = new QListWidget(this);
    CLB1->setObjectName(QStringLiteral("CLB1"));
    CLB1->setFlow(QListView::TopToBottom);
    // Filling downwards with wrapping starts a new column when the height is used up.
    CLB1->setWrapping(true);
    CLB1->setResizeMode(QListView::Adjust);
    CLB1->setSelectionMode(QAbstractItemView::NoSelection);
    CLB1->setStyleSheet(QStringLiteral("QListWidget { color: lime; font-weight: bold; }"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StaticText1);
    layout->addWidget(CLB1, 1);
    resize(460, 560);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TDBStatus::Timer1Timer);
    // Runs from construction on, whether the window is visible or not.
    Timer1->start();
}

void TDBStatus::ShowTables()
{
    CLB1->clear();
    if (!XLMTables)
        return;
    // The column width that keeps the list in two columns.
    CLB1->setGridSize(QSize(qMax(120, CLB1->viewport()->width() / 2 - 4), CLB1->fontMetrics().height() + 6));
    for (TXLTable *table : XLMTables->AllTables()) {
        auto *item = new QListWidgetItem(table->Name(), CLB1);
        // Shown, never changed by the user.
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(table->Active() ? Qt::Checked : Qt::Unchecked);
    }
}

void TDBStatus::Timer1Timer()
{
    // Override cursors stack, so this call needs its restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ShowTables();
    QApplication::restoreOverrideCursor();
}

void TDBStatus::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fills the list at once, as the first tick may be a second away.
    ShowTables();
}
