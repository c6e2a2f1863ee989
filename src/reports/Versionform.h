#pragma once
#include <QDialog>

class QPushButton;
class QSqlTableModel;
class QTableView;

// "Versions": the rows of table Versions, read-only for the view menu and
// editable from the service menu. A change of the program's own row
// ("OperatingSoftware") is asked first: the next start compares it with the
// program version, runs the database update and resets the focus calibration.
class TVersionForm : public QDialog
{
    Q_OBJECT
public:
    TVersionForm(bool editable, QWidget *parent = nullptr);

    QTableView *DBGrid1 = nullptr;
    QSqlTableModel *Versions = nullptr;
    QPushButton *OKBtn = nullptr;
};
