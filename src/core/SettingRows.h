#pragma once
#include <QList>
#include <QString>

// Every key of Config.ini is one row: its name, its section, its kind, its
// default as stored and its range. The settings store (TRegFrm) and the board
// layer's settings read and write their keys through these rows only, so a key
// has one name, one default and one range, and the first start writes each.
enum class TSettingKind {
    Text,    // any text
    Port,    // a text holding a TCP port number within the range
    Flag,    // "true" or "false"
    Number,  // a floating number within the range
    Integer, // a whole number within the range
    Date,    // days since 30 December 1899 within the range; by default the current date and time
    Folder,  // a text that the first start creates empty and its getter never writes
    Hash,    // a salted hash, absent until it is set
    Table,   // a list of entries (Name/size, Name/1/...): its size is within the range and
             // its owner writes the default entries
};

enum class TSettingSection {
    Config, // the program's group
    Comedi, // the board layer's
};

class TSettingRow
{
public:
    TSettingRow(const char *name, TSettingSection section, TSettingKind kind, const char *def = "", double min = 0,
                double max = 0);
    TSettingRow(const TSettingRow &) = delete;
    TSettingRow &operator=(const TSettingRow &) = delete;

    const char *const Name;
    const TSettingSection Section;
    const TSettingKind Kind;
    const char *const Default;
    const double Min;
    const double Max;

    // The key inside the file: the section's group and the name.
    QString Key() const;
    // How the error log names the key.
    QString Where() const;
    bool HasRange() const;
    bool InRange(double value) const;
    // The range as the error log tells it ("-15 to 15").
    QString RangeText() const;
    // Whether the first start writes the key (every kind but the hash).
    bool WrittenAtStart() const { return Kind != TSettingKind::Hash; }

    // Every row, in the order of their names.
    static QList<const TSettingRow *> All();
};

// The rows. A new setting is one row here and its use through TRegFrm's typed
// access (ReadNumber(Setting::Name), ...).
namespace Setting {
using K = TSettingKind;
using S = TSettingSection;

inline const TSettingRow DefaultDataPath{"DefaultDataPath", S::Config, K::Folder};
inline const TSettingRow ServerSocketAddress{"ServerSocketAddress", S::Config, K::Text, "127.0.0.1"};
inline const TSettingRow ServerSocketPort{"ServerSocketPort", S::Config, K::Port, "10000", 1, 65535};
// Seconds a logged-in remote connection may send nothing and still keep its
// place from a new login when every place is taken.
inline const TSettingRow ServerIdleLimit{"ServerIdleLimit", S::Config, K::Number, "30", 5, 3600};
inline const TSettingRow ClientSocketAddress{"ClientSocketAddress", S::Config, K::Text, "127.0.0.1"};
inline const TSettingRow ClientSocketPort{"ClientSocketPort", S::Config, K::Port, "10001", 1, 65535};
inline const TSettingRow IsOldAbsorbance{"IsOldAbsorbance", S::Config, K::Flag, "false"};
inline const TSettingRow IsXLAOnly{"IsXLAOnly", S::Config, K::Flag, "false"};
inline const TSettingRow UseTTLRtp{"UseTTLRtp", S::Config, K::Flag, "false"};
inline const TSettingRow UsePlusEdgeRtp{"UsePlusEdgeRtp", S::Config, K::Flag, "false"};
// Degrees, as the simulation options take it. 7 puts the drawn sector on the
// data window with the Hall sensor's pulse, found at its middle 7 degrees in
// (3 with a TTL pulse): at 0 a fresh machine's simulated cells read nothing.
inline const TSettingRow SimDataOffset{"SimDataOffset", S::Config, K::Number, "7", -15, 15};
inline const TSettingRow UseFullSimulation{"UseFullSimulation", S::Config, K::Flag, "true"};
// A/D counts of the strip's mean level (a level above every reading refuses every strip).
inline const TSettingRow CalStripThreshold{"CalStripThreshold", S::Config, K::Number, "500", 0, 65535};
// The fraction of the photomultiplier's full control voltage.
inline const TSettingRow FloMagnetAngleVoltage{"FloMagnetAngleVoltage", S::Config, K::Number, "0.3", 0, 1};
// Degrees.
inline const TSettingRow CalStripWidthMax{"CalStripWidthMax", S::Config, K::Number, "7", 0, 360};
inline const TSettingRow CalStripWidthMin{"CalStripWidthMin", S::Config, K::Number, "1", 0, 360};
// A few thousand years either side of 1900.
inline const TSettingRow LastServiceTime{"LastServiceTime", S::Config, K::Date, "", -3.0e6, 3.0e6};
inline const TSettingRow LastFloServiceTime{"LastFloServiceTime", S::Config, K::Date, "", -3.0e6, 3.0e6};
inline const TSettingRow LastAbsServiceTime{"LastAbsServiceTime", S::Config, K::Date, "", -3.0e6, 3.0e6};
// Days, and the light sources' hours, as the service window takes them.
inline const TSettingRow ServiceInterval{"ServiceInterval", S::Config, K::Number, "365", 1, 1000};
inline const TSettingRow FloServiceInterval{"FloServiceInterval", S::Config, K::Number, "1000", 10, 10000};
inline const TSettingRow AbsServiceInterval{"AbsServiceInterval", S::Config, K::Number, "1000", 10, 10000};
// Who services the instrument and how to reach them; empty until configured.
inline const TSettingRow ServiceContact{"ServiceContact", S::Config, K::Text, ""};
// Milliseconds around each serial write.
inline const TSettingRow PreWriteTime{"PreWriteTime", S::Config, K::Number, "0", 0, 1000};
inline const TSettingRow PreWriteSleep{"PreWriteSleep", S::Config, K::Flag, "false"};
inline const TSettingRow PostWriteTime{"PostWriteTime", S::Config, K::Number, "0", 0, 1000};
inline const TSettingRow PostWriteSleep{"PostWriteSleep", S::Config, K::Flag, "false"};
inline const TSettingRow ServiceAccessHash{"ServiceAccessHash", S::Config, K::Hash};
inline const TSettingRow AlignAccessHash{"AlignAccessHash", S::Config, K::Hash};

// The board layer: the device files (empty: /dev/comedi0 ... 15), the table of
// board names, and where the auxiliary output lines are.
inline const TSettingRow DeviceFiles{"DeviceFiles", S::Comedi, K::Text, ""};
inline const TSettingRow BoardTypes{"BoardTypes", S::Comedi, K::Table, "", 0, 256};
inline const TSettingRow AuxBoard{"AuxBoard", S::Comedi, K::Integer, "2", 0, 15};
inline const TSettingRow AuxSubdevice{"AuxSubdevice", S::Comedi, K::Integer, "0", 0, 31};
inline const TSettingRow AuxFirstLine{"AuxFirstLine", S::Comedi, K::Integer, "0", 0, 255};
} // namespace Setting
