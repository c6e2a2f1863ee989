#pragma once
#include "core/SettingsFile.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

// The settings of this installation (as opposed to the machine database),
// stored in Config.ini in the machine folder. Each value is a row of
// core/SettingRows.h, read and written through the typed access of
// TSettingsFile: Read(row) and Write(row, value), or ReadNumber(row),
// WriteNumber(row, value) and the like (a missing value written back at its
// default, a value outside its range logged with the default used, a write
// outside it refused). A new setting needs only its row.
//
// The store reads the file once, when it is made, and holds the values: a
// write goes to the file at once and then to memory, and changed(row) tells
// whoever follows the value. A Config.ini that cannot be read whole (binary
// bytes, a folder, a file that does not open) is moved aside as
// Config.ini.damaged-yyyyMMdd-HHmmss and logged once; what could be read of
// it is used, the defaults for the rest.
//
// The program's store is made by the services (the run context's Settings),
// which hand it to each of theirs that reads a setting; a reader made
// without it (a window tried on its own) reads a store of the file read now
// (TSettingsAccess).
class TRegFrm : public QObject, public TSettingsFile
{
    Q_OBJECT
public:
    explicit TRegFrm(QObject *parent = nullptr);
    ~TRegFrm() override;

    // The settings file and the group that holds the values.
    static QString FileName();
    static QString Group();

    QString ReadRaw(const TSettingRow &row, bool *exists = nullptr) override;

    // Writes every missing row of the program's section at its default (the
    // first start), all in one write; DefaultDataPath is created empty, so
    // that SetDefaultDataPath can later store a folder.
    void WriteMissingDefaults();

    // Stores the path when the value exists, and moves every user whose
    // LastDataPath is the old path to the new one. False (and logged) when
    // the users could not be updated.
    bool SetDefaultDataPath(const QString &path);

    // Access codes of the service menu and of the mirror alignment. Only a
    // salted hash is stored; the menus stay locked while no code is set.
    // The service code ignores letter case, the alignment code does not.
    // An empty code removes the stored hash (locks again).
    bool SetServiceAccessCode(const QString &code);
    bool HasServiceAccessCode();
    bool CheckServiceAccessCode(const QString &typed);
    bool SetAlignAccessCode(const QString &code);
    bool HasAlignAccessCode();
    bool CheckAlignAccessCode(const QString &typed);

Q_SIGNALS:
    // A value was written that differs from the one held before.
    void changed(const TSettingRow &row);

protected:
    bool Put(const TSettingRow &row, const QString *text, bool isDefault) override;

private:
    void Load();
    // Moves a file that could not be read aside and says so once.
    void SetAside(const QString &why);
    bool SetAccessCode(const TSettingRow &row, const QString &code);
    bool HasAccessCode(const TSettingRow &row);
    bool CheckAccessCode(const TSettingRow &row, const QString &typed);

    QHash<QString, QString> FValues; // by stored key
    // False after a damaged file that could not be moved aside: the values
    // are held, and nothing is written over it.
    bool FWritable = true;
};

// The store a reader was handed, or where it was handed none a store of the
// file read now, held while this lives: TSettingsAccess(store)->ReadNumber(Setting::Name).
class TSettingsAccess
{
public:
    explicit TSettingsAccess(TRegFrm *store) : FStore(store)
    {
        if (!FStore) {
            FOwn = std::make_unique<TRegFrm>();
            FStore = FOwn.get();
        }
    }
    TRegFrm *operator->() const { return FStore; }
    TRegFrm &operator*() const { return *FStore; }

private:
    std::unique_ptr<TRegFrm> FOwn;
    TRegFrm *FStore;
};
