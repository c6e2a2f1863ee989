/*
 * Shows and edits the light source rows of one optical system through a table model that lives
 * only while the dialog is open. Showing the dialog builds the model, filtered on the system
 * number, and closing it submits the edits and deletes the model. SetSystem therefore has to come
 * before the dialog is shown.
 */
#include "acquisition/LightSourceForm.h"

#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/WindowFit.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

TLightSourceForm::TLightSourceForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LightSourceForm"));
    setWindowTitle(QStringLiteral("Light source characteristics"));
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    TWindowFit::FitColumns(DBGrid1);
    layout->addWidget(DBGrid1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close arrives as a rejection; reject() calls done(), and so FormClose runs.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 240);
}

TLightSourceForm::~TLightSourceForm() = default;

void TLightSourceForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLightSourceForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TLightSourceForm::FormShow()
{
    const QString name = Definitions ? Definitions->GetSystemString(FSystem) : QString();
    Label1->setText(QStringLiteral("Light source for the ") + name + QStringLiteral(" system."));
    // A model that is already there is kept, since a show event can come more than once during one
    // opening.
    if (!XLMTables || FModel)
        return;
    FModel = new QSqlTableModel(this, XLMTables->Mdb());
    FModel->setTable(QStringLiteral("LightSources"));
    // The system number is an integer of our own, never outside text.
    FModel->setFilter(QStringLiteral("System = ") + QString::number(FSystem));
    FModel->setEditStrategy(QSqlTableModel::OnFieldChange);
    FModel->select();
    DBGrid1->setModel(FModel);
    if (FModel->rowCount() > 0)
        DBGrid1->setCurrentIndex(FModel->index(0, 0));
}

void TLightSourceForm::FormClose()
{
    if (!FModel)
        return;
    // The view lets go of the model before it is deleted; submitAll then sends any edit still
    // pending.
    DBGrid1->setModel(nullptr);
    FModel->submitAll();
    delete FModel;
    // Null again, so that the next showing builds a new model for the system set by then, and a
    // second FormClose returns at once.
    FModel = nullptr;
}
