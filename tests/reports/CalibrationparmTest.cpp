// The calibration report: its lines in order, from each table's first row,
// and the saved file as an independent reader (unrtf) shows it.
#include "core/MachineDbFixture.h"

#include "core/Clock.h"
#include "core/Definitions.h"
#include "core/Options.h"
#include "reports/Calibrationparmfrm.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <memory>

// Builds the calibration report form on a machine database whose five source tables are emptied
// for each test, and compares the document, paragraph by paragraph, with exact expected lines.
// SetUp points the globals Definitions and Options at objects the fixture owns, since the form is
// constructed without arguments and has to find its input in shared state. A test therefore sets
// the serial number and inserts its rows first, constructs the form next, and reads the finished
// text through Lines. One test also saves the document and compares what the external program
// unrtf prints for it.
class CalibrationReportTest : public MachineDbTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because ReadDB and the DELETE statements below need the
        // machine database to work on.
        MachineDbTest::SetUp();
        Defs = std::make_unique<TDefinitions>();
        Definitions = Defs.get();
        Definitions->ReadDB();
        Opts = std::make_unique<TOptions>();
        Options = Opts.get();
        Options->MachineSerialNumber = "12345";
        // With these tables empty at the start, the data rows in a report are just the ones the
        // test inserted.
        for (const char *t : {"LightSources", "StepperData", "VacuumGauge", "DetectorOffsets", "COMPorts"})
            Exec(QString("DELETE FROM ") + t);
    }
    void TearDown() override
    {
        // Defs and Opts are destroyed with the fixture, after TearDown. Clearing the globals here
        // keeps them from pointing at freed objects once the test is over.
        Options = nullptr;
        Definitions = nullptr;
        MachineDbTest::TearDown();
    }
    static QStringList Lines(const TCalParmFrm &form)
    {
        // One entry per paragraph. A QTextDocument has at least one block even when empty, so the
        // list is not empty either.
        QStringList lines;
        for (QTextBlock b = form.RichEdit1->document()->begin(); b.isValid(); b = b.next())
            lines << b.text();
        return lines;
    }
    std::unique_ptr<TDefinitions> Defs;
    std::unique_ptr<TOptions> Opts;
};

