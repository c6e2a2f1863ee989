#pragma once
#include <QString>

// Salted slow hashes of passwords and access codes, stored as
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>".
// The clear text is never kept, shown or logged.
namespace PasswordHash {

// The prefix of every stored hash.
inline constexpr const char *Prefix = "pbkdf2-sha256$";
// A stored value that no secret ever matches (an account or code not yet set).
inline constexpr const char *LockedMarker = "pbkdf2-sha256$0$$";
// Iterations used by Make when none are given.
inline constexpr int DefaultIterations = 100000;

// A new hash of the secret with a fresh random 16-byte salt.
QString Make(const QString &secret, int iterations = DefaultIterations);
// True when the secret matches the stored hash (compared in constant time).
// False for anything not of the stored form, for the locked marker, and for
// a hash whose iteration count is not positive.
bool Verify(const QString &secret, const QString &stored);
// True when the stored text is a usable hash of the stored form.
bool IsHash(const QString &stored);
// True when the text starts with the prefix of the stored form (a usable hash
// or the locked marker), as opposed to an old plain-text value.
bool HasHashPrefix(const QString &stored);

}
