/*
 * Brings one column of a table view to the front, titled and visible.
 */
#include "core/ExperimentPicker.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

void ShowExperimentNumberFirst(QTableView *grid, int numberColumn)
{
    if (!grid || !grid->model())
        return;
    grid->model()->setHeaderData(numberColumn, Qt::Horizontal, QStringLiteral("Number"));
    grid->setColumnHidden(numberColumn, false);
    QHeaderView *header = grid->horizontalHeader();
    // Moves the section on screen only; the model's column numbers stay valid.
    header->moveSection(header->visualIndex(numberColumn), 0);
    grid->resizeColumnToContents(numberColumn);
}
