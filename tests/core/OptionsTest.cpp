/*
 * Checks the program's options, which are kept as one row of the Options table plus some flags in
 * a settings file. Building a TOptions loads both, Save writes the row, and Setup loads again,
 * reads the presence bit of the optical systems from the input board and saves what it found. The
 * TOptFrm window edits the same data: OK stores the row and the flags and reloads the global
 * Options, while Cancel leaves them alone. Tests change the stored values by SQL first and then
 * build the object that should read them.
 */
#include "MachineDbFixture.h"
#include "core/Definitions.h"
#include "core/FieldMessage.h"
#include "core/OptFrm.h"
#include "core/Options.h"
#include "core/XLUser.h"
#include "core/PasswordHash.h"
#include "core/Prompt.h"
#include "core/Registryfrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <tuple>
#include <vector>

namespace {

class OptionsTest : public MachineDbTest
{
protected:
    void SetUp() override
    {
        // The flags live outside the database, so a new database alone would let those of an
        // earlier test carry over.
        QFile::remove(TRegFrm::FileName());
        MachineDbTest::SetUp();
    }
    // A column name can't be a bound value, so it is put into the statement text. No row is picked
    // because the table holds a single one.
    QVariant Field(const char *name) { return Value(QString("SELECT \"%1\" FROM Options").arg(name)); }
    void SetField(const char *name, const QVariant &value)
    {
        // Without a row this changes nothing, so a test that has deleted the row must let Save add
        // one first.
        Exec(QString("UPDATE Options SET \"%1\" = ?").arg(name), {value});
    }
};

}

TEST_F(OptionsTest, EveryStoredMemberSurvivesSaveAndLoad)
{
    // In testing mode the dwell offset loads as 0 and Save leaves the stored one alone, so -1.25
    // could not make the round trip. It is set before the object is built, since building it loads
    // the row.
    SetField("Testing", 0);
    TOptions a;
    a.LoginRequired = true;
    a.MachineSerialNumber = "XLI-0042";
    a.LastArchive = 7;
    a.LastMethod = 8;
    a.LastSetup = 9;
    a.ADBoard = 2;
    a.CTRBoard = 5;
    a.LowChan = 0;
    a.HighChan = 6;
    a.RTPChan = 11;
    a.FloChan = 12;
    a.AbsChan = 2;
    a.RefChan = 14;
    a.PointsInTransform = 64;
    a.RtpDiscriminator = 1100;
    a.XformDiscriminator = 3300;
    a.HasAbsorbance = true;
    a.HasInterference = true;
    a.HasFluorescence = false;
    a.HasSchlieren = true;
    a.HasTurbidity = true;
    a.IsMaxModel = true;
    a.AGCS2N = 25;
    a.AGCSignal = 150;
    a.DwellOffset = -1.25;
    ASSERT_TRUE(a.Save());

    // Each member went to its own field.
    EXPECT_EQ(Field("AbsChan").toInt(), 2);
    EXPECT_EQ(Field("LowChan").toInt(), 0);
    EXPECT_EQ(Field("RefChan").toInt(), 14);
    // Save updates the row that is there; a second row would make it unclear which one is loaded.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Options").toInt(), 1);

    // A second object has its values from storage alone, so a member that Save or Load leaves out
    // shows up here.
    TOptions b;
    EXPECT_FALSE(b.Testing);
    EXPECT_TRUE(b.LoginRequired);
    EXPECT_EQ(b.MachineSerialNumber, "XLI-0042");
    EXPECT_EQ(std::make_tuple(b.LastArchive, b.LastMethod, b.LastSetup), std::make_tuple(7, 8, 9));
    EXPECT_EQ(std::make_tuple(b.ADBoard, b.CTRBoard, b.LowChan, b.HighChan), std::make_tuple(2, 5, 0, 6));
    EXPECT_EQ(std::make_tuple(b.RTPChan, b.FloChan, b.AbsChan, b.RefChan), std::make_tuple(11, 12, 2, 14));
    EXPECT_EQ(std::make_tuple(b.PointsInTransform, b.RtpDiscriminator, b.XformDiscriminator),
              std::make_tuple(64, 1100, 3300));
    EXPECT_EQ(std::make_tuple(b.HasAbsorbance, b.HasInterference, b.HasFluorescence, b.HasSchlieren, b.HasTurbidity),
              std::make_tuple(true, true, false, true, true));
    EXPECT_TRUE(b.IsMaxModel);
    EXPECT_EQ(std::make_tuple(b.AGCS2N, b.AGCSignal), std::make_tuple(25, 150));
    EXPECT_EQ(b.DwellOffset, -1.25);
    // The count is worked out on loading: absorbance, interference, Schlieren and turbidity are
    // set and fluorescence is not, which makes 4.
    EXPECT_EQ(b.PresentSystemCount, 4);
}

