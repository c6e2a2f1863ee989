/*
 * Keeps the geometry of one channel of a cell, collects the points of a scan in it and writes them
 * to a text file. The geometry goes to and from the Channels table and XML. A sweep runs through
 * SizeBuffers, which empties three parallel arrays, StorePoint, which fills them, and
 * WriteScanFile, which turns them into text and empties them again. A file that can't be written
 * waits in UnsavedFiles until WriteUnsavedFiles gets it stored. FScanData receives the same points
 * as the arrays, and ScanRange gets copies of Top and Bottom.
 */
#include "setup/Channeldata.h"

#include "core/DBFields.h"
#include "core/Datamod.h"
#include "core/Definitions.h"
#include "core/ErrorLog.h"
#include "core/SystemNumbers.h"
#include "core/Utility.h"
#include "instrument/Rotortiming.h"
#include "instrument/ScanRange.h"
#include "instrument/Stepper.h"
#include "instrument/Steppingmotors.h"
#include "setup/Rotordata.h"
#include "setup/Scandata.h"
#include "setup/UnitElement.h"

#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
const QString KeyFields = QStringLiteral("CellTypeID;ChannelNumber");

// No rotor is wider than this, whatever radii a file or row holds (µm).
constexpr long long MaxSpanMicrometres = 100000;

double FactorOf(int system)
{
    return TheRotorData ? TheRotorData->GetSpeedFactor(system) : 0.0;
}

// Without definitions the answer is -1, which SizeBuffers takes as no axis.
int SystemNumber(const QString &name)
{
    return Definitions ? Definitions->GetSystemInt(name) : -1;
}

// The stepper axis of a definitions number: the unit with that id, else the
// unit named as the definitions name that number.
Stepper *AxisOf(int number)
{
    if (!SteppingMotors)
        return nullptr;
    for (int i = 0; Stepper *unit = SteppingMotors->GetUnit(i); ++i)
        if (unit->GetID() == number)
            return unit;
    const QString name = Definitions ? Definitions->GetSystemString(number) : QString();
    return name.isEmpty() ? nullptr : SteppingMotors->FindUnitByName(name);
}

// Truncated toward zero, kept within the widest rotor.
long long Micrometres(double cm)
{
    const double um = std::trunc(cm * 10000.0);
    // Written as a negation so that NaN, which fails both comparisons, gives 0 like an oversized
    // value; casting NaN or a value beyond long long would be undefined. 6.5 cm gives 65000.
    if (!(um > -1e12 && um < 1e12))
        return 0;
    return static_cast<long long>(um);
}
}

ChannelData::ChannelData(QObject *owner) : QObject(owner)
{
    ScanRange = new TScanRange(this);
    ScanRange->Bottom = Bottom;
    ScanRange->Top = Top;
    // FScanData is made before SizeBuffers runs, which then passes it the final size.
    NewScanData();
    SizeBuffers(SystemNumber(QStringLiteral("FloPositioner")));
}

ChannelData::~ChannelData() = default;

// Both absorbance codes share one angle; a system without its own gets the fluorescence angle.
double ChannelData::GetDataAngle(int system) const
{
    switch (system) {
    case TSystem::Absorbance:
    case TSystem::AbsorbanceScan:
        return AbsorbanceDataAngle;
    case TSystem::Fluorescence:
        return FluorescenceDataAngle;
    case TSystem::Turbidity:
        return TurbidityDataAngle;
    default:
        return FluorescenceDataAngle;
    }
}

void ChannelData::SetDataAngle(int system, double degrees)
{
    switch (system) {
    case TSystem::Absorbance:
        AbsorbanceDataAngle = degrees;
        break;
    case TSystem::Fluorescence:
        FluorescenceDataAngle = degrees;
        break;
    case TSystem::Turbidity:
        TurbidityDataAngle = degrees;
        break;
    default:
        break;
    }
}