TEST_F(CalibrationReportTest, EmptyTablesGiveHeadingsAndHintsOnly)
{
    TCalParmFrm form;
    const QStringList lines = Lines(form);
    // The expected title takes its date from the same clock and default locale as the program, so
    // no fixed date pattern is assumed.
    const QString title = QLocale().toString(TClock::Current().Now().date(), QLocale::ShortFormat) +
                          " Calibration information for 12345";
    // The whole document is compared, so an extra line fails as well as a missing one. Separator
    // lines hold a single blank and are not empty, and the rule is 66 underscores followed by a
    // blank.
    EXPECT_EQ(lines, QStringList({title, QString(66, '_') + " ", " ", "Light sources",
                                  " Change from Service/Hardware settings/Light source settings...", " ",
                                  "Stepper information:",
                                  " Change from Service/Hardware settings/Stepping motor settings...", " ",
                                  "Vacuum gauge parameters for: ", "   Pressure = Parm1*(V-Parm2)^Parm3 - Parm4",
                                  " Change from Service/Hardware settings/Vacuum gauge settings...", " ",
                                  "Detector offsets (degrees)",
                                  " Change from the cell settings form- Service/Detector offset...", " ",
                                  "COM Port numbers", " Change from Service/Hardware settings/COM port settings..."}));
    // The mask leaves only the horizontal bits of the alignment to compare.
    const QTextBlock first = form.RichEdit1->document()->begin();
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // Block numbers start at 0: title, rule, blank line, then the "Light sources" heading as block
    // 3.
    EXPECT_EQ(form.RichEdit1->document()->findBlockByNumber(3).begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // A cursor at 0 means the window starts at the title, not at the end of the text that was
    // added.
    EXPECT_EQ(form.RichEdit1->textCursor().position(), 0);
}

TEST_F(CalibrationReportTest, NoSerialNumberSaysThatNoneIsSet)
{
    // A serial number made of blanks has to count as none, just like an empty one.
    for (const char *serial : {"", "  "}) {
        Options->MachineSerialNumber = serial;
        TCalParmFrm form;
        // Only the ending is checked, because the date stands in front of it. value(0) gives an
        // empty string if there is no line, which fails without an index error.
        EXPECT_TRUE(Lines(form).value(0).endsWith(" Calibration information (no machine serial number is set)"))
            << Lines(form).value(0).toStdString();
    }
}

TEST_F(CalibrationReportTest, RowsFromTheFirstAndReadBackByUnrtf)
{
    // The times are in seconds and are reported as hours and minutes: 7260 is 121 minutes, so
    // 02:01, 600 gives 00:10 and 3600 gives 01:00.
    Exec("INSERT INTO LightSources (System, SourceDescription, RunTime, WarmupTime, MaxIdleTime, CriticalTemperature, "
         "RestartTemperature) VALUES (2, 'Laser 488', 7260, 600, 3600, 45.5, 40)");
    // Type 20 is listed with all its values. The type 22 row has zeros in everything after its
    // unit number and comes out as the one line "AbsPositioner- not installed".
    Exec("INSERT INTO StepperData (StepperType, UnitNumber, CalibrationPoint, Slope, Offset, StepSize, Minimum, "
         "Maximum) VALUES (20, 1, 5800, 0.25, -3, 10, 0, 72000), (22, 2, 0, 0, 0, 0, 0, 0)");
    Exec("INSERT INTO VacuumGauge (VacParam1, VacParam2, VacParam3, VacParam4) VALUES (1.5, 0.1, 2, 0)");
    Exec("INSERT INTO DetectorOffsets (DetectorType, Offset) VALUES (2, 12.5)");
    Exec("INSERT INTO COMPorts (StepperCOM, CentrifugeCOM) VALUES ('/dev/ttyUSB1', '/dev/ttyUSB0')");
    // A table left open on its last row must not shorten its section.
    XLMTables->LightSources->Open();
    XLMTables->LightSources->Last();

    TCalParmFrm form;
    const QStringList lines = Lines(form);
    // Starts at the sixth line, after the title, the rule, a blank line, the heading and its hint,
    // which the test on empty tables pins already.
    const QStringList expectedTail = {
        "Fluorescence:", "  Source: Laser 488", "  Run time (HH:MM): 02:01", "  Warmup time (HH:MM): 00:10",
        "  Max idle time (HH:MM): 01:00", "  Critical temperature: 45.5", "  Restart temperature: 40", " ",
        "Stepper information:", " Change from Service/Hardware settings/Stepping motor settings...", "FloPositioner",
        "  Unit number: 1", "  Calibration point (um):5800", "  Slope: 0.25", "  Offset: -3", "  Step size: 10",
        "  Minimum: 0", "  Maximum: 72000", "AbsPositioner- not installed", " ", "Vacuum gauge parameters for: ",
        "   Pressure = Parm1*(V-Parm2)^Parm3 - Parm4", " Change from Service/Hardware settings/Vacuum gauge settings...",
        "Parm1 = 1.5", "Parm2 = 0.1", "Parm3 = 2", "Parm4 = 0", " ", "Detector offsets (degrees)",
        " Change from the cell settings form- Service/Detector offset...", "Fluorescence: 12.5", " ",
        "COM Port numbers", " Change from Service/Hardware settings/COM port settings...", "Stepper COM: /dev/ttyUSB1",
        "Centrifuge COM: /dev/ttyUSB0"};
    ASSERT_GE(lines.size(), 5 + expectedTail.size());
    EXPECT_EQ(lines.mid(5), expectedTail);

    QTemporaryDir dir;
    const QString file = dir.filePath("cal.rtf");
    ASSERT_TRUE(form.SaveFile(file));
    QProcess unrtf;
    // Whatever unrtf writes into its working folder disappears with the temporary folder.
    unrtf.setWorkingDirectory(dir.path());
    unrtf.start("unrtf", {"--text", file});
    // waitForFinished is also false when the program could not be started, so the test fails where
    // unrtf is not installed.
    ASSERT_TRUE(unrtf.waitForFinished(20000));
    QStringList read;
    for (QString line : QString::fromLatin1(unrtf.readAllStandardOutput()).split('\n')) {
        // These are unrtf's own header and separator lines, not text of the report.
        if (line.startsWith("###") || line == "-----------------")
            continue;
        // Blank runs and indentation are taken out, so the wanted lines below are written without
        // their leading blanks.
        read << line.replace(QRegularExpression(" {2,}"), " ").trimmed();
    }
    EXPECT_EQ(read.filter("Calibration information for 12345").size(), 1);
    // contains on a string list compares whole entries, so each of these has to be a complete
    // line.
    for (const char *want : {"Fluorescence:", "Run time (HH:MM): 02:01", "Calibration point (um):5800",
                             "AbsPositioner- not installed", "Parm1 = 1.5", "Fluorescence: 12.5",
                             "Centrifuge COM: /dev/ttyUSB0"})
        EXPECT_TRUE(read.contains(want)) << want;
}