TEST_F(OptionsTest, LoadingTwiceCountsThePresentSystemsOnce)
{
    SetField("HasAbsorbance", 1);
    SetField("HasFluorescence", 1);
    SetField("HasSchlieren", 0);
    TOptions opts;
    // This is the second load, as the constructor did the first. A count that was not reset would
    // now be 4 instead of 2.
    opts.Load();
    EXPECT_EQ(opts.PresentSystemCount, 2);
}

TEST_F(OptionsTest, SettingsFlagsAreReadAndWrittenWithTheirDefaultsWhenMissing)
{
    TOptions opts;
    EXPECT_FALSE(opts.UseTTLRtp);
    TRegFrm reg;
    QSettings settings(TRegFrm::FileName(), QSettings::IniFormat);
    settings.beginGroup(TRegFrm::Group());
    // SetUp removed the file, so keys found here were written with their defaults while the
    // objects above were built.
    for (const char *name : {"IsOldAbsorbance", "IsXLAOnly", "UseTTLRtp", "UsePlusEdgeRtp"})
        EXPECT_TRUE(settings.contains(name)) << name;
    reg.WriteFlag(Setting::UseTTLRtp, true);
    reg.WriteFlag(Setting::IsXLAOnly, true);
    // WriteFlag changes the file but not an object already loaded, so opts sees the new flags
    // after another Load.
    opts.Load();
    EXPECT_TRUE(opts.UseTTLRtp);
    EXPECT_TRUE(opts.IsXLAOnly);
    EXPECT_FALSE(opts.UsePlusEdgeRtp);
}

TEST_F(OptionsTest, TestingModeShowsNoDwellOffsetAndSetupStoresNothing)
{
    SetField("Testing", 1);
    SetField("DwellOffset", 2.5);
    SetField("HasAbsorbance", 1);
    TOptions opts;
    int reads = 0;
    // Counts the reads of the input board, and answers 0 to each; the count must stay at 0 because
    // testing mode works without the board.
    opts.ReadInputBit = [&reads](int, int, int) { ++reads; return 0; };
    EXPECT_EQ(opts.DwellOffset, 0.0);
    opts.Setup();
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(opts.HasAbsorbance);
    EXPECT_EQ(Field("DwellOffset").toDouble(), 2.5);

    // A save in testing mode keeps the configured offset.
    opts.HasFluorescence = true;
    // The object holds 0 for the dwell offset here. Save must leave that column out, or the
    // configured 2.5 would be lost, while the other members are written as usual.
    ASSERT_TRUE(opts.Save());
    EXPECT_EQ(Field("DwellOffset").toDouble(), 2.5);
    EXPECT_EQ(Field("HasFluorescence").toInt(), 1);
}