// Adds the channel's place, the detector, magnet and calibration offsets and a term that grows
// with speed, then takes off the data angle. With place 350, factor 0.5 at 40000 rpm (20 degrees),
// data angle 1 and no offsets, the sum 369 becomes 9.
double ChannelData::GetAcquisitionAngle(int system) const
{
    const int rpm = TheRotorTiming ? TheRotorTiming->Rpm : 0;
    const double d = FactorOf(system) * rpm * 0.001;
    double a = CellAngle + SectorOffset + (TheRotorData ? TheRotorData->GetDetectorOffset(system) : 0.0);
    if (TheRotorData)
        a += TheRotorData->GetMagnetOffset() - TheRotorData->GetCalibrationOffset();
    a += d - GetDataAngle(system);
    // Whole turns off; exactly 360 stays 360, and a sum below -360 is brought
    // into range as well.
    if (a > 360.0) {
        // 720 leaves 0 and so becomes 360, in line with an exact 360, which doesn't enter this
        // branch.
        a = std::fmod(a, 360.0);
        if (a == 0.0)
            a = 360.0;
    }
    if (a < 0.0) {
        // fmod keeps the sign: -370 leaves -10, which becomes 350.
        a = std::fmod(a, 360.0);
        if (a < 0.0)
            a += 360.0;
    }
    return a;
}

bool ChannelData::StorePoint(double radius, double signal, double noise, int sampleCount)
{
    // The last call's value stands for the whole sweep in the scan file.
    SampleCount = sampleCount;
    if (PointCount < 0)
        return false;
    // A pass with a finer increment than the one the buffers were sized for
    // keeps every point.
    if (static_cast<size_t>(PointCount) >= Radii.size()) {
        // Doubling keeps the number of reallocations low, and 64 is the floor when the arrays are
        // empty or tiny: 650 grows to 1300, 20 to 64. All three must keep one length, since only
        // that of Radii is checked.
        const size_t n = std::max<size_t>(2 * Radii.size(), 64);
        Radii.resize(n, 0.0);
        Signals.resize(n, 0.0);
        Noises.resize(n, 0.0);
    }
    Radii[PointCount] = radius;
    Signals[PointCount] = signal;
    Noises[PointCount] = noise;
    if (FScanData)
        FScanData->AddPoint(radius, signal, noise);
    ++PointCount;
    return true;
}

// Makes room for the span divided by the motor step, plus 50 spare, and discards any points held.
// Top 6.0 and Bottom 7.2 are 12000 µm apart; a step of 20 gives 600 + 50 = 650 entries.
void ChannelData::SizeBuffers(int axisNumber)
{
    const long long t = Micrometres(Top);
    const long long b = Micrometres(Bottom);
    long long s = 1;
    // With no axis, an unknown one or a step of 0, the step counts as 1, which gives the largest
    // buffers and avoids a division by zero. A focus scan moves another axis, so it takes that
    // one's step.
    if (axisNumber != -1) {
        int k = axisNumber;
        if (FocusScan && k == SystemNumber(QStringLiteral("FloPositioner")))
            k = SystemNumber(QStringLiteral("FloFocus"));
        Stepper *axis = AxisOf(k);
        s = axis ? std::llabs(static_cast<long long>(axis->GetStepSize())) : 1;
        if (s == 0)
            s = 1;
    }
    const long long span = std::min(std::llabs(t - b), MaxSpanMicrometres);
    const size_t n = static_cast<size_t>(span / s + 50);
    Radii.assign(n, 0.0);
    Signals.assign(n, 0.0);
    Noises.assign(n, 0.0);
    PointCount = 0;
    if (FScanData)
        FScanData->SetSize(static_cast<int>(n));
}

// The old object is deleted, so a pointer to it must be fetched anew. The new one starts without
// the points already in the arrays.
void ChannelData::NewScanData()
{
    delete FScanData;
    FScanData = new ScanData(this, TSystem::Fluorescence);
    FScanData->SetSize(static_cast<int>(Radii.size()));
}

