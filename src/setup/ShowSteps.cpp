/*
 * Shows the steps of the global Steps object in a table that can't be edited. The grid is filled
 * when the dialog is shown, not when it is built, so it reflects the steps at that moment.
 * FillGrid is static and takes its grid and steps as arguments, so other windows can show steps in
 * the same layout.
 */
#include "setup/ShowSteps.h"

#include "setup/StepTexts.h"
#include "setup/Steps.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TShowSteps::TShowSteps(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShowSteps"));
    setWindowTitle(QStringLiteral("Steps in this method"));
    // The dialog deletes itself on closing, so it must be created with new and its pointer not
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    StepGrid = new QTableWidget(this);
    StepGrid->setObjectName(QStringLiteral("StepGrid"));
    StepGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StepGrid->verticalHeader()->hide();
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StepGrid);
    layout->addLayout(buttons);
    resize(720, 300);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
}

void TShowSteps::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TShowSteps::FormShow()
{
    // Without a Steps object the grid simply stays empty.
    if (Steps)
        FillGrid(StepGrid, *Steps, QStringLiteral("Repetitions"));
}

void TShowSteps::FillGrid(QTableWidget *grid, const TSteps &steps, const QString &lastTitle)
{
    // Clearing removes the header texts as well as the cells, so the titles are set again below.
    grid->clear();
    grid->setColumnCount(6);
    grid->setHorizontalHeaderLabels({QStringLiteral("Step number"), QStringLiteral("Temperature"), QStringLiteral("Rotor Speed"),
                                     QStringLiteral("Wait to scan"), QStringLiteral("Interval between scans"), lastTitle});
    grid->setRowCount(steps.Count);
    for (int i = 0; i < steps.Count; ++i) {
        // The order must match the header labels above. Steps are numbered from 1 for the reader,
        // though their index starts at 0.
        const QStringList texts{QString::number(i + 1),
                                QString::number(steps.GetTemperature(i)),
                                QString::number(steps.GetRotorSpeed(i)),
                                StepTexts::Wait(steps.GetDelay(i)),
                                StepTexts::Wait(steps.GetInterval(i)),
                                StepTexts::Repetitions(steps.GetRepetitions(i))};
        // The grid takes ownership of the items and frees those it replaces.
        for (int c = 0; c < texts.size(); ++c)
            grid->setItem(i, c, new QTableWidgetItem(texts[c]));
    }
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);
}
