/*
 * Checks that a secret is stored as a salted form of four parts joined by $: scheme, iteration
 * count, salt and hash. Verify must accept the secret that made the form and refuse others. The
 * malformed forms are largely built by taking a good one apart and spoiling one part, so that a
 * refusal can be traced to that part.
 */
#include "core/PasswordHash.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(PasswordHash, MatchesOnlyItsOwnSecret)
{
    const QString stored = PasswordHash::Make(QString::fromUtf8("Grüße 42"), 1000);
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_TRUE(PasswordHash::IsHash(stored));
    EXPECT_TRUE(PasswordHash::Verify(QString::fromUtf8("Grüße 42"), stored));
    EXPECT_FALSE(PasswordHash::Verify(QString::fromUtf8("grüße 42"), stored));
    EXPECT_FALSE(PasswordHash::Verify("", stored));
    EXPECT_FALSE(stored.contains(QString::fromUtf8("Grüße")));
    // A new salt goes into each form, so a secret cannot be checked by making a second form and
    // comparing the two.
    EXPECT_NE(PasswordHash::Make("same", 1000), PasswordHash::Make("same", 1000));
}

TEST(PasswordHash, DefaultIterationsAreUsedWhenNoneAreGiven)
{
    const QString stored = PasswordHash::Make("x");
    EXPECT_TRUE(stored.startsWith(QString("pbkdf2-sha256$%1$").arg(PasswordHash::DefaultIterations)));
    EXPECT_TRUE(PasswordHash::Verify("x", stored));
}

TEST(PasswordHash, MalformedStoredFormsMatchNothing)
{
    const QString good = PasswordHash::Make("pw", 10);
    // Base64 has no $, so the split gives exactly these four parts.
    const QStringList parts = good.split('$'); // prefix name, iterations, salt, hash
    const QString salt = parts[2], hash = parts[3];
    const QStringList bad = {
        "",
        "pw",                                         // an old plain text
        PasswordHash::LockedMarker,
        "pbkdf2-sha256$0$" + salt + "$" + hash,       // no iterations
        "pbkdf2-sha256$-5$" + salt + "$" + hash,
        "pbkdf2-sha256$99999999999$" + salt + "$" + hash,
        "pbkdf2-sha256$10$$" + hash,                  // no salt
        "pbkdf2-sha256$10$" + salt + "$" + hash.left(8), // short hash
        "pbkdf2-sha256$10$" + salt + "$!!" + hash,    // not base64
        "pbkdf2-sha256$10$" + salt + "$" + hash + "$x",
        "pbkdf2-sha1$10$" + salt + "$" + hash,
    };
    for (const QString &stored : bad) {
        EXPECT_FALSE(PasswordHash::IsHash(stored)) << stored.toStdString();
        EXPECT_FALSE(PasswordHash::Verify("pw", stored)) << stored.toStdString();
    }
    // Starting like a hash is a weaker test than IsHash: the locked marker passes here, though the
    // loop above had it refused.
    EXPECT_TRUE(PasswordHash::HasHashPrefix(PasswordHash::LockedMarker));
    EXPECT_FALSE(PasswordHash::HasHashPrefix("pw"));
}