TEST_F(OptionsTest, SetupReadsThePresenceBitOfEachSystemInOrder)
{
    SetField("Testing", 0);
    TDefinitions defs;
    // Setup finds the board, port and bit of each system through this global.
    Definitions = &defs;
    // "Present" is function 1; Fluorescence 2, Absorbance 1, Rayleigh 3, Schlieren 4, Turbidity 5.
    const QString dio = "INSERT INTO DIOFunctions (System, Function, Board, Port, IsOutput, Bit, DefaultValue) "
                        "VALUES (?, 1, ?, ?, 0, ?, 0)";
    // Removes the seeded presence rows, so that the three added below are the only ones Setup can
    // find.
    Exec("DELETE FROM DIOFunctions WHERE Function = 1");
    // The values are system, board, port and bit: system 2, Fluorescence, is read at board 1, port
    // 10, bit 3.
    Exec(dio, {2, 1, 10, 3});
    Exec(dio, {1, 1, 10, 4});
    Exec(dio, {4, 1, 11, 6});
    // Rayleigh and Turbidity have no row: they are not read and keep their
    // stored flags.
    SetField("HasInterference", 1);
    TOptions opts;
    std::vector<std::tuple<int, int, int>> reads;
    opts.ReadInputBit = [&reads](int board, int port, int bit) {
        reads.emplace_back(board, port, bit);
        // Bits 3 and 6 answer as present, which are Fluorescence and Schlieren; bit 4, Absorbance,
        // answers as absent.
        return (bit == 3 || bit == 6) ? 1 : 0;
    };
    opts.Setup();
    // defs is a local object, so the global must not keep pointing to it when the test ends.
    Definitions = nullptr;
    const std::vector<std::tuple<int, int, int>> expected = {{1, 10, 3}, {1, 10, 4}, {1, 11, 6}};
    EXPECT_EQ(reads, expected);
    EXPECT_TRUE(opts.HasFluorescence);
    EXPECT_FALSE(opts.HasAbsorbance);
    EXPECT_TRUE(opts.HasSchlieren);
    EXPECT_TRUE(opts.HasInterference);
    EXPECT_FALSE(opts.HasTurbidity);
    // Two systems were read as present, and interference counts through the flag kept from the
    // row, which makes 3.
    EXPECT_EQ(opts.PresentSystemCount, 3);
    EXPECT_EQ(Field("HasFluorescence").toInt(), 1);
    EXPECT_EQ(Field("HasSchlieren").toInt(), 1);
    EXPECT_TRUE(Log.Matching("Options::Setup").isEmpty());
}

// Neither Definitions nor ReadInputBit is set here, so Setup has no way to read a presence bit.
TEST_F(OptionsTest, SetupWithoutABoardIsLoggedAndStillSaves)
{
    SetField("Testing", 0);
    SetField("HasAbsorbance", 1);
    TOptions opts;
    opts.MachineSerialNumber = "kept";
    opts.Setup(); // Setup loads first, so the name comes back from the row
    // One entry stands for the whole of Setup, not one for each system.
    EXPECT_EQ(Log.Matching("Options::Setup determining which optical systems are present.").size(), 1);
    // A presence that can't be read is not taken as absent: the stored flag stays, both in memory
    // and in the row.
    EXPECT_TRUE(opts.HasAbsorbance);
    EXPECT_EQ(Field("HasAbsorbance").toInt(), 1);
}

TEST_F(OptionsTest, AMissingRowReadsEmptyAndSaveAddsOne)
{
    Exec("DELETE FROM Options");
    TOptions opts;
    // Without a row the members come out as false, 0 and empty text, and loading does not fail.
    EXPECT_FALSE(opts.Testing);
    EXPECT_EQ(opts.CTRBoard, 0);
    EXPECT_EQ(opts.PointsInTransform, 0);
    EXPECT_EQ(opts.MachineSerialNumber, "");
    opts.PointsInTransform = 16;
    ASSERT_TRUE(opts.Save());
    // With no row to update, Save has to insert one, or the 16 would be lost without notice.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Options").toInt(), 1);
    EXPECT_EQ(Field("PointsInTransform").toInt(), 16);
}