// False means no database. A row that can't be found still returns true, after an attempt to store
// the object's present values as that row.
bool ChannelData::ReadDB(int cellTypeID, int channelNumber)
{
    if (!XLMTables)
        return false;
    TXLTable *table = XLMTables->Channels;
    if (XLMTables->OpenUnfiltered(table) && table->Locate(KeyFields, QVariantList{cellTypeID, channelNumber})) {
        Top = table->FieldByName(DBField::Channels::Top).AsFloat();
        Bottom = table->FieldByName(DBField::Channels::Bottom).AsFloat();
        ChannelID = table->FieldByName(DBField::Channels::ChannelID).AsInteger();
        SectorOffset = table->FieldByName(DBField::Channels::SectorOffset).AsFloat();
        SectorWidth = table->FieldByName(DBField::Channels::SectorWidth).AsFloat();
        FluorescenceDataAngle = table->FieldByName(DBField::Channels::FluorescenceDataAngle).AsFloat();
        AbsorbanceDataAngle = table->FieldByName(DBField::Channels::AbsorbanceDataAngle).AsFloat();
        TurbidityDataAngle = table->FieldByName(DBField::Channels::TurbidityDataAngle).AsFloat();
        table->Close();
    } else {
        // Closed before WriteDB, which opens the same table itself.
        table->Close();
        AddError(QStringLiteral("Could not find data for Cell: ") + QString::number(cellTypeID)
                 + QStringLiteral(", Channel: ") + QString::number(ChannelNumber) + QStringLiteral(". Create default."));
        WriteDB(cellTypeID, channelNumber);
    }
    ScanRange->Bottom = Bottom;
    ScanRange->Top = Top;
    return true;
}

namespace {
bool SetGeometry(TXLTable *table, const ChannelData &c)
{
    // The && chain skips the remaining fields after a refusal, and the caller then cancels the
    // row. The key fields and ChannelID are not set here.
    bool ok = table->FieldByName(DBField::Channels::Top).SetAsFloat(c.GetTop());
    ok = ok && table->FieldByName(DBField::Channels::Bottom).SetAsFloat(c.GetBottom());
    ok = ok && table->FieldByName(DBField::Channels::SectorOffset).SetAsFloat(c.GetSectorOffset());
    ok = ok && table->FieldByName(DBField::Channels::SectorWidth).SetAsFloat(c.GetSectorWidth());
    ok = ok && table->FieldByName(DBField::Channels::FluorescenceDataAngle).SetAsFloat(c.GetFluorescenceDataAngle());
    ok = ok && table->FieldByName(DBField::Channels::AbsorbanceDataAngle).SetAsFloat(c.GetAbsorbanceDataAngle());
    ok = ok && table->FieldByName(DBField::Channels::TurbidityDataAngle).SetAsFloat(c.GetTurbidityDataAngle());
    return ok;
}
}

bool ChannelData::WriteDB(int cellTypeID, int channelNumber)
{
    ChannelName = Utility::CellIndexToLetter(channelNumber);
    if (!XLMTables)
        return false;
    TXLTable *table = XLMTables->Channels;
    bool ok = XLMTables->OpenUnfiltered(table);
    if (ok) {
        bool found = false;
        // Edits the row with this key or adds one; found tells which. ChannelID is read back only
        // for an added row, and only once it is posted.
        ok = table->EditOrAppend(KeyFields, QVariantList{cellTypeID, channelNumber}, &found)
             && SetGeometry(table, *this) && table->Post();
        if (ok && !found)
            ChannelID = table->FieldByName(DBField::Channels::ChannelID).AsInteger();
        // Drops a half-filled row instead of leaving the edit pending.
        if (!ok)
            table->Cancel();
    }
    table->Close();
    return ok;
}

// Adds a row without looking for one with the same key, unlike WriteDB, and takes the number from
// ChannelNumber instead of an argument.
void ChannelData::AppendDB(int cellTypeID)
{
    if (!XLMTables)
        return;
    TXLTable *table = XLMTables->Channels;
    if (XLMTables->OpenUnfiltered(table)) {
        bool ok = table->Append() && SetGeometry(table, *this);
        ok = ok && table->FieldByName(DBField::Channels::CellTypeID).SetAsInteger(cellTypeID);
        ok = ok && table->FieldByName(DBField::Channels::ChannelNumber).SetAsInteger(ChannelNumber);
        if (!(ok && table->Post()))
            table->Cancel();
    }
    table->Close();
}

// --- Scan data file ---

// Numbers are written with "." whatever the locale: QString::number always
// uses the C form.
QString ChannelData::FormatRadius(double cm)
{
    return QString::number(cm, 'f', 4);
}

