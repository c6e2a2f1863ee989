#pragma once
#include <QObject>
#include <array>

// The offset angle at which each detector type looks at the rotor, from
// table DetectorOffsets; every angle taken from the timing pulses is
// corrected by the offset of its type.
class TDetectorAngles : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxEntries = 30;

    // Loads the offsets.
    explicit TDetectorAngles(QObject *owner = nullptr);

    // (Re)loads the entries from the rows, in table order, at most 30.
    bool ReadDB();
    // Writes each entry's offset into the row of its detector type.
    bool WriteDB();
    // The offset of the first entry of that type; 0.0 when none has it.
    double GetOffset(int detectorType) const;
    // Sets the offset of the first entry of that type; nothing when none has it.
    void SetOffset(int detectorType, double degrees);

private:
    int Find(int detectorType) const;

    std::array<double, MaxEntries> Offsets{};
    std::array<int, MaxEntries> Types{};
};
