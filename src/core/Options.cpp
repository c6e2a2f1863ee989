/*
 * Keeps the machine's options in memory and moves them to and from the Options row; four flags
 * come from the settings store instead. Load reads both sources, Save writes the row alone, and
 * Setup loads, replaces the optical system flags with what the input bits show, and saves. These
 * methods share one table object, which OpenOptions puts on its first row and they close when
 * done. Testing mode skips the detection and makes the dwell offset read as zero, while the
 * configured offset is kept aside for Save.
 */
#include "core/Options.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/Registryfrm.h"
#include "core/XLUser.h"

#include <QSqlQuery>
#include <memory>

// The constructor does not set this pointer, so a TOptions made for one dialog does not become the
// program's.
TOptions *Options = nullptr;

// Counts as testing until a TOptions is in place, so callers must not take true as proof that the
// stored flag is set.
bool TestingMode()
{
    return !Options || Options->Testing;
}

namespace {

// Null while there is no table set or no connection; Load and Save report that as an error.
TXLTable *OptionsTable()
{
    return XLMTables && XLMTables->Connected() ? XLMTables->Options : nullptr;
}

// Opens the Options dataset, unfiltered, on its first row.
TXLTable *OpenOptions()
{
    TXLTable *table = OptionsTable();
    if (!table)
        return nullptr;
    XLMTables->ClearTableFilter(table);
    table->Open();
    table->First();
    return table;
}

}

TOptions::TOptions(QObject *owner, TRegFrm *settings) : QObject(owner), FSettings(settings)
{
    setObjectName(QStringLiteral("Options"));
    Load();
}

TOptions::~TOptions()
{
    // Another instance being destroyed must leave the program's pointer alone.
    if (Options == this)
        Options = nullptr;
}

void TOptions::CountPresentSystems()
{
    PresentSystemCount = int(HasAbsorbance) + int(HasFluorescence) + int(HasTurbidity) + int(HasInterference) +
                         int(HasSchlieren);
}

void TOptions::Load()
{
    {
        // Read before the database is tried, so these four are current even when it is closed. The
        // members that come from the row then keep their earlier values.
        const TSettingsAccess reg(FSettings);
        IsOldAbsorbance = reg->ReadFlag(Setting::IsOldAbsorbance);
        IsXLAOnly = reg->ReadFlag(Setting::IsXLAOnly);
        UseTTLRtp = reg->ReadFlag(Setting::UseTTLRtp);
        UsePlusEdgeRtp = reg->ReadFlag(Setting::UsePlusEdgeRtp);
    }

    TXLTable *t = OpenOptions();
    if (!t) {
        AddError(QStringLiteral("Options::Load, the machine database is not open."));
        return;
    }
    auto integer = [t](const char *name) { return t->FieldByName(QLatin1String(name)).AsInteger(); };
    auto flag = [t](const char *name) { return t->FieldByName(QLatin1String(name)).AsBoolean(); };
    Testing = flag("Testing");
    LoginRequired = flag("LoginRequired");
    HasAbsorbance = flag("HasAbsorbance");
    HasFluorescence = flag("HasFluorescence");
    HasTurbidity = flag("HasTurbidity");
    HasInterference = flag("HasInterference");
    HasSchlieren = flag("HasSchlieren");
    MachineSerialNumber = t->FieldByName(DBField::Options::MachineSerialNumber).AsString();
    LastArchive = integer("LastArchive");
    LastMethod = integer("LastMethod");
    LastSetup = integer("LastSetup");
    ADBoard = integer("ADBoard");
    CTRBoard = integer("CTRBoard");
    LowChan = integer("LowChan");
    HighChan = integer("HighChan");
    RTPChan = integer("RTPChan");
    FloChan = integer("FloChan");
    AbsChan = integer("AbsChan");
    RefChan = integer("RefChan");
    PointsInTransform = integer("PointsInTransform");
    RtpDiscriminator = integer("RtpDiscriminator");
    XformDiscriminator = integer("XformDiscriminator");
    IsMaxModel = flag("IsMaxModel");
    AGCS2N = integer("AGCS2N");
    AGCSignal = integer("AGCSignal");
    DwellOffset = t->FieldByName(DBField::Options::DwellOffset).AsFloat();
    // Taken before testing mode clears the offset: a stored 12.5 stays 12.5 here while DwellOffset
    // becomes 0.0.
    FStoredDwellOffset = DwellOffset;
    CountPresentSystems();
    if (Testing)
        DwellOffset = 0.0;
    t->Close();
}

