/*
 * Turns a secret into one self-describing text and checks secrets against such texts. Make draws a
 * salt, derives the key and joins iterations, salt and key with "$". Verify takes the text apart
 * with Split and derives again with the stored salt and count, so hashes made with another
 * iteration count still match. IsHash runs the same parser without deriving anything.
 */
#include "core/PasswordHash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordHash {

namespace {

constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
// Keeps a hand-edited iteration count from stalling the program.
constexpr int MaxIterations = 10000000;

QByteArray Derive(const QString &secret, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, secret.toUtf8(), salt, iterations,
                                              KeyBytes);
}

struct Parts {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Fills parts only partly when it fails, so callers use them only after true.
bool Split(const QString &stored, Parts &parts)
{
    if (!stored.startsWith(QLatin1String(Prefix)))
        return false;
    const QStringList fields = stored.mid(int(qstrlen(Prefix))).split(QLatin1Char('$'));
    // The Base64 alphabet has no "$", so a well-formed text gives exactly three fields. The locked
    // marker gives "0" and two empty ones, and is refused below for its zero count.
    if (fields.size() != 3)
        return false;
    bool ok = false;
    parts.iterations = fields[0].toInt(&ok);
    if (!ok || parts.iterations <= 0 || parts.iterations > MaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(fields[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(fields[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != KeyBytes)
        return false;
    parts.salt = salt.decoded;
    parts.hash = hash.decoded;
    return true;
}

bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all bytes instead of stopping at the first mismatch, so the
    // time taken does not tell where the two differ.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}

QString Make(const QString &secret, int iterations)
{
    // A zero or negative count would make a hash that Split refuses.
    if (iterations <= 0)
        iterations = DefaultIterations;
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = Derive(secret, salt, iterations);
    return QLatin1String(Prefix) + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool Verify(const QString &secret, const QString &stored)
{
    Parts parts;
    if (!Split(stored, parts))
        return false;
    return SameBytes(Derive(secret, parts.salt, parts.iterations), parts.hash);
}

bool IsHash(const QString &stored)
{
    Parts parts;
    return Split(stored, parts);
}

bool HasHashPrefix(const QString &stored)
{
    return stored.startsWith(QLatin1String(Prefix));
}

}