// Qt gives an exponent of at least two digits; the file's form has a sign and four. 1.5 becomes
// 1.50000E+0000. NaN and infinity have no E and are returned as they stand.
QString ChannelData::FormatSignal(double value)
{
    QString s = QString::number(value, 'E', 5);
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    if (e < 0)
        return s;
    const QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    QChar sign = QLatin1Char('+');
    if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
        sign = exponent.front();
        exponent.remove(0, 1);
    }
    return mantissa + QLatin1Char('E') + sign + exponent.rightJustified(4, QLatin1Char('0'));
}

QString ChannelData::FormatTemperature(double degrees)
{
    // Padding comes before the sign: 5 gives 05.0 and -3.2 gives -03.2. A value that rounds to
    // zero, such as -0.04, gets no minus.
    QString s = QString::number(std::fabs(degrees), 'f', 1).rightJustified(4, QLatin1Char('0'));
    if (degrees < 0.0 && s != QLatin1String("00.0"))
        s.prepend(QLatin1Char('-'));
    return s;
}

QString ChannelData::FormatSpeed(int rpm)
{
    // Widened first because the absolute value of the smallest int does not fit an int. 3000 gives
    // 03000.
    QString s = QString::number(std::abs(static_cast<long long>(rpm))).rightJustified(5, QLatin1Char('0'));
    if (rpm < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

namespace {
// Creates the file only when no file of that name exists, so a scan data file
// is never overwritten, even by a file made after the name was chosen.
bool SaveNewFile(const QString &name, const QStringList &lines, QString &error)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = file.errorString();
        return false;
    }
    // Lines end in CR LF on every platform, as the file is opened without text translation.
    // toLatin1 can't keep characters outside Latin-1.
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    // A partial file is removed rather than left under a scan file's name. SaveScanFile also
    // relies on this to tell a write failure from a taken name.
    if (!Utility::WriteWhole(file, bytes, error)) {
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}
}

bool ChannelData::WriteScanFile(int, const QString &header, const QString &cellNumberText,
                                const QString &temperatureText, const QString &speedText, const QString &elapsedText,
                                const QString &omega2tText, const QString &wavelengthText, const QString &pathPrefix)
{
    const int positioner = SystemNumber(QStringLiteral("FloPositioner"));
    if (PointCount == 0) {
        SizeBuffers(positioner);
        return true;
    }
    QStringList lines;
    lines << Utility::ScanFileDateText() + QStringLiteral(": ") + header;
    lines << QStringLiteral("F ") + cellNumberText + QLatin1Char(' ') + temperatureText + QLatin1Char(' ') + speedText
                 + QLatin1Char(' ') + elapsedText + QLatin1Char(' ') + omega2tText + QLatin1Char(' ') + wavelengthText
                 + QLatin1Char(' ') + QString::number(SampleCount);
    // Readers of these files take the rows in ascending radius: from the last
    // point to the first for a sweep from the outer radius inwards, and in
    // that order too whichever way the axis ran.
    std::vector<int> order;
    // Starting from the last point matters for equal radii: the stable sort then keeps the later
    // point first.
    for (int i = PointCount - 1; i >= 0; --i)
        order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return Radii[a] < Radii[b]; });
    for (int i : order)
        lines << QStringLiteral("   ") + FormatRadius(Radii[i]) + QStringLiteral("  ") + FormatSignal(Signals[i])
                     + QStringLiteral("   ") + FormatSignal(Noises[i]);
    const QString name = pathPrefix + QStringLiteral(".FI") + cellNumberText;
    if (FScanData)
        FScanData->SetFileName(name);
    // Each sweep starts empty: the rows of a file that can't be written now
    // are kept apart and never merged into the next sweep's file.
    SizeBuffers(positioner);
    if (SaveScanFile(name, lines).isEmpty()) {
        // Kept as finished text, because the arrays have been emptied by now.
        UnsavedFiles.append(TUnsavedFile{name, lines});
        return false;
    }
    return true;
}

