#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>

QT_BEGIN_NAMESPACE
class QChart;
class QTextDocument;
class QFileDevice;
class QDomDocument;
class QDomNode;
class QTreeWidget;
class QTreeWidgetItem;
QT_END_NAMESPACE

// Stateless service operations shared by every part of the program: the
// seconds clock, time texts, rounding, cell letters, file names, the program
// version, statistics and searches over samples, and XML text. Every
// operation is static.
class Utility : public QObject
{
    Q_OBJECT
public:
    explicit Utility(QObject *owner = nullptr);

    // --- Clock (all through TClock::Current()) ---
    // Whole seconds of the tick count; elapsed times are differences of it.
    static uint32_t GetSeconds();
    // Whether period seconds have passed on the seconds clock since the reading
    // since; a clock behind that reading has wrapped, and the period counts as passed.
    static bool PeriodPassed(double since, double period);
    static uint32_t TickCount();
    // Busy wait of ms milliseconds; 0 returns false at once.
    static bool Delay(uint32_t ms);

    // --- Date-time texts: the program makes every one here ---
    // Stamp stored in the database: "yyyy-MM-dd HH:mm:ss", sortable as text.
    static QString StampText();
    static QString StampText(const QDateTime &when);
    // First line of a scan data file: "M/d/yyyy h:mm:ss AP" in the C locale.
    static QString ScanFileDateText();
    static QString ScanFileDateText(const QDateTime &when);

    // The paragraphs of a document as lines; none for an empty document.
    static QStringList DocumentLines(const QTextDocument *document);

    // --- Durations (whole seconds) ---
    static QString SecondsToHMS(double seconds);       // "hh:mm:ss", hours not limited
    static QString SecondsToShortTime(double seconds); // "hh:mm", seconds dropped
    // Below 1: minus a duration (shown as hh:mm); 1 or more: a count.
    static QString StepValueText(int32_t value);
    // Readers of "h:mm" and "h:mm:ss" texts; blanks read as zeros. No value when
    // a part is not a whole number.
    static std::optional<int32_t> TimeStringToSeconds(const QString &text);
    static std::optional<int32_t> HoursMinutesToSeconds(const QString &text);
    static std::optional<int32_t> HMSToSeconds(const QString &text);

    // --- Numbers and names ---
    // Halves round up for x >= 0; negative values truncate toward zero.
    // Values beyond the 32-bit range give the nearest limit.
    static int32_t Round(double x);
    // x rounded to a multiple of 10^n (-37 <= n <= 37; otherwise x unchanged).
    static double RoundToPowerOfTen(int32_t n, double x);
    static QString CellIndexToLetter(int32_t index); // 0 -> "A"
    static int32_t CellLetterToIndex(const QString &text); // last letter; "" -> -1

    // --- Files ---
    // The path itself when free, else folder + k + "_" + name for the first free k.
    static QString MakeUniqueFileName(const QString &path);
    // Extension of the form ".FI?" (any case), as scan data files have.
    static bool IsFluorescenceFile(const QString &path);
    // Writes the bytes to an open file and makes sure they all reached it (a
    // nearly full disk takes part of a write and reports nothing). False with
    // the system's reason ("No space left on device") otherwise.
    static bool WriteWhole(QFileDevice &file, const QByteArray &bytes, QString &reason);

    // --- Program version (never empty) ---
    static QString GetProductVersion();

    // --- Charts ---
    // Keeps the left axis loosely around the data; writes it only when it moves.
    static void SetAxisMinMax(QChart *chart, double dataMax, double dataMin);
    static void ClearAllSeries(QChart *chart);

