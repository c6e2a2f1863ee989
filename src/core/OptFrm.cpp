/*
 * Shows the machine's options for editing and stores them on OK. The constructor builds the
 * controls, lets TOptions detect the optical systems, then opens the Options row in edit state and
 * has ReadRow copy it into the controls. That row stays open for the life of the dialog, on the
 * same table object that TOptions opens and closes for itself, so the order of the calls matters.
 * OK has WriteRow fill the row, posts it, writes the settings flags and access codes, and reloads
 * TOptions. Whatever was not posted is cancelled in the destructor.
 */
#include "core/OptFrm.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Options.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"
#include "core/SpinBoxCheck.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>
#include <memory>

namespace {

// The object name lets a box be found with findChild; the names given match those of the members.
QCheckBox *Check(QWidget *parent, const QString &text, const char *name)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A whole-number box with the range the program can run, which its tool tip
// shows and whose refusals it tells.
QSpinBox *IntEdit(QWidget *parent, const char *name, int min, int max)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(min, max);
    TSpinBoxCheck::Watch(edit);
    return edit;
}


}

TOptFrm::TOptFrm(QWidget *owner, TRegFrm *settings) : QDialog(owner), FSettings(settings)
{
    setObjectName(QStringLiteral("OptFrm"));
    setWindowTitle(QStringLiteral("Options"));
    // With CustomizeWindowHint the title bar gets just the parts listed, so there is no close
    // button. Escape still rejects the dialog, as in any QDialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    BuildControls();

    // Works on the program's shared TOptions when there is one, so that the reload after OK
    // reaches its other users. Otherwise the dialog makes its own, which Qt deletes with it as its
    // child.
    FOptions = Options;
    if (!FOptions)
        FOptions = FOwnOptions = new TOptions(this, settings);
    // Must come before the row is opened below: Setup opens, posts and closes the same Options
    // table, which would end the dialog's edit. Outside testing mode it also saves the detected
    // flags, so ReadRow finds them in the row.
    FOptions->Setup(); // the Has flags shown are the detected ones
    IsXLAOnlyCheck->setChecked(FOptions->IsXLAOnly);
    IsOldAbsorbanceCheck->setChecked(FOptions->IsOldAbsorbance);
    UseTTLRtpCheck->setChecked(FOptions->UseTTLRtp);
    UsePlusEdgeRtpCheck->setChecked(FOptions->UsePlusEdgeRtp);

    {
        const TSettingsAccess reg(FSettings);
        // The placeholder tells just whether a code exists. The edits themselves start empty,
        // which OK takes as "no change".
        ServiceCodeEdit->setPlaceholderText(reg->HasServiceAccessCode() ? QStringLiteral("set; type to change")
                                                                        : QStringLiteral("not set"));
        AlignCodeEdit->setPlaceholderText(reg->HasAlignAccessCode() ? QStringLiteral("set; type to change")
                                                                    : QStringLiteral("not set"));
    }

    // Without a connected database FTable stays null: ReadRow does nothing, and OK stores the
    // settings flags and codes alone.
    if (XLMTables && XLMTables->Connected()) {
        FTable = XLMTables->Options;
        // A filter left on this shared table could hide the row that First is to find.
        XLMTables->ClearTableFilter(FTable);
        FTable->Open();
        FTable->First();
        FTable->Edit();
    }
    ReadRow();
}

TOptFrm::~TOptFrm()
{
    // Closing discards what was not posted.
    if (FTable) {
        // In either state the row holds changes that were never posted. They are dropped before
        // the table is closed, because the table belongs to XLMTables and outlives the dialog.
        if (FTable->State() == TXLTable::dsEdit || FTable->State() == TXLTable::dsInsert)
            FTable->Cancel();
        FTable->Close();
    }
}