QString ChannelData::SaveScanFile(const QString &name, const QStringList &lines)
{
    // A name taken between the choice and the creation moves on to the next.
    QString finalName;
    QString error;
    bool saved = false;
    for (int attempt = 0; attempt < 100 && !saved; ++attempt) {
        finalName = Utility::MakeUniqueFileName(name);
        saved = SaveNewFile(finalName, lines, error);
        // With no file of that name present, the name was not taken, so trying another one would
        // not help.
        if (!saved && !QFileInfo::exists(finalName))
            break;
    }
    if (!saved) {
        UnsavedReason = error;
        AddError(QStringLiteral("ChannelData::WriteScanFile, could not write ") + finalName + QStringLiteral(": ")
                 + error);
        return QString();
    }
    ScanFiles << finalName;
    return finalName;
}

// Tries every waiting file, even after one fails, and keeps those that fail for a later call. With
// a folder given, only the file name is kept: a/scan.FI3 goes to b/scan.FI3. True means nothing is
// waiting any more.
bool ChannelData::WriteUnsavedFiles(const QString &folder)
{
    for (auto it = UnsavedFiles.begin(); it != UnsavedFiles.end();) {
        const QString name = folder.isEmpty() ? it->Name : folder + QLatin1Char('/') + QFileInfo(it->Name).fileName();
        if (SaveScanFile(name, it->Lines).isEmpty())
            ++it;
        else
            it = UnsavedFiles.erase(it);
    }
    return UnsavedFiles.isEmpty();
}

QStringList ChannelData::GetUnsavedFiles() const
{
    QStringList names;
    for (const TUnsavedFile &f : UnsavedFiles)
        names << f.Name;
    return names;
}

// --- XML ---

void ChannelData::WriteXML(QStringList &lines) const
{
    // Appended to what lines already holds. ReadXML looks the elements up by these names, so a
    // renamed element has to change in both.
    lines << QStringLiteral("<Channel>");
    lines << Utility::XMLIntElement(QStringLiteral("ChannelID"), ChannelID);
    lines << Utility::XMLIntElement(QStringLiteral("ChannelNumber"), ChannelNumber);
    lines << Utility::XMLStringElement(QStringLiteral("ChannelName"), ChannelName);
    lines << UnitElement(QStringLiteral("Top"), QStringLiteral("cm"), Top);
    lines << UnitElement(QStringLiteral("Bottom"), QStringLiteral("cm"), Bottom);
    lines << UnitElement(QStringLiteral("SectorWidth"), QStringLiteral("Degrees"), SectorWidth);
    lines << UnitElement(QStringLiteral("SectorOffset"), QStringLiteral("Degrees"), SectorOffset);
    lines << UnitElement(QStringLiteral("FluorescenceDataAngle"), QStringLiteral("Degrees"), FluorescenceDataAngle);
    lines << UnitElement(QStringLiteral("AbsorbanceDataAngle"), QStringLiteral("Degrees"), AbsorbanceDataAngle);
    lines << UnitElement(QStringLiteral("TurbidityDataAngle"), QStringLiteral("Degrees"), TurbidityDataAngle);
    lines << QStringLiteral("</Channel>");
}

// Overwrites every field that WriteXML writes; the numbers are expected in cm and degrees, as they
// are written there.
void ChannelData::ReadXML(const QDomNode &node)
{
    ChannelID = Utility::GetXMLNodeInteger(node, QStringLiteral("ChannelID"));
    ChannelNumber = Utility::GetXMLNodeInteger(node, QStringLiteral("ChannelNumber"));
    ChannelName = Utility::GetXMLNodeString(node, QStringLiteral("ChannelName"));
    Top = Utility::GetXMLNodeDouble(node, QStringLiteral("Top"));
    Bottom = Utility::GetXMLNodeDouble(node, QStringLiteral("Bottom"));
    SectorOffset = Utility::GetXMLNodeDouble(node, QStringLiteral("SectorOffset"));
    SectorWidth = Utility::GetXMLNodeDouble(node, QStringLiteral("SectorWidth"));
    FluorescenceDataAngle = Utility::GetXMLNodeDouble(node, QStringLiteral("FluorescenceDataAngle"));
    AbsorbanceDataAngle = Utility::GetXMLNodeDouble(node, QStringLiteral("AbsorbanceDataAngle"));
    TurbidityDataAngle = Utility::GetXMLNodeDouble(node, QStringLiteral("TurbidityDataAngle"));
}
