#pragma once
#include <QObject>
#include <cstdint>

class TXLTable;

// The number of rotor revolutions over which every data point is averaged:
// a default per method (table DefaultAveraging) and a number per experiment
// (table ExperimentalAveraging). The object holds the last one read or set.
class TAveraging : public QObject
{
    Q_OBJECT
public:
    explicit TAveraging(QObject *owner = nullptr);
    ~TAveraging() override;

    int32_t NumberOfRevolutions = 5;

    // Read: a missing row is appended from the current value. True (failures
    // are logged). A stored number below 1 is read as 1.
    bool ReadDefaultDB(int32_t methodId);
    bool ReadDB(int32_t experimentNumber);
    // Write (update or append): false when the row could not be stored (logged).
    bool WriteDefaultDB(int32_t methodId);
    bool WriteDB(int32_t experimentNumber);
    // Reads a stored number without appending a missing row; false when
    // there is none (the value is then unchanged).
    bool Peek(bool method, int32_t key);

private:
    enum TFind { Found, Missing, Failed };
    TFind Find(TXLTable *table, const QString &keyField, int32_t key);
    bool Write(bool method, int32_t key);
};