// Creates and arranges the controls without filling them. The ranges set here have to be in place
// before ReadRow, which relies on the spin boxes to hold stored values within them.
void TOptFrm::BuildControls()
{
    auto *optical = new QGroupBox(QStringLiteral("Optical Systems Available"), this);
    auto *opticalLayout = new QVBoxLayout(optical);
    LoginRequiredCheck = Check(optical, QStringLiteral("Login required"), "LoginRequiredCheck");
    TestingCheck = Check(optical, QStringLiteral("Testing"), "TestingCheck");
    HasAbsorbanceCheck = Check(optical, QStringLiteral("Absorbance"), "HasAbsorbanceCheck");
    HasFluorescenceCheck = Check(optical, QStringLiteral("Fluorescence"), "HasFluorescenceCheck");
    HasSchlierenCheck = Check(optical, QStringLiteral("Schlieren"), "HasSchlierenCheck");
    HasInterferenceCheck = Check(optical, QStringLiteral("Interference"), "HasInterferenceCheck");
    HasTurbidityCheck = Check(optical, QStringLiteral("Turbidity"), "HasTurbidityCheck");
    for (QCheckBox *box : {LoginRequiredCheck, TestingCheck, HasAbsorbanceCheck, HasFluorescenceCheck,
                           HasSchlierenCheck, HasInterferenceCheck, HasTurbidityCheck})
        opticalLayout->addWidget(box);
    // These four are not columns of the Options row: the constructor fills them from TOptions, and
    // OK writes them to the settings store.
    IsXLAOnlyCheck = Check(optical, QStringLiteral("Only XLA "), "IsXLAOnlyCheck");
    IsOldAbsorbanceCheck = Check(optical, QStringLiteral("Old absorbance "), "IsOldAbsorbanceCheck");
    UseTTLRtpCheck = Check(optical, QStringLiteral("Use TTL Rtp"), "UseTTLRtpCheck");
    UsePlusEdgeRtpCheck = Check(optical, QStringLiteral("Use + edge Rtp"), "UsePlusEdgeRtpCheck");
    for (QCheckBox *box : {IsXLAOnlyCheck, IsOldAbsorbanceCheck, UseTTLRtpCheck, UsePlusEdgeRtpCheck})
        opticalLayout->addWidget(box);
    opticalLayout->addStretch();

    auto *hardware = new QGroupBox(QStringLiteral("Hardware Information"), this);
    auto *hardwareLayout = new QFormLayout(hardware);
    MachineSerialNumberEdit = new QLineEdit(hardware);
    MachineSerialNumberEdit->setObjectName(QStringLiteral("MachineSerialNumberEdit"));
    MachineSerialNumberEdit->setMaxLength(50);
    ADBoardEdit = IntEdit(hardware, "ADBoardEdit", 0, 99);
    CTRBoardEdit = IntEdit(hardware, "CTRBoardEdit", 0, 99);
    IsMaxModelCheck = Check(hardware, QStringLiteral("Is Max Model"), "IsMaxModelCheck");
    AGCS2NEdit = IntEdit(hardware, "AGCS2NEdit", 0, 1000);
    AGCSignalEdit = IntEdit(hardware, "AGCSignalEdit", 0, 4095);
    DwellOffsetEdit = new QDoubleSpinBox(hardware);
    DwellOffsetEdit->setObjectName(QStringLiteral("DwellOffsetEdit"));
    DwellOffsetEdit->setRange(-360.0, 360.0);
    // Three decimals are also the resolution of what OK stores: 12.3456 is shown, and written, as
    // 12.346.
    DwellOffsetEdit->setDecimals(3);
    TSpinBoxCheck::Watch(DwellOffsetEdit);
    hardwareLayout->addRow(QStringLiteral("Machine Serial Number:"), MachineSerialNumberEdit);
    hardwareLayout->addRow(QStringLiteral("Fast A/D board #"), ADBoardEdit);
    hardwareLayout->addRow(QStringLiteral("Counter board #"), CTRBoardEdit);
    hardwareLayout->addRow(IsMaxModelCheck);
    hardwareLayout->addRow(QStringLiteral("AGC S/N min"), AGCS2NEdit);
    hardwareLayout->addRow(QStringLiteral("AGC Signal min"), AGCSignalEdit);
    hardwareLayout->addRow(QStringLiteral("Dwell offset"), DwellOffsetEdit);
    hardwareLayout->addRow(new QLabel(QStringLiteral("Must re-select rotor setup"), hardware));

    auto *transform = new QGroupBox(QStringLiteral("Transform Properties"), this);
    auto *transformLayout = new QFormLayout(transform);
    PointsInTransformEdit = IntEdit(transform, "PointsInTransformEdit", 2, 1000);
    RtpDiscriminatorEdit = IntEdit(transform, "RtpDiscriminatorEdit", 0, 4095);
    XformDiscriminatorEdit = IntEdit(transform, "XformDiscriminatorEdit", 0, 4095);
    transformLayout->addRow(QStringLiteral("Points in rtp xform"), PointsInTransformEdit);
    transformLayout->addRow(QStringLiteral("Rtp discriminator"), RtpDiscriminatorEdit);
    transformLayout->addRow(QStringLiteral("Xform discriminator"), XformDiscriminatorEdit);

    auto *inputs = new QGroupBox(QStringLiteral("A/D Input Signals"), this);
    auto *inputsLayout = new QFormLayout(inputs);
    RTPChanEdit = IntEdit(inputs, "RTPChanEdit", 0, 3);
    FloChanEdit = IntEdit(inputs, "FloChanEdit", 0, 3);
    AbsChanEdit = IntEdit(inputs, "AbsChanEdit", 0, 3);
    RefChanEdit = IntEdit(inputs, "RefChanEdit", 0, 3);
    inputsLayout->addRow(QStringLiteral("Rotor timing pulse"), RTPChanEdit);
    inputsLayout->addRow(QStringLiteral("Fluorescence PMT"), FloChanEdit);
    inputsLayout->addRow(QStringLiteral("Absorbance PMT"), AbsChanEdit);
    inputsLayout->addRow(QStringLiteral("Reference PMT"), RefChanEdit);

    auto *codes = new QGroupBox(QStringLiteral("Access Codes"), this);
    auto *codesLayout = new QFormLayout(codes);
    ServiceCodeEdit = new QLineEdit(codes);
    ServiceCodeEdit->setObjectName(QStringLiteral("ServiceCodeEdit"));
    AlignCodeEdit = new QLineEdit(codes);
    AlignCodeEdit->setObjectName(QStringLiteral("AlignCodeEdit"));
    // The typed code is masked on screen, and the hints ask an input method not to predict it or
    // keep it in its dictionary.
    for (QLineEdit *edit : {ServiceCodeEdit, AlignCodeEdit}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    }
    codesLayout->addRow(QStringLiteral("Service menu"), ServiceCodeEdit);
    codesLayout->addRow(QStringLiteral("Mirror alignment"), AlignCodeEdit);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Return in a line edit then presses OK.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &TOptFrm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOptFrm::CancelBtnClick);

    auto *grid = new QGridLayout;
    // The optical systems take the whole left column, two rows high; the other four groups fill
    // the two columns beside it.
    grid->addWidget(optical, 0, 0, 2, 1);
    grid->addWidget(hardware, 0, 1);
    grid->addWidget(transform, 0, 2);
    grid->addWidget(inputs, 1, 1);
    grid->addWidget(codes, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
}

