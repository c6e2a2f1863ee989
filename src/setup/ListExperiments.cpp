/*
 * Shows the rows of table Experiment in a read-only grid and the method name of the row clicked
 * below it. The constructor builds the widgets, fills the grid with one query and then chooses the
 * first row. Each row carries its method index out of sight, so a click needs no second look at
 * the Experiment table.
 */
#include "setup/ListExperiments.h"

#include "core/Datamod.h"
#include "setup/ExpEdFrm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

TListExperiments::TListExperiments(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListExperiments"));
    setWindowTitle(QStringLiteral("Previous experiments"));
    ExpGrid = new QTableWidget(this);
    ExpGrid->setObjectName(QStringLiteral("ExpGrid"));
    ExpGrid->setColumnCount(4);
    ExpGrid->setHorizontalHeaderLabels({QStringLiteral("Number"), QStringLiteral("ExperimentName"), QStringLiteral("ExperimentDate"),
                                        QStringLiteral("DataPath")});
    ExpGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExpGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExpGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ExpGrid->horizontalHeader()->setStretchLastSection(true);
    MethodTxt = new QLabel(this);
    MethodTxt->setObjectName(QStringLiteral("MethodTxt"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Method name "), this));
    bottom->addWidget(MethodTxt, 1);
    bottom->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ExpGrid, 1);
    layout->addLayout(bottom);
    resize(760, 420);

    // Without a database, or when the query fails, the dialog still opens, with an empty grid and
    // no method name.
    if (XLMTables) {
        QSqlQuery q(XLMTables->Mdb());
        if (q.exec(QStringLiteral("SELECT ExperimentNumber, ExperimentName, ExperimentDate, DataPath, MethodIndex FROM Experiment "
                                  "ORDER BY ExperimentNumber")))
            while (q.next()) {
                // The row count before the insert is the index of the new last row, which keeps
                // the order of the query.
                const int row = ExpGrid->rowCount();
                ExpGrid->insertRow(row);
                for (int c = 0; c < 4; ++c)
                    ExpGrid->setItem(row, c, new QTableWidgetItem(q.value(c).toString()));
                // The fifth column of the query, MethodIndex, has no grid column; it travels as
                // user data of the number cell, where ExpGridClick looks for it.
                ExpGrid->item(row, 0)->setData(Qt::UserRole, q.value(4));
            }
    }
    ExpGrid->resizeColumnsToContents();
    connect(ExpGrid, &QTableWidget::cellClicked, this, [this](int row, int) { ExpGridClick(row); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Selecting a row from code doesn't emit cellClicked, so the method name is filled in by a
    // direct call.
    if (ExpGrid->rowCount() > 0) {
        ExpGrid->selectRow(0);
        ExpGridClick(0);
    }
}

void TListExperiments::ExpGridClick(int row)
{
    // The index is always taken from column 0, whichever cell was clicked; a row without that cell
    // blanks the name.
    const QTableWidgetItem *item = ExpGrid->item(row, 0);
    MethodTxt->setText(item ? TExpEdFrm::MethodName(item->data(Qt::UserRole).toInt()) : QString());
}
