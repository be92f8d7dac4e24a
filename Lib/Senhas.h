#pragma once

#include <QString>

// Passwords: the stored form kept in the Senha column of the users and in the Password of
// the current user, and the check of a typed password against it.
//
// The stored form is a salted PBKDF2-HMAC-SHA256 hash, written as
// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" so that the iteration count can
// grow later. For a database shared with the older programs of the suite, which read the
// reversible scramble, the policy can keep the scramble instead.

// The program's password key: the scramble key of the older programs of the suite.
inline const QString DefaultPasswordKey = QStringLiteral("40718293651");
// The iterations of a new hash.
constexpr int PasswordIterations = 600000;

struct TPasswordPolicy {
    // Store ScramblePassword(typed) instead of a hash (for programs that read that form).
    bool scrambled = false;
    // The program's password key (decimal digits); empty means DefaultPasswordKey.
    QString key;
    // The iterations of a new hash; a stored hash with fewer is rewritten at the next logon.
    int iterations = PasswordIterations;
};

// The policy of the process (set at start-up from the settings).
void SetPasswordPolicy(const TPasswordPolicy& policy);
const TPasswordPolicy& PasswordPolicy();

// The reversible scramble of the suite: a pass of exclusive-or with the key's digit values,
// the characters reversed, and a second pass; it is its own inverse. An empty key means the
// policy's key.
QString ScramblePassword(const QString& text, const QString& key = QString());

// A new hash of the password, with a random salt.
QString HashPassword(const QString& password, int iterations);
// Whether a stored form is a hash (otherwise it is the scramble of the older programs).
bool IsPasswordHash(const QString& stored);

// Whether the typed password is the one of the stored form: a hash is derived again, a
// scramble is undone. Case-sensitive, in time that does not depend on where they differ.
// An empty stored form matches nothing.
bool PasswordMatches(const QString& typed, const QString& stored);
// The stored form of a new password under the policy.
QString StoredPassword(const QString& typed);
// Whether a stored form that matched should be written again in the policy's form: a
// scramble while hashes are kept, a hash with fewer iterations than the policy's, or a hash
// while the scramble is kept.
bool StoredPasswordOutdated(const QString& stored);