TEST_F(OptionsTest, OnlyAnAdministratorWhoCanLogInAllowsALogin)
{
    TXLUser user;
    EXPECT_FALSE(TOptions::AdministratorHasPassword()); // the seeds' marker opens no account
    // A real password, but on an account with access level 1; the check looks for one at level 3.
    Exec("UPDATE User SET Password = ? WHERE AccessID = 1", {PasswordHash::Make("op", 10)});
    EXPECT_FALSE(TOptions::AdministratorHasPassword());
    // What the login accepts, the option accepts: a password left in plain
    // text by an older database, and a hash.
    Exec("UPDATE User SET Password = ? WHERE AccessID = 3", {"plain"});
    QSqlQuery q(XLMTables->Mdb());
    ASSERT_TRUE(q.exec("SELECT UserName FROM User WHERE AccessID = 3") && q.next());
    const QString admin = q.value(0).toString();
    EXPECT_TRUE(TOptions::AdministratorHasPassword());
    // This login also replaces the plain text with its hash, so the same question is asked again
    // below for the new form.
    EXPECT_TRUE(user.CheckPassword(admin, "plain"));
    EXPECT_TRUE(TOptions::AdministratorHasPassword()); // now held as its hash
    // One character too many spoils the hash. It must then count neither as a hash nor as a plain
    // text password, for the option and for the login alike.
    Exec("UPDATE User SET Password = ? WHERE AccessID = 3", {PasswordHash::Make("admin", 10) + "x"});
    EXPECT_FALSE(TOptions::AdministratorHasPassword()); // a damaged hash opens nothing
    EXPECT_FALSE(user.CheckPassword(admin, "admin"));
}

// --- the window -----------------------------------------------------------------

namespace {

// Installs a loaded TOptions as the global Options that the window works on, and a scripted prompt
// that records message boxes instead of waiting for an answer.
class OptFrmTest : public OptionsTest
{
protected:
    void SetUp() override
    {
        // The base opens the database first, because building TOptions reads from it.
        OptionsTest::SetUp();
        Opts = std::make_unique<TOptions>();
        Options = Opts.get();
    }
    void TearDown() override
    {
        // Goes backwards through SetUp: the global is cleared before its object is destroyed, and
        // the database is closed last.
        Options = nullptr;
        Opts.reset();
        OptionsTest::TearDown();
    }
    std::unique_ptr<TOptions> Opts;
    TScriptedPromptScope Prompt;
};

}