    // --- Statistics, smoothing and searches ---
    // Means of first..last inclusive; 0 for an empty, reversed or outside range.
    static double MeanOfRange(std::span<const double> values, int32_t first, int32_t last);
    // Of samples[k * stride]: one channel where it lies in an interleaved block.
    static int32_t MeanOfSamples(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t stride = 1);
    // Mean and population standard deviation of the first count values.
    static bool MeanAndStdDev(std::span<const double> values, int32_t count, double &mean, double &deviation);
    static bool MeanAndStdDevInt(std::span<const int32_t> values, int32_t count, double &mean, double &deviation);
    // In-place moving average with an odd window (even windows grow by one).
    static bool MovingAverage(std::span<double> values, int32_t window, int32_t count);
    // Smooths y(x) in place over the points 1..n (index 0 untouched). Needs
    // n >= 6 and distinct x where it divides; false leaves y unchanged.
    static bool SmoothCurve(std::span<const double> x, std::span<double> y, int32_t n);
    static bool FindPeak(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t &minIndex,
                         int32_t &maxIndex, bool smooth);
    static bool SmoothedExtremes(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t &minIndex,
                                 int32_t &maxIndex);
    static bool FindRisingEdge(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t &edgeIndex,
                               int32_t width);
    static bool FindFallingEdge(std::span<const uint16_t> samples, int32_t first, int32_t last, int32_t &edgeIndex,
                                int32_t width);
    // Peak (mode > 0 maximum, else minimum) of the smoothed values and its
    // width at half height; false with both outputs -1 when nothing qualifies.
    static bool PeakIndexAndWidth(std::span<const double> values, int32_t count, int32_t mode, int32_t &peakIndex,
                                  int32_t &width);
    // Smoothed seven-point derivative into derivative[0..count-1].
    static bool Derivative(std::span<const double> values, int32_t count, std::span<double> derivative);

    // --- XML text ---
    static QString XMLIntElement(const QString &name, int32_t value);
    static QString XMLStringElement(const QString &name, const QString &value);
    static QString XMLBoolElement(const QString &name, bool value);
    static QString XMLAttributeText(const QString &attributeName, const QString &value);
    // attributeText as made by XMLAttributeText (already escaped).
    static QString XMLElementWithAttributes(const QString &name, const QString &attributeText, const QString &value);
    // Escaping used by the writers; characters that XML cannot hold (control
    // characters other than tab, line feed and carriage return) are dropped.
    static QString XMLEscapeText(const QString &value);
    static QString XMLEscapeAttribute(const QString &value);

    static QString XMLHeader();
    static bool HasXMLHeader(const QStringList &lines);
    static bool HasSingleXMLHeader(const QStringList &lines);
    static void RemoveXMLHeaders(QStringList &lines);
    static void InsertXMLHeader(QStringList &lines);
    static void ReplaceXMLHeader(QStringList &lines);
    static void EnsureXMLHeader(QStringList &lines);

    // Readers of a child element (or an attribute) of a node; a missing node or
    // a failed conversion shows "XML error" and gives 0, 0.0 or "0".
    static int32_t GetXMLNodeInteger(const QDomNode &parent, const QString &name);
    static double GetXMLNodeDouble(const QDomNode &parent, const QString &name);
    static QString GetXMLNodeString(const QDomNode &parent, const QString &name);
    static QString GetXMLNodeAttribute(const QDomNode &node, const QString &attributeName);

    // Loads and parses a file; on failure shows "Cannot parse ..." (unless
    // told not to) and returns false, with the reason in *reason when asked
    // for. A file larger or more deeply nested than any of the program's XML
    // files is refused unparsed: the document reader's time grows steeply
    // with the nesting.
    static bool LoadXMLFile(QDomDocument &document, const QString &fileName, QString *reason = nullptr,
                            bool tell = true);
    static constexpr qint64 MaxXMLFileSize = 1024 * 1024;
    static constexpr int MaxXMLDepth = 64;
    // The program's XML folder, with its trailing "/".
    static QString XMLFolder();
    static void ShowXMLTree(QTreeWidget *tree, const QDomDocument &document);
    static void AddXMLNodeToTree(QTreeWidget *tree, const QDomNode &node, QTreeWidgetItem *parentItem);
};

