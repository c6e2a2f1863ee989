#pragma once
// Whether a shown grid's columns are as wide as their headers and contents,
// so that no text in them is cut.
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

inline ::testing::AssertionResult ColumnsFit(QAbstractItemView *grid)
{
    QApplication::processEvents();
    QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(grid))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(grid))
        header = tree->header();
    if (!header || !grid->model())
        return ::testing::AssertionFailure() << "no header or model";
    for (int c = 0; c < header->count(); ++c) {
        const int need = std::max(header->isHidden() ? 0 : header->sectionSizeHint(c), grid->sizeHintForColumn(c));
        if (header->sectionSize(c) < need)
            return ::testing::AssertionFailure() << grid->objectName().toStdString() << " column " << c << " is "
                                                 << header->sectionSize(c) << " wide, its texts need " << need;
    }
    return ::testing::AssertionSuccess();
}
