/*
 * Shows the rows of a database table in a grid, where an edited field goes to the database as soon
 * as it is committed. The model class stands between grid and table: an edit passes through its
 * setData(), which can ask the user and refuse before anything is written. The dialog sets up the
 * model first and then the grid over it, and the editable argument decides whether the grid opens
 * editors.
 */
#include "reports/Versionform.h"

#include "core/Datamod.h"
#include "core/Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

class TVersionsModel : public QSqlTableModel
{
public:
    TVersionsModel(QObject *parent, const QSqlDatabase &db) : QSqlTableModel(parent, db) {}

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // An editor closed with its value unchanged asks nothing. WhatItem is read from the row as
        // it stands before the edit, so the question comes for whichever column of that row is
        // changed.
        if (role == Qt::EditRole && data(index, role) != value) {
            const QString item = record(index.row()).value(QStringLiteral("WhatItem")).toString();
            const bool own = item.compare(QLatin1String("OperatingSoftware"), Qt::CaseInsensitive) == 0;
            if (own && !TPrompt::YesNo(QStringLiteral("Changing the OperatingSoftware version makes the next start "
                                                      "run the database update and reset the focus calibration. "
                                                      "Change it?"),
                                       QStringLiteral("Versions")))
                return false;
        }
        // The base call writes to the table at once under OnFieldChange, so a refusal has to
        // return before this point.
        return QSqlTableModel::setData(index, value, role);
    }
};

}

TVersionForm::TVersionForm(bool editable, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VersionForm"));
    setWindowTitle(QStringLiteral("Versions"));

    if (XLMTables && XLMTables->Connected())
        Versions = new TVersionsModel(this, XLMTables->Mdb());
    else
        Versions = new TVersionsModel(this, QSqlDatabase());
    // setTable() clears the sort column, so setSort() must follow it; select() comes last because
    // it runs the query.
    Versions->setTable(QStringLiteral("Versions"));
    Versions->setEditStrategy(QSqlTableModel::OnFieldChange);
    Versions->setSort(0, Qt::AscendingOrder);
    Versions->select();

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(Versions);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    if (!editable)
        DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->resizeColumnsToContents();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    setFixedSize(460, 300);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}
