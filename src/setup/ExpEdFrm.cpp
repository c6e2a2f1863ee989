/*
 * Shows the current experiment in a modal window and writes it back at OK. Title and folder are
 * held in the window's own fields until then, while a method chosen through the method window is
 * in the shared XLMethod at once; the choice recorded at opening is therefore what OK compares
 * against and what reject goes back to. OK moves the edits into Experiment, loads the method if
 * its number changed, and only then writes the row, because the row is filled from those shared
 * objects.
 */
#include "setup/ExpEdFrm.h"

#include "core/DialogButtons.h"
#include "core/Datamod.h"
#include "core/Prompt.h"
#include "core/XLUser.h"
#include "setup/Experiment.h"
#include "setup/MethodCatalog.h"
#include "setup/Methoddb2.h"
#include "setup/Xlmethod.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

TExpEdFrm::TExpEdFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExpEdFrm"));
    setWindowTitle(QStringLiteral("Experiment information"));
    if (Experiment) {
        Title = Experiment->GetName();
        DataPath = Experiment->GetDataPath();
    }
    // Taken before the user can open the method window, which changes the shared choice.
    FOnOpen = TMethodCatalog::CurrentChoice();
    MethodID = FOnOpen.MethodID;

    TitleEd = new QLineEdit(Title, this);
    TitleEd->setObjectName(QStringLiteral("TitleEd"));
    // Qt also cuts the text already in the field: a stored title of 60 characters appears as its
    // first 50, and OK stores what appears.
    TitleEd->setMaxLength(50);
    NameTxt = new QLabel(XLUser && Experiment ? XLUser->GetUserName(Experiment->GetUserID()) : QString(), this);
    NameTxt->setObjectName(QStringLiteral("NameTxt"));
    DataPathTxt = new QLabel(DataPath, this);
    DataPathTxt->setObjectName(QStringLiteral("DataPathTxt"));
    DataPathTxt->setWordWrap(true);
    DataPathTxt->setMinimumWidth(360);
    PathBtn = new QPushButton(QStringLiteral("..."), this);
    PathBtn->setObjectName(QStringLiteral("PathBtn"));
    PathBtn->setToolTip(QStringLiteral("Choose the data folder"));
    PathBtn->setEnabled(XLUser && XLUser->AccessID >= TXLUser::UserAccount);
    DateTxt = new QLabel(Experiment ? Experiment->ExperimentDate : QString(), this);
    DateTxt->setObjectName(QStringLiteral("DateTxt"));
    MethodTxt = new QLabel(MethodName(MethodID), this);
    MethodTxt->setObjectName(QStringLiteral("MethodTxt"));
    MethodBtn = new QPushButton(QStringLiteral("..."), this);
    MethodBtn->setObjectName(QStringLiteral("MethodBtn"));
    MethodBtn->setToolTip(QStringLiteral("Choose the method"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Experiment title:"), TitleEd);
    form->addRow(QStringLiteral("Experimenter's name:"), NameTxt);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(DataPathTxt, 1);
    pathRow->addWidget(PathBtn);
    form->addRow(QStringLiteral("Data path:"), pathRow);
    form->addRow(QStringLiteral("Experiment date:"), DateTxt);
    auto *methodRow = new QHBoxLayout;
    methodRow->addWidget(MethodTxt, 1);
    methodRow->addWidget(MethodBtn);
    form->addRow(QStringLiteral("Method:"), methodRow);

    // Sets OKBtn and CancelBtn, which are null until here, so it has to come before the
    // connections below.
    QHBoxLayout *buttons = OkCancelRow(this, OKBtn, CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(PathBtn, &QPushButton::clicked, this, &TExpEdFrm::PathBtnClick);
    connect(MethodBtn, &QPushButton::clicked, this, &TExpEdFrm::MethodBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TExpEdFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TExpEdFrm::reject);
}

QString TExpEdFrm::MethodName(int32_t methodId)
{
    if (!XLMTables)
        return QString();
    QSqlQuery q(XLMTables->Mdb());
    q.prepare(QStringLiteral("SELECT MethodName FROM Method WHERE MethodID = ?"));
    q.addBindValue(methodId);
    // A failed query, an unknown number and a NULL name all give an empty string.
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

void TExpEdFrm::PathBtnClick()
{
    const QString chosen = TPrompt::Current().ExistingDirectory(this, QStringLiteral("Select the data folder"), DataPath);
    if (chosen.isEmpty())
        return;
    // Kept apart from DataPath, which may already be a run's dated folder. If OK made that one the
    // user's folder, the next run would put its date and time folders inside the old run's.
    ChosenFolder = chosen;
    DataPath = chosen;
    DataPathTxt->setText(DataPath);
}

void TExpEdFrm::MethodBtnClick()
{
    TMetDB2Frm editor(this);
    if (TPrompt::Current().Exec(&editor) != QDialog::Accepted || !XLMethod)
        return;
    FMethodChosen = true;
    MethodID = XLMethod->MethodID;
    MethodTxt->setText(MethodName(MethodID));
}

void TExpEdFrm::OKBtnClick()
{
    // With no experiment there is nothing to store, so OK ends like Cancel and a method chosen
    // meanwhile is put back.
    if (!Experiment) {
        reject();
        return;
    }
    Title = TitleEd->text();
    Experiment->SetName(Title);
    Experiment->SetDataPath(DataPath);
    // As the folder dialog of the main menu: the user folder, so that the
    // next method start makes its dated folder below the one chosen here.
    if (!ChosenFolder.isEmpty())
        Experiment->UserDataDirectory = ChosenFolder;
    // Goes before UpdateRecord, which stores XLMethod's number in the row, so the method has to be
    // in place first.
    if (MethodID != FOnOpen.MethodID)
        TMethodCatalog::LoadMethod(MethodID);
    // Appends a row when the number has none. On failure the window stays open, so OK can be tried
    // again.
    if (!Experiment->UpdateRecord(Experiment->GetExperimentID())) {
        TPrompt::Current().Message(TPrompt::Critical, windowTitle(), QStringLiteral("The experiment information could not be stored."));
        return;
    }
    accept();
}

// Cancel, Escape and the window's close button end here through QDialog, so each of them undoes
// the method choice.
void TExpEdFrm::reject()
{
    // While paused the method window changes only the running steps, which
    // stay; otherwise the method and its steps are read again as they were.
    if (XLMethod && FMethodChosen) {
        if (Experiment && CurrentRun().ExperimentPaused)
            XLMethod->MethodID = FOnOpen.MethodID;
        else
            TMethodCatalog::RestoreChoice(FOnOpen);
    }
    QDialog::reject();
}

bool RunExperimentEditor(QWidget *parent)
{
    TExpEdFrm editor(parent);
    return TPrompt::Current().Exec(&editor) == QDialog::Accepted;
}
