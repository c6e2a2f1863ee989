/*
 * Fills a version record from constants built into the program, and does so for the running
 * program alone. Setting a file name clears the old record and reads the new one at once, so the
 * getters need no further call. Any other file leaves the fields zero or empty and sets the error
 * code.
 */
#include "core/VerInfo.h"

#include "Version.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
// What the platform reports for a file without a version resource.
constexpr uint32_t ResourceTypeNotFound = 1813;

// An empty name counts as the program itself. Canonical paths resolve symbolic links, so a link to
// the program matches too, while a file that does not exist has an empty canonical path and does
// not.
bool IsOwnProgram(const QString &fileName)
{
    if (fileName.isEmpty())
        return true;
    const QString own = QCoreApplication::applicationFilePath();
    if (own.isEmpty())
        return false;
    return QFileInfo(fileName).canonicalFilePath() == QFileInfo(own).canonicalFilePath();
}
}

VerInfo::VerInfo()
{
    Clear();
    SetFileName(QCoreApplication::applicationFilePath());
}

VerInfo::VerInfo(const QString &fileName)
{
    Clear();
    SetFileName(fileName);
}

void VerInfo::SetFileName(const QString &fileName)
{
    FFileName = fileName;
    ReadVersionBlock();
}

// FFileName is kept, so the object still tells which file it was set to.
void VerInfo::Clear()
{
    FixedInfo.fill(0);
    Language = 0;
    CodePage = 0;
    for (QString *text : {&FProductName, &FProductVersion, &FOriginalFilename, &FFileDescription, &FFileVersion,
                          &FCompanyName, &FLegalCopyright, &FLegalTrademarks, &FInternalName, &FPrivateBuild,
                          &FSpecialBuild, &FComments})
        text->clear();
    FLastError = 0;
}

void VerInfo::ReadVersionBlock()
{
    const QString fileName = FFileName;
    Clear();
    FFileName = fileName;
    if (!IsOwnProgram(fileName)) {
        FLastError = ResourceTypeNotFound;
        return;
    }
    // Two 16-bit numbers share each word, the first in the high half: 2 and 5 give 0x00020005.
    // GetFileVersionText splits them the same way.
    const uint32_t ms = (ZevVersion::Major << 16) | (ZevVersion::Minor & 0xFFFF);
    const uint32_t ls = (ZevVersion::Patch << 16) | (ZevVersion::Tweak & 0xFFFF);
    FixedInfo[Signature] = 0xFEEF04BD;
    FixedInfo[StrucVersion] = 0x00010000;
    FixedInfo[FileVersionMS] = ms;
    FixedInfo[FileVersionLS] = ls;
    FixedInfo[ProductVersionMS] = ms;
    FixedInfo[ProductVersionLS] = ls;
    // Fields not set here, such as FileFlags and FileOS, keep the 0 from Clear.
    FixedInfo[FileFlagsMask] = 0x3F;
    FixedInfo[FileType] = 1; // an application
    Language = 0x0409;
    CodePage = 1200;

    FProductName = QString::fromUtf8(ZevVersion::ProductName);
    FProductVersion = QString::fromUtf8(ZevVersion::Text);
    FOriginalFilename = QFileInfo(fileName).fileName();
    FFileDescription = QString::fromUtf8(ZevVersion::ProductName);
    FFileVersion = QString::fromUtf8(ZevVersion::Text);
    FCompanyName = QString::fromUtf8(ZevVersion::CompanyName);
    FLegalCopyright = QString::fromUtf8(ZevVersion::LegalCopyright);
    FInternalName = QString::fromUtf8(ZevVersion::InternalName);
    FComments = QString::fromUtf8(ZevVersion::Comments);
}

QString VerInfo::GetFileVersionText() const
{
    const uint32_t ms = FixedInfo[FileVersionMS];
    const uint32_t ls = FixedInfo[FileVersionLS];
    return QStringLiteral("%1.%2.%3.%4").arg(ms >> 16).arg(ms & 0xFFFF).arg(ls >> 16).arg(ls & 0xFFFF);
}
