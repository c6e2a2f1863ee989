#pragma once
#include <QObject>
#include <QString>

// One set of drive values in the text forms in which they travel on the drive
// link. Every text field has a fixed width (terminator included, as on the
// wire), so a setter never stores more than width - 1 characters.
class XLData : public QObject
{
    Q_OBJECT
public:
    explicit XLData(QObject *parent = nullptr);

    // Widths of the text fields, terminator included.
    static constexpr int AnAccelerationWidth = 4;
    static constexpr int AccelerationWidth = 5;
    static constexpr int SpeedWidth = 6;
    static constexpr int RunTimeWidth = 6;
    static constexpr int TemperatureWidth = 5;
    static constexpr int VacuumWidth = 5;
    static constexpr int Omega2TWidth = 12;

    void SetSpeed(const QString &rpm);
    // The speed the drive runs for a request: it takes speeds in steps of
    // 100 rpm, the nearest one (halves up).
    static int DriveSpeed(int rpm) { return (rpm + 50) / 100 * 100; }
    void SetRunTime(const QString &text);
    void SetTemperature(const QString &tenths);
    void SetTemperature(double degrees);
    void SetTemperatureText(const QString &degrees);
    void SetTemperatureTenths(int tenths);
    void SetOmega2T(const QString &text);
    // Stores a value in rad^2/s as the drive's status reply carries it: five
    // digits, three of the mantissa and two of the exponent, the form that
    // FormatOmega2T reads (values below 1 as 00000).
    void SetOmega2TValue(double value);
    void SetVacuum(const QString &text);
    void SetAnAcceleration(const QString &text);
    void SetAnDeceleration(const QString &text);
    void SetAcceleration(const QString &text);
    void SetDeceleration(const QString &text);
    void ResetAccelerations();
    void SetStatusLetter(QChar letter);
    void SetActualReceived(bool received) { ActualReceived = received; }
    void SetDesiredReceived(bool received) { DesiredReceived = received; }

    QString GetSpeed() const { return Speed; }
    QString GetRunTime() const { return RunTime; }
    QString GetTemperature() const { return Temperature; }
    QString GetOmega2T() const { return w2t; }
    QString GetVacuum() const { return Vacuum; }
    QString GetAnAcceleration() const { return anAcceleration; }
    QString GetAnDeceleration() const { return anDeceleration; }
    QString GetAcceleration() const { return Acceleration; }
    QString GetDeceleration() const { return Deceleration; }
    int GetStatus() const { return Status; }
    int GetStatusCode() const { return StatusCode; }
    bool GetActualReceived() const { return ActualReceived; }
    bool GetDesiredReceived() const { return DesiredReceived; }

    int GetSpeedValue() const;
    int GetTemperatureValue() const;
    int GetRunTimeValue() const;
    QString FormatTemperature() const;
    QString FormatOmega2T() const;
    QString FormatRunTime() const;

    // The decimal value of a whole text, 0 when it is not a number.
    static int TextToInt(const QString &text);
    // A number as "0.0000E-00": four decimals, a sign only for a negative
    // exponent, at least two exponent digits.
    static QString FormatExponent(double value);

    bool SendPending = true;

private:
    QString anAcceleration;
    QString anDeceleration;
    QString Acceleration;
    QString Deceleration;
    QString Speed;
    QString RunTime;
    QString Temperature;
    QString Vacuum;
    QString w2t;
    int Status = 0;
    int StatusCode = 0;
    bool ActualReceived = false;
    bool DesiredReceived = false;
};
