#pragma once
#include <QObject>

// One factor per detector type, in degrees per 1,000 rpm, by which a
// channel's angular window moves with rotor speed; kept in table SpeedFactors.
class TSpeedFactor : public QObject
{
    Q_OBJECT
public:
    explicit TSpeedFactor(QObject *owner = nullptr);
    ~TSpeedFactor() override;

    // 1 absorbance, 2 fluorescence, 5 and 7 reference; 0.0 for any other type.
    double GetSpeedFactor(int detectorType) const;
    bool ReadDB();
    // Stores one factor; the factors in memory change at the next ReadDB.
    void WriteDB(int detectorType, double factor);

    double FluorescenceFactor = 0.0;
    double AbsorbanceFactor = 0.0;
    double ReferenceFactor = 0.0;
};
