/*
 * Writes a report of the stored hardware settings into the rich-text editor it inherits.
 * BuildReport clears the text, writes a dated title and a rule, then runs the section methods one
 * after another. A section adds its heading and a hint, then hands ForEachRow a table, a field
 * list and a function that turns one row into lines. The functions read fields by number, so the
 * order of a field list and the numbers used with it must change together.
 */
#include "reports/Calibrationparmfrm.h"

#include "core/Clock.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "reports/Exptreport.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>

namespace {

// Every row of the table, from its first row in key order.
void ForEachRow(const QString &table, const QString &fields, const std::function<void(const QSqlQuery &)> &row)
{
    // Without a connection, or when the query fails, no row is delivered: the section then shows
    // just its heading and hint.
    if (!XLMTables || !XLMTables->Connected())
        return;
    QSqlQuery q(XLMTables->Mdb());
    // The rows are read once, front to back, so the driver need not keep those already passed.
    q.setForwardOnly(true);
    // Table and field names cannot be bound as values, so they are put into the statement's text;
    // the callers pass fixed names.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(fields, table)))
        return;
    while (q.next())
        row(q);
}

QString Value(const QSqlQuery &q, int i)
{
    // A NULL or a text that is no number converts to 0 and is shown as that.
    return TExptReportFrm::GeneralNumber(q.value(i).toDouble());
}

QString HoursMinutes(const QSqlQuery &q, int i)
{
    // The field is handed over as a count of seconds, while the labels of these lines announce
    // hours and minutes.
    return Utility::SecondsToShortTime(q.value(i).toDouble());
}

}

TCalParmFrm::TCalParmFrm(QWidget *parent) : TRTFfrm(parent)
{
    setObjectName(QStringLiteral("CalParmFrm"));
    BuildReport();
}

QString TCalParmFrm::SystemName(int system)
{
    // Without the definitions object the name is empty and the line that uses it begins with its
    // punctuation.
    return Definitions ? Definitions->GetSystemString(system) : QString();
}

void TCalParmFrm::Line(const QString &text, bool bold)
{
    // Gives the sections' lines one common size and alignment; only the weight varies, bold for
    // headings.
    AddLine(text, 10, false, bold, false, false);
}

void TCalParmFrm::BuildReport()
{
    // Makes a second call replace the report instead of adding to it, which also drops what the
    // user has typed.
    RichEdit1->clear();
    // Trimmed, so a serial number of nothing but blanks counts as not set and the title says so.
    const QString serial = Options ? Options->MachineSerialNumber.trimmed() : QString();
    AddLine(QLocale().toString(TClock::Current().Now().date(), QLocale::ShortFormat)
                + (serial.isEmpty() ? QStringLiteral(" Calibration information (no machine serial number is set)")
                                    : QStringLiteral(" Calibration information for ") + serial),
            14, false, true, false, true);
    AddLine(QString(66, QLatin1Char('_')) + QLatin1Char(' '), 10, false, false, false, true);
    AddLightSources();
    AddSteppers();
    AddVacuumGauge();
    AddDetectorOffsets();
    AddCOMPorts();
    // Adding lines leaves the cursor at the end; this brings the report's beginning into view.
    RichEdit1->moveCursor(QTextCursor::Start);
}

void TCalParmFrm::AddLightSources()
{
    AddBlankLines(1);
    Line(QStringLiteral("Light sources"), true);
    Line(QStringLiteral(" Change from Service/Hardware settings/Light source settings..."));
    ForEachRow(QStringLiteral("LightSources"),
               QStringLiteral("System, SourceDescription, RunTime, WarmupTime, MaxIdleTime, CriticalTemperature, "
                              "RestartTemperature"),
               [this](const QSqlQuery &q) {
                   // Field 0 is the system, field 1 plain text, fields 2 to 4 times and fields 5
                   // and 6 plain numbers, in the order of the list above.
                   Line(SystemName(q.value(0).toInt()) + QLatin1Char(':'));
                   Line(QStringLiteral("  Source: ") + q.value(1).toString());
                   Line(QStringLiteral("  Run time (HH:MM): ") + HoursMinutes(q, 2));
                   Line(QStringLiteral("  Warmup time (HH:MM): ") + HoursMinutes(q, 3));
                   Line(QStringLiteral("  Max idle time (HH:MM): ") + HoursMinutes(q, 4));
                   Line(QStringLiteral("  Critical temperature: ") + Value(q, 5));
                   Line(QStringLiteral("  Restart temperature: ") + Value(q, 6));
               });
}

