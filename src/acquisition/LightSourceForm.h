#pragma once
#include "core/SystemNumbers.h"

#include <QDialog>

class QLabel;
class QSqlTableModel;
class QTableView;

// "Light source characteristics": the LightSources rows of one optical system
// in an editable grid.
class TLightSourceForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLightSourceForm(QWidget *parent = nullptr);
    ~TLightSourceForm() override;

    void SetSystem(int system) { FSystem = system; }
    int GetSystem() const { return FSystem; }

    QLabel *Label1 = nullptr;
    QTableView *DBGrid1 = nullptr;

public Q_SLOTS:
    void FormShow();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    int FSystem = TSystem::Fluorescence;
    QSqlTableModel *FModel = nullptr;
};
