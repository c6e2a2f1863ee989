#pragma once
#include <QString>
#include <array>
#include <cstdint>

// The version information of a program file. On this platform the running
// program carries its version as constants compiled in from the build; other
// files have none.
class VerInfo
{
public:
    // Reads the running program's own file.
    VerInfo();
    explicit VerInfo(const QString &fileName);

    void SetFileName(const QString &fileName);
    void Clear();

    QString GetProductName() const { return FProductName; }
    QString GetProductVersion() const { return FProductVersion; }
    QString GetLegalCopyright() const { return FLegalCopyright; }
    QString GetCompanyName() const { return FCompanyName; }
    QString GetInternalName() const { return FInternalName; }
    QString GetComments() const { return FComments; }
    // The file version as four numbers joined by ".".
    QString GetFileVersionText() const;

    QString FileName() const { return FFileName; }
    uint32_t LastError() const { return FLastError; }

    // The fixed file information, in the order of the version record.
    enum FixedField {
        Signature, StrucVersion, FileVersionMS, FileVersionLS, ProductVersionMS, ProductVersionLS,
        FileFlagsMask, FileFlags, FileOS, FileType, FileSubtype, FileDateMS, FileDateLS, FixedCount
    };
    std::array<uint32_t, FixedCount> FixedInfo{};
    uint16_t Language = 0;
    uint16_t CodePage = 0;

private:
    void ReadVersionBlock();

    QString FFileName;
    QString FProductName, FProductVersion, FOriginalFilename, FFileDescription, FFileVersion, FCompanyName,
        FLegalCopyright, FLegalTrademarks, FInternalName, FPrivateBuild, FSpecialBuild, FComments;
    uint32_t FLastError = 0;
};