void TOptFrm::ReadRow()
{
    if (!FTable)
        return;
    auto flag = [this](const char *name) { return FTable->FieldByName(QLatin1String(name)).AsBoolean(); };
    // A stored value outside a box's range shows at the range's end and is
    // kept as stored unless the box is changed (WriteRow).
    auto show = [this](QSpinBox *edit, const char *name) {
        edit->setValue(FTable->FieldByName(QLatin1String(name)).AsInteger());
        // Remembers what the box shows after its range was applied. A stored 5000 in the 0 to 4095
        // signal box shows as 4095, and 4095 is noted here, so WriteRow can tell an untouched box
        // from a changed one.
        edit->setProperty("shownValue", edit->value());
    };
    // Kept for OKBtnClick, which has to know whether the login requirement is being switched on or
    // was on already.
    FStoredLoginRequired = flag("LoginRequired");
    LoginRequiredCheck->setChecked(FStoredLoginRequired);
    TestingCheck->setChecked(flag("Testing"));
    HasAbsorbanceCheck->setChecked(flag("HasAbsorbance"));
    HasFluorescenceCheck->setChecked(flag("HasFluorescence"));
    HasSchlierenCheck->setChecked(flag("HasSchlieren"));
    HasInterferenceCheck->setChecked(flag("HasInterference"));
    HasTurbidityCheck->setChecked(flag("HasTurbidity"));
    MachineSerialNumberEdit->setText(FTable->FieldByName(DBField::Options::MachineSerialNumber).AsString());
    show(ADBoardEdit, "ADBoard");
    show(CTRBoardEdit, "CTRBoard");
    IsMaxModelCheck->setChecked(flag("IsMaxModel"));
    show(AGCS2NEdit, "AGCS2N");
    show(AGCSignalEdit, "AGCSignal");
    // Read from the row and not from FOptions, whose DwellOffset is 0.0 in testing mode; OK would
    // then overwrite the configured offset with that zero.
    DwellOffsetEdit->setValue(FTable->FieldByName(DBField::Options::DwellOffset).AsFloat());
    show(PointsInTransformEdit, "PointsInTransform");
    show(RtpDiscriminatorEdit, "RtpDiscriminator");
    show(XformDiscriminatorEdit, "XformDiscriminator");
    show(RTPChanEdit, "RTPChan");
    show(FloChanEdit, "FloChan");
    show(AbsChanEdit, "AbsChan");
    show(RefChanEdit, "RefChan");
}

