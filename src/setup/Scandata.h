#pragma once
#include "core/SystemNumbers.h"

#include <QObject>
#include <QString>
#include <vector>

// The points of one channel's current radial scan, as the data graphs show
// them, with the name of the file they were last written to.
class ScanData : public QObject
{
    Q_OBJECT
public:
    explicit ScanData(QObject *owner = nullptr, int opticalSystem = TSystem::Fluorescence);
    ~ScanData() override;

    // Room for n points, none held.
    void SetSize(int n);
    // Stores the point at the point count, making room when it is full.
    void AddPoint(double radius, double signal, double noise);

    int GetOpticalSystem() const { return OpticalSystem; }
    int GetPointCount() const { return PointCount; }
    int GetCapacity() const { return static_cast<int>(Radii.size()); }
    double GetRadius(int i) const { return Radii.at(i); }
    double GetSignal(int i) const { return Signals.at(i); }
    double GetNoise(int i) const { return Noises.at(i); }
    QString GetFileName() const { return FileName; }
    void SetFileName(const QString &name) { FileName = name; }

private:
    int OpticalSystem = TSystem::Fluorescence;
    int PointCount = 0;
    QString FileName;
    std::vector<double> Radii;
    std::vector<double> Signals;
    std::vector<double> Noises;
};