TEST_F(OptFrmTest, OKStoresTheRowTheFlagsAndReloads)
{
    {
        TOptFrm frm;
        EXPECT_EQ(frm.windowTitle(), "Options");
        EXPECT_EQ(frm.CTRBoardEdit->value(), 1);
        EXPECT_TRUE(frm.HasFluorescenceCheck->isChecked());
        frm.MachineSerialNumberEdit->setText("SN 7");
        frm.AbsChanEdit->setValue(3);
        frm.DwellOffsetEdit->setValue(1.5);
        frm.HasSchlierenCheck->setChecked(true);
        frm.UsePlusEdgeRtpCheck->setChecked(true);
        frm.OKBtnClick();
        EXPECT_EQ(frm.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Field("MachineSerialNumber").toString(), "SN 7");
    EXPECT_EQ(Field("AbsChan").toInt(), 3);
    EXPECT_EQ(Field("DwellOffset").toDouble(), 1.5);
    EXPECT_EQ(Field("HasSchlieren").toInt(), 1);
    EXPECT_TRUE(TRegFrm().ReadFlag(Setting::UsePlusEdgeRtp));
    // Opts is the object behind the global Options, so the new values show that OK reloaded it and
    // did not just write to storage.
    EXPECT_EQ(Opts->AbsChan, 3);
    EXPECT_TRUE(Opts->UsePlusEdgeRtp);
    // Fluorescence was already set in the seeded row and Schlieren was checked above, which makes
    // 2.
    EXPECT_EQ(Opts->PresentSystemCount, 2);
}

// Each number box holds a range the program can run, shows it, and says what
// it refuses; a stored value outside the range stays as stored unless changed.
TEST_F(OptFrmTest, NumberBoxesKeepToARangeTheProgramRunsAndSayWhatTheyRefuse)
{
    // Lies above the 4095 that the box can show, to see what OK does with a stored value that
    // doesn't fit.
    Exec("UPDATE Options SET XformDiscriminator = 99999");
    {
        TOptFrm frm;
        frm.show();
        QApplication::setActiveWindow(&frm);
        EXPECT_EQ(frm.PointsInTransformEdit->toolTip(), "A whole number from 2 to 1000");
        EXPECT_EQ(frm.RTPChanEdit->maximum(), 3); // the fast board's four inputs
        frm.PointsInTransformEdit->setFocus();
        frm.PointsInTransformEdit->selectAll();
        QTest::keyClicks(frm.PointsInTransformEdit, "9x");
        EXPECT_EQ(TFieldMessage::Shown(frm.PointsInTransformEdit),
                  "\"x\" can't be typed here: the field takes a whole number from 2 to 1000.");
        // The field already holds 9. Two more digits make 999; the next would make 9999, above
        // 1000, so it and those after it are refused, and the message names 9999.
        QTest::keyClicks(frm.PointsInTransformEdit, "9999999");
        EXPECT_EQ(frm.PointsInTransformEdit->value(), 999);
        EXPECT_EQ(TFieldMessage::Shown(frm.PointsInTransformEdit),
                  "9999 can't be typed here: the field takes a whole number from 2 to 1000.");
        EXPECT_EQ(frm.XformDiscriminatorEdit->value(), 4095);
        frm.OKBtnClick();
    }
    EXPECT_EQ(Field("PointsInTransform").toInt(), 999);
    // The box showed 4095 but was not changed by the user, so OK must not write that limit over
    // the stored 99999.
    EXPECT_EQ(Field("XformDiscriminator").toInt(), 99999);
}

TEST_F(OptFrmTest, CancelDiscardsTheEdits)
{
    {
        TOptFrm frm;
        frm.AbsChanEdit->setValue(9);
        frm.IsOldAbsorbanceCheck->setChecked(true);
        // Edits stay in the window's widgets until OK, so closing it this way leaves both the row
        // and the settings file as they were.
        frm.CancelBtnClick();
    }
    EXPECT_EQ(Field("AbsChan").toInt(), 2);
    EXPECT_FALSE(TRegFrm().ReadFlag(Setting::IsOldAbsorbance));
}

TEST_F(OptFrmTest, LoginRequiredIsRefusedWhileNoAdministratorHasAPassword)
{
    {
        TOptFrm frm;
        frm.LoginRequiredCheck->setChecked(true);
        frm.OKBtnClick();
        EXPECT_NE(frm.result(), QDialog::Accepted);
        // The refusal takes the check mark back and leaves the window open. Requiring a login that
        // no administrator can pass would lock everybody out of this option.
        EXPECT_FALSE(frm.LoginRequiredCheck->isChecked());
        ASSERT_EQ(Prompt.Prompt.Messages.size(), 1);
        EXPECT_TRUE(Prompt.Prompt.Messages[0].text.contains("no administrator"));
    }
    EXPECT_EQ(Field("LoginRequired").toInt(), 0);

    // A password on an account with access level 3 is what lifts the refusal.
    Exec("UPDATE User SET Password = ? WHERE AccessID = 3", {PasswordHash::Make("admin", 10)});
    {
        TOptFrm frm;
        frm.LoginRequiredCheck->setChecked(true);
        frm.OKBtnClick();
        EXPECT_EQ(frm.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Field("LoginRequired").toInt(), 1);
    EXPECT_TRUE(Opts->LoginRequired);
}

TEST_F(OptFrmTest, AccessCodesAreStoredAsHashesAndBlankKeepsThem)
{
    {
        TOptFrm frm;
        EXPECT_EQ(frm.ServiceCodeEdit->echoMode(), QLineEdit::Password);
        frm.ServiceCodeEdit->setText("Spin");
        frm.AlignCodeEdit->setText("Mirror");
        frm.OKBtnClick();
        // The typed codes are cleared once stored, so they don't stay readable in the widget.
        EXPECT_TRUE(frm.ServiceCodeEdit->text().isEmpty());
    }
    TRegFrm reg;
    // Stored as "Spin" and checked as "spin": letter case doesn't count for the service code.
    EXPECT_TRUE(reg.CheckServiceAccessCode("spin"));
    EXPECT_TRUE(reg.CheckAlignAccessCode("Mirror"));
    {
        TOptFrm frm;
        EXPECT_TRUE(frm.ServiceCodeEdit->text().isEmpty()); // never shown
        // Both code fields are blank here. OK takes that as no change, not as an empty code, so
        // the checks below still pass.
        frm.OKBtnClick();
    }
    EXPECT_TRUE(reg.CheckServiceAccessCode("spin"));
    EXPECT_TRUE(reg.CheckAlignAccessCode("Mirror"));
}