// The four settings flags are not written here; the options dialog stores those itself. Returns
// false when the table is not open, can't be edited or refuses the post.
bool TOptions::Save()
{
    TXLTable *t = OpenOptions();
    if (!t) {
        AddError(QStringLiteral("Options::Save, the machine database is not open."));
        return false;
    }
    if (!t->Edit()) { // an empty table gets its row here
        t->Close();
        return false;
    }
    auto integer = [t](const char *name, int value) { t->FieldByName(QLatin1String(name)).SetAsInteger(value); };
    auto flag = [t](const char *name, bool value) { t->FieldByName(QLatin1String(name)).SetAsBoolean(value); };
    flag("Testing", Testing);
    flag("LoginRequired", LoginRequired);
    flag("HasAbsorbance", HasAbsorbance);
    flag("HasFluorescence", HasFluorescence);
    flag("HasTurbidity", HasTurbidity);
    flag("HasInterference", HasInterference);
    flag("HasSchlieren", HasSchlieren);
    t->FieldByName(DBField::Options::MachineSerialNumber).SetAsString(MachineSerialNumber);
    integer("LastArchive", LastArchive);
    integer("LastMethod", LastMethod);
    integer("LastSetup", LastSetup);
    integer("ADBoard", ADBoard);
    integer("CTRBoard", CTRBoard);
    integer("LowChan", LowChan);
    integer("HighChan", HighChan);
    integer("RTPChan", RTPChan);
    integer("FloChan", FloChan);
    integer("AbsChan", AbsChan);
    integer("RefChan", RefChan);
    integer("PointsInTransform", PointsInTransform);
    integer("RtpDiscriminator", RtpDiscriminator);
    integer("XformDiscriminator", XformDiscriminator);
    flag("IsMaxModel", IsMaxModel);
    integer("AGCS2N", AGCS2N);
    integer("AGCSignal", AGCSignal);
    // In testing mode the offset reads as 0.0; store the configured one.
    const double dwell = Testing && DwellOffset == 0.0 ? FStoredDwellOffset : DwellOffset;
    // In testing mode with 12.5 configured, an untouched 0.0 writes 12.5 back, while an offset set
    // to 3.0 is written as 3.0.
    t->FieldByName(DBField::Options::DwellOffset).SetAsFloat(dwell);
    // The remembered offset follows the row, so it changes only after a successful post; a failed
    // one is cancelled before the table is closed.
    const bool ok = t->Post();
    if (ok)
        FStoredDwellOffset = dwell;
    else
        t->Cancel();
    t->Close();
    return ok;
}

void TOptions::Setup()
{
    // Comes first because it brings the Testing flag up to date, and the stored system flags that
    // serve where detection is not possible.
    Load();
    if (Testing)
        return;

    // Load has counted the stored flags; the count starts again from the detected ones.
    PresentSystemCount = 0;
    // Holds a temporary TDefinitions when the program has none, and deletes it on return.
    std::unique_ptr<TDefinitions> own;
    TDefinitions *defs = ::Definitions;
    if (!defs) {
        own = std::make_unique<TDefinitions>();
        defs = own.get();
    }
    struct System {
        const char *Name;
        bool *Flag;
    };
    // Pairs the name looked up in the definitions with the flag it sets. The interference flag
    // goes by "Rayleigh" there, so the two can't be matched by name.
    const System systems[] = {
        {"Fluorescence", &HasFluorescence}, {"Absorbance", &HasAbsorbance}, {"Rayleigh", &HasInterference},
        {"Schlieren", &HasSchlieren},       {"Turbidity", &HasTurbidity},
    };
    // Detection needs both the database and an installed ReadInputBit. Without them the loop stops
    // at its first pass and the flags stay as loaded.
    bool ok = XLMTables && XLMTables->Connected() && ReadInputBit;
    const int function = ok ? defs->GetFunctionInt(QStringLiteral("Present")) : -1;
    for (const System &s : systems) {
        if (!ok)
            break;
        const int system = defs->GetSystemInt(QLatin1String(s.Name));
        TXLTable *dio = XLMTables->DIOFunctions;
        // DIOFunctions is a shared table, so each way out of this step clears the filter again.
        if (!XLMTables->SetTableFilter(dio, QStringLiteral("System = %1 AND Function = %2").arg(system).arg(function))) {
            XLMTables->ClearTableFilter(dio);
            ok = false;
            break;
        }
        // A system without a "Present" row can't be detected: it keeps its
        // stored flag rather than reading board 0, port 0, bit 0.
        if (dio->IsEmpty()) {
            XLMTables->ClearTableFilter(dio);
            if (*s.Flag)
                ++PresentSystemCount;
            continue;
        }
        // The three numbers are copied out before the filter is cleared, while the table is still
        // on the matching row.
        const int board = dio->FieldByName(DBField::DIOFunctions::Board).AsInteger();
        const int port = dio->FieldByName(DBField::DIOFunctions::Port).AsInteger();
        const int bit = dio->FieldByName(DBField::DIOFunctions::Bit).AsInteger();
        XLMTables->ClearTableFilter(dio);
        *s.Flag = ReadInputBit(board, port, bit) != 0;
        if (*s.Flag)
            ++PresentSystemCount;
    }
    if (!ok)
        AddError(QStringLiteral("Options::Setup determining which optical systems are present."));
    // Stores the detected flags, so a later Load, or the options dialog reading the row, finds the
    // same ones.
    Save();
}

bool TOptions::AdministratorHasPassword()
{
    // The same test as the login's: a password an administrator could log in with.
    return TXLUser::AdministratorHasPassword();
}

// An empty result means the requirement may be switched on; otherwise the text is ready to be
// shown to the user.
QString TOptions::LoginRequiredRefusal()
{
    if (AdministratorHasPassword())
        return QString();
    return QStringLiteral("Login required can't be switched on while no administrator account has a password: "
                          "nobody could log in to switch it off again.\n\nGive an Administrator account a password "
                          "first (Administration > \"Account Managment...\").");
}