// Fills the fields of the current row without storing them; OKBtnClick posts them. The caller must
// have checked FTable and put the row into edit or insert state.
void TOptFrm::WriteRow()
{
    auto flag = [this](const char *name, QCheckBox *box) {
        FTable->FieldByName(QLatin1String(name)).SetAsBoolean(box->isChecked());
    };
    auto integer = [this](const char *name, QSpinBox *edit) {
        // Writes a box that no longer shows what ReadRow noted. With 5000 stored and 4095 shown,
        // an untouched box leaves 5000 in the row, while a change to 4000 writes 4000. A box
        // changed and set back counts as untouched.
        if (edit->property("shownValue") != QVariant(edit->value()))
            FTable->FieldByName(QLatin1String(name)).SetAsInteger(edit->value());
    };
    flag("LoginRequired", LoginRequiredCheck);
    flag("Testing", TestingCheck);
    flag("HasAbsorbance", HasAbsorbanceCheck);
    flag("HasFluorescence", HasFluorescenceCheck);
    flag("HasSchlieren", HasSchlierenCheck);
    flag("HasInterference", HasInterferenceCheck);
    flag("HasTurbidity", HasTurbidityCheck);
    FTable->FieldByName(DBField::Options::MachineSerialNumber).SetAsString(MachineSerialNumberEdit->text());
    integer("ADBoard", ADBoardEdit);
    integer("CTRBoard", CTRBoardEdit);
    flag("IsMaxModel", IsMaxModelCheck);
    integer("AGCS2N", AGCS2NEdit);
    integer("AGCSignal", AGCSignalEdit);
    FTable->FieldByName(DBField::Options::DwellOffset).SetAsFloat(DwellOffsetEdit->value());
    integer("PointsInTransform", PointsInTransformEdit);
    integer("RtpDiscriminator", RtpDiscriminatorEdit);
    integer("XformDiscriminator", XformDiscriminatorEdit);
    integer("RTPChan", RTPChanEdit);
    integer("FloChan", FloChanEdit);
    integer("AbsChan", AbsChanEdit);
    integer("RefChan", RefChanEdit);
}

// Stores in order of risk: first the login check, then the row, which can fail, and after that the
// settings and codes. A return before accept leaves the dialog open with its entries, so the user
// can correct them and press OK again.
void TOptFrm::OKBtnClick()
{
    // Requiring a login while no administrator has a password would lock
    // everybody out for good.
    if (LoginRequiredCheck->isChecked() && !FStoredLoginRequired) {
        const QString refusal = TOptions::LoginRequiredRefusal();
        if (!refusal.isEmpty()) {
            // With the box cleared, the next OK goes through with the requirement left off.
            LoginRequiredCheck->setChecked(false);
            TPrompt::Error(refusal, windowTitle());
            return;
        }
    }
    if (FTable) {
        // WriteRow needs a row being edited, so the edit is started again if the table has left
        // that state since the constructor.
        if (FTable->State() != TXLTable::dsEdit && FTable->State() != TXLTable::dsInsert)
            FTable->Edit();
        WriteRow();
        // Leaving here keeps the settings flags and codes from being stored beside a row that was
        // not.
        if (!FTable->Post()) {
            TPrompt::Error(QStringLiteral("The options could not be stored: ") + FTable->LastError(), windowTitle());
            return;
        }
    }
    bool codesStored = true;
    {
        // The block ends this access before the message box and before Load, which opens its own.
        const TSettingsAccess reg(FSettings);
        reg->WriteFlag(Setting::IsXLAOnly, IsXLAOnlyCheck->isChecked());
        reg->WriteFlag(Setting::IsOldAbsorbance, IsOldAbsorbanceCheck->isChecked());
        reg->WriteFlag(Setting::UseTTLRtp, UseTTLRtpCheck->isChecked());
        reg->WriteFlag(Setting::UsePlusEdgeRtp, UsePlusEdgeRtpCheck->isChecked());
        // The setter stands to the left of &&, so it runs whatever codesStored holds. With the
        // operands swapped, a failed service code would keep the alignment code from being stored
        // at all.
        if (!ServiceCodeEdit->text().isEmpty())
            codesStored = reg->SetServiceAccessCode(ServiceCodeEdit->text()) && codesStored;
        if (!AlignCodeEdit->text().isEmpty())
            codesStored = reg->SetAlignAccessCode(AlignCodeEdit->text()) && codesStored;
    }
    // The codes are wiped from the edits whether or not they were stored. A failure is told below,
    // but the dialog still closes, as the row and flags are already stored.
    ServiceCodeEdit->clear();
    AlignCodeEdit->clear();
    if (!codesStored)
        TPrompt::Error(QStringLiteral("The access codes could not be stored."), windowTitle());
    // Has to follow the post and the flag writes, since it reads both back into TOptions.
    FOptions->Load();
    accept();
}

// The open edit is cancelled when the dialog is destroyed, not here. Flags that Setup detected and
// saved while the dialog was being built stay saved.
void TOptFrm::CancelBtnClick()
{
    reject();
}

void TOptFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the dialog on the primary screen each time it is shown. On a free area of 1920 by
    // 1040 an 800 by 600 dialog goes to (959, 519) minus (399, 299), that is (560, 220).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
