#pragma once
#include <QObject>
#include <QString>
#include <cstdint>

class TXLTable;

// The radial increment (micrometres between data points of a scan) of one
// detector type: a default per method (table DefaultRadialIncrement) and one
// per experiment (table ExperimentalRadialIncrement), keyed by the id and the
// detector type. An increment below 1 um is refused: it would never move the
// positioner.
class RadialIncrements : public QObject
{
    Q_OBJECT
public:
    enum TDetector : int32_t { AbsorbanceDetector = 1, FluorescenceDetector = 2 };
    // The value a new method starts with, and the value held until one is
    // read or set.
    static constexpr int32_t DefaultIncrement = 20;
    static constexpr int32_t MinimumIncrement = 1;

    explicit RadialIncrements(QObject *owner = nullptr);
    ~RadialIncrements() override;

    void SetDetectorType(int32_t type) { DetectorType = type; }
    int32_t GetDetectorType() const { return DetectorType; }
    int32_t GetIncrement() const { return RadialIncrement; }
    // False, and nothing changes, for an increment below 1.
    bool SetIncrement(int32_t value);

    // Read: a missing row is appended from the current value; a stored
    // increment below 1 is ignored. True (failures are logged).
    bool ReadMethod(int32_t methodId);
    bool ReadExperiment(int32_t experimentNumber);
    // Write (update or append): false when the row could not be stored (logged).
    bool WriteMethod(int32_t methodId);
    bool WriteExperiment(int32_t experimentNumber);
    // Reads a stored increment without appending a missing row; false when
    // there is none (the value is then unchanged).
    bool Peek(bool method, int32_t key);

    // The dataset last used.
    TXLTable *Table() const { return FTable; }

private:
    enum TFind { Found, Missing, Failed };
    TFind Find(bool method, int32_t key);
    bool Read(bool method, int32_t key);
    bool Write(bool method, int32_t key);

    int32_t RadialIncrement = DefaultIncrement;
    int32_t DetectorType = FluorescenceDetector;
    TXLTable *FTable = nullptr;
};
