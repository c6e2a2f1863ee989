#pragma once
#include <QObject>
#include <QString>
#include <functional>

class TRegFrm;

// The machine's options: the one row of table Options (installed optical
// systems, board numbers and A/D channels, rotor-timing discriminators,
// automatic-gain limits, login requirement, testing mode), four flags kept
// in the settings store, and what the board scan finds at start-up.
// Every hardware operation first tests Testing: in testing mode no device is
// written and the signal simulator supplies the readings.
class TOptions : public QObject
{
    Q_OBJECT
public:
    // Sets the defaults, then loads. The flags are read from the settings
    // store handed (the program's, by its services), or from the file.
    explicit TOptions(QObject *owner = nullptr, TRegFrm *settings = nullptr);
    ~TOptions() override;

    // The four settings flags and the Options row into the members.
    void Load();
    // The members back into the Options row (the settings flags, HasADBoard,
    // HasCTRBoard and PresentSystemCount are not stored). A missing row is added.
    bool Save();
    // Load, then (not in testing mode) detect the optical systems that are
    // present from the board's digital inputs, and Save.
    void Setup();

    // Whether "Login required" may be switched on: only while an
    // administrator account has a password, so that nobody is locked out.
    static bool AdministratorHasPassword();
    // Why "login required" can't be switched on now (no administrator could
    // log in: everybody would be locked out); empty when it can.
    static QString LoginRequiredRefusal();

    // Reads one digital input bit (board, port, bit) for Setup; set by the
    // owner of the data-acquisition board. Unset, no bit can be read.
    std::function<int(int board, int port, int bit)> ReadInputBit;

    bool Testing = false;
    bool IsOldAbsorbance = false;
    bool IsXLAOnly = false;
    bool HasADBoard = false;
    bool HasCTRBoard = false;
    bool UseTTLRtp = false;
    bool UsePlusEdgeRtp = false;
    bool LoginRequired = false;
    int LastSetup = 0;
    int LastMethod = 0;
    QString MachineSerialNumber;
    bool HasAbsorbance = false;
    bool HasFluorescence = false;
    bool HasTurbidity = false;
    bool HasInterference = false;
    bool HasSchlieren = false;
    int PresentSystemCount = 0;
    bool IsMaxModel = false;
    int ADBoard = 0;
    int CTRBoard = 1;
    int LowChan = 0;
    int HighChan = 3;
    int RTPChan = 0;
    int FloChan = 1;
    int AbsChan = 2;
    int RefChan = 3;
    int LastArchive = 0;
    int PointsInTransform = 32;
    int RtpDiscriminator = 1000;
    int XformDiscriminator = 3000;
    int AGCS2N = 20;
    int AGCSignal = 100;
    double DwellOffset = 0.0;

private:
    void CountPresentSystems();
    TRegFrm *FSettings = nullptr;
    // The row's dwell offset, kept while testing mode shows 0.0, so that a
    // Save in testing mode does not wipe the configured offset.
    double FStoredDwellOffset = 0.0;
};

extern TOptions *Options;

// Whether the program runs on its signal simulator: in testing mode, or while
// there are no options yet, no device is written.
bool TestingMode();
