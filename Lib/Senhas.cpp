// Stored forms of passwords: hashes, and the scramble of the older programs of the suite.
#include "Lib/Senhas.h"

#include "Lib/Db/Funcoes.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <openssl/evp.h>

namespace {

// HashPassword writes this name and IsPasswordHash and parseHash look for it, so changing it would
// make existing hashes read as scrambles.
const QString kHashScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Built on first use, so code that runs while other globals are being initialised still finds a
// constructed policy.
TPasswordPolicy& policy() {
    static TPasswordPolicy p;
    return p;
}

// 0-9 for the digits, 10-35 for the letters (either case), 0 for anything else.
int digitValue(QChar c) {
    const char16_t u = c.toUpper().unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'Z') return u - u'A' + 10;
    return 0;
}

QString scramblePass(const QString& text, const QString& key) {
    QString out(text.size(), QChar());
    for (int i = 0; i < text.size(); ++i) {
        const int input = text[i].unicode() & 0xFF;
        // The key is read from its second character on and wraps round: "123" supplies 2, 3, 1, 2.
        // It must not be empty, since its size is the divisor; ScramblePassword sees to that.
        const int value = digitValue(key[(i + 1) % key.size()]);
        // Equal values cancel to a zero character. With a key of decimal digits only low bytes 0
        // to 9 can do so.
        if (input == value) ShowError(QStringLiteral("Caractere zero encontrado na criptografia."));
        out[i] = QChar(input ^ value);
    }
    return out;
}

// Equal sizes are compared byte by byte to the end, whatever the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QByteArray digest(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// PBKDF2-HMAC-SHA256 (the crypto library's, several times faster than a loop of HMACs).
QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int bytes) {
    const QByteArray utf8 = password.toUtf8();
    QByteArray out(bytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), bytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        RaiseSorry(QStringLiteral("não foi possível calcular a senha."));
    return out;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Splits scheme, iterations, salt and hash; the base64 alphabet has no "$", so a valid form gives
// exactly four parts. On false, parsed may be partly filled and must not be used.
bool parseHash(const QString& stored, ParsedHash& parsed) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kHashScheme) return false;
    bool ok = false;
    parsed.iterations = parts[1].toInt(&ok);
    if (!ok || parsed.iterations < 1) return false;
    const auto decode = [](const QString& text, QByteArray& bytes) {
        auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
        bytes = *result;
        return bool(result) && !bytes.isEmpty();
    };
    return decode(parts[2], parsed.salt) && decode(parts[3], parsed.hash);
}

} // namespace

void SetPasswordPolicy(const TPasswordPolicy& p) {
    policy() = p;
}
const TPasswordPolicy& PasswordPolicy() {
    return policy();
}

// For "AB" and key "123" the first pass gives "CA", the reversal "AC" and the second pass "C@";
// the same steps turn "C@" back into "AB". Only the low byte of each character takes part.
QString ScramblePassword(const QString& text, const QString& key) {
    QString k = key;
    if (k.isEmpty()) k = policy().key;
    if (k.isEmpty()) k = DefaultPasswordKey;
    QString once = scramblePass(text, k);
    std::reverse(once.begin(), once.end());
    return scramblePass(once, k);
}

// The random salt makes two hashes of one password differ, so stored forms cannot be compared as
// text; use PasswordMatches. With 600000 iterations the result is 90 characters long.
QString HashPassword(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = derive(password, salt, iterations, kHashBytes);
    return kHashScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(hash.toBase64());
}

// Looks at the prefix only. A damaged hash still counts as a hash, so PasswordMatches rejects it
// instead of trying it as a scramble.
bool IsPasswordHash(const QString& stored) {
    return stored.startsWith(kHashScheme + QLatin1Char('$'));
}

bool PasswordMatches(const QString& typed, const QString& stored) {
    if (stored.isEmpty()) return false;
    if (IsPasswordHash(stored)) {
        ParsedHash parsed;
        if (!parseHash(stored, parsed)) return false;
        // Salt, iterations and length come from the stored form, not from the policy, so hashes
        // made under earlier settings still match.
        return sameBytes(derive(typed, parsed.salt, parsed.iterations, int(parsed.hash.size())),
                         parsed.hash);
    }
    // Digests of equal size, so that the comparison does not tell the length either.
    return sameBytes(digest(ScramblePassword(stored)), digest(typed));
}

QString StoredPassword(const QString& typed) {
    return policy().scrambled ? ScramblePassword(typed) : HashPassword(typed, policy().iterations);
}

// With a policy of 600000 iterations, a hash with 100000 or an unparsable one is outdated, while
// one with 700000 is left alone.
bool StoredPasswordOutdated(const QString& stored) {
    if (!IsPasswordHash(stored)) return !policy().scrambled;
    if (policy().scrambled) return true;
    ParsedHash parsed;
    return !parseHash(stored, parsed) || parsed.iterations < policy().iterations;
}