void TCalParmFrm::AddSteppers()
{
    AddBlankLines(1);
    Line(QStringLiteral("Stepper information:"), true);
    Line(QStringLiteral(" Change from Service/Hardware settings/Stepping motor settings..."));
    ForEachRow(QStringLiteral("StepperData"),
               QStringLiteral("StepperType, UnitNumber, CalibrationPoint, Slope, Offset, StepSize, Minimum, Maximum"),
               [this](const QSqlQuery &q) {
                   const QString name = SystemName(q.value(0).toInt());
                   // The name decides, not a field of the table: a row whose system has some other
                   // name gets a single line and its values are not shown.
                   if (name != QLatin1String("FloPositioner") && name != QLatin1String("FloFocus")) {
                       Line(name + QStringLiteral("- not installed"));
                       return;
                   }
                   Line(name);
                   static const char *const Labels[] = {"  Unit number: ", "  Calibration point (um):", "  Slope: ",
                                                        "  Offset: ",      "  Step size: ",             "  Minimum: ",
                                                        "  Maximum: "};
                   // Field 0 was the name, so label i goes with field i + 1: "Unit number" with
                   // field 1, "Maximum" with field 7. A new field needs a label in the same place
                   // and a higher limit here.
                   for (int i = 0; i < 7; ++i)
                       Line(QString::fromLatin1(Labels[i]) + Value(q, i + 1));
               });
}

void TCalParmFrm::AddVacuumGauge()
{
    AddBlankLines(1);
    Line(QStringLiteral("Vacuum gauge parameters for: "), true);
    // Text for the reader: no pressure is computed here. It tells how the four numbers below are
    // used.
    Line(QStringLiteral("   Pressure = Parm1*(V-Parm2)^Parm3 - Parm4"));
    Line(QStringLiteral(" Change from Service/Hardware settings/Vacuum gauge settings..."));
    ForEachRow(QStringLiteral("VacuumGauge"), QStringLiteral("VacParam1, VacParam2, VacParam3, VacParam4"),
               [this](const QSqlQuery &q) {
                   // Labels count from 1 and fields from 0, so Parm1 is field 0, matching the
                   // formula above.
                   for (int i = 0; i < 4; ++i)
                       Line(QStringLiteral("Parm%1 = ").arg(i + 1) + Value(q, i));
               });
}

void TCalParmFrm::AddDetectorOffsets()
{
    AddBlankLines(1);
    Line(QStringLiteral("Detector offsets (degrees)"), true);
    Line(QStringLiteral(" Change from the cell settings form- Service/Detector offset..."));
    ForEachRow(QStringLiteral("DetectorOffsets"), QStringLiteral("DetectorType, Offset"), [this](const QSqlQuery &q) {
        // One line a row: the detector's name and its offset.
        Line(SystemName(q.value(0).toInt()) + QStringLiteral(": ") + Value(q, 1));
    });
}

void TCalParmFrm::AddCOMPorts()
{
    AddBlankLines(1);
    Line(QStringLiteral("COM Port numbers"), true);
    Line(QStringLiteral(" Change from Service/Hardware settings/COM port settings..."));
    ForEachRow(QStringLiteral("COMPorts"), QStringLiteral("StepperCOM, CentrifugeCOM"), [this](const QSqlQuery &q) {
        // Port numbers are shown as stored, not through Value, so an unset one stays blank instead
        // of becoming 0.
        Line(QStringLiteral("Stepper COM: ") + q.value(0).toString());
        Line(QStringLiteral("Centrifuge COM: ") + q.value(1).toString());
    });
}
