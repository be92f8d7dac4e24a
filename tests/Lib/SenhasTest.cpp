/*
 * Checks how passwords are turned into their stored form and compared again, in two forms: a
 * salted PBKDF2 hash and an older reversible scramble. The policy set through SetPasswordPolicy
 * chooses the form StoredPassword writes, the scramble key used when a call names none, and the
 * iteration count below which a hash counts as outdated. PasswordMatches takes both forms,
 * whatever the policy says. Policy and box handler are process-wide, so the fixture sets a known
 * policy before each test and puts both back afterwards.
 */
#include "Lib/Senhas.h"
#include "platform/UserInterface.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Enough to tell iteration counts apart while each derivation stays quick; the literal 1000 in the
// expected strings below must change together with it.
constexpr int kFewIterations = 1000;

class SenhasTest : public ::testing::Test {
protected:
    // False selects the hash as the stored form, and the null key leaves the scramble on
    // DefaultPasswordKey.
    void SetUp() override { SetPasswordPolicy(TPasswordPolicy{false, QString(), kFewIterations}); }
    void TearDown() override {
        SetPasswordPolicy(TPasswordPolicy());
        // A handler installed by a test captures that test's local variables by reference, so it
        // must not outlive the test.
        UserInterface::SetBoxHandler({});
    }
};

} // namespace

// Reference values of PBKDF2-HMAC-SHA256 computed by another implementation (Python's
// hashlib), so that a wrong derivation or encoding cannot pass for a right one.
TEST_F(SenhasTest, HashesDeriveLikeAnyOtherPbkdf2Implementation) {
    // Four fields separated by '$': the scheme, the iteration count, then salt and derived key,
    // both in Base64.
    const QString ascii =
        QStringLiteral("pbkdf2-sha256$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o=");
    EXPECT_TRUE(PasswordMatches(QStringLiteral("password"), ascii));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("Password"), ascii));
    // The password is hashed as UTF-8.
    const QString salt = QString::fromLatin1(QByteArray("NaCl-salt").toBase64());
    const QString accented = QStringLiteral("pbkdf2-sha256$3$") + salt +
                             QStringLiteral("$zYC0oAR6OhkeKhniDE1FmEMxdkbKXHE3vSBypJvFGI0=");
    EXPECT_TRUE(PasswordMatches(QStringLiteral("çã"), accented));
}

TEST_F(SenhasTest, NewHashesAreSaltedAndMatchOnlyTheExactPassword) {
    // The same text is hashed twice on purpose: only the salt can make the two results differ.
    const QString a = HashPassword(QStringLiteral("Segredo 1"), kFewIterations);
    const QString b = HashPassword(QStringLiteral("Segredo 1"), kFewIterations);
    EXPECT_NE(a, b); // a fresh salt each time
    const QStringList parts = a.split(QLatin1Char('$'));
    // Stops here on a wrong count, since the lines below index all four parts.
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1], QString::number(kFewIterations));
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    // 32 bytes is the full output of SHA-256; the salt above has 16.
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_FALSE(a.contains(QStringLiteral("Segredo")));
    EXPECT_TRUE(IsPasswordHash(a));

    EXPECT_TRUE(PasswordMatches(QStringLiteral("Segredo 1"), a));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Segredo 1"), b));
    // Case, a missing end, blanks at either side and a single changed character must all count, so
    // nothing may be trimmed or folded before the comparison.
    for (const char* wrong :
         {"segredo 1", "SEGREDO 1", "Segredo", "Segredo 1 ", " Segredo 1", "", "Segredo 2"})
        EXPECT_FALSE(PasswordMatches(QString::fromUtf8(wrong), a)) << wrong;
}

TEST_F(SenhasTest, MalformedOrEmptyStoredFormsMatchNothing) {
    const QString good = HashPassword(QStringLiteral("abcd"), kFewIterations);
    // Salt and key of a valid hash are reused below, so each broken form fails for its one defect:
    // a zero or non-numeric count, no salt, an undecodable key or a fifth field.
    const QStringList parts = good.split(QLatin1Char('$'));
    const QStringList broken = {
        QString(),
        QStringLiteral("pbkdf2-sha256$"),
        QStringLiteral("pbkdf2-sha256$0$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$x$") + parts[2] + QLatin1Char('$') + parts[3],
        QStringLiteral("pbkdf2-sha256$1000$$") + parts[3],
        QStringLiteral("pbkdf2-sha256$1000$") + parts[2] + QStringLiteral("$!!!"),
        good + QStringLiteral("$extra"),
    };
    for (const QString& stored : broken)
        EXPECT_FALSE(PasswordMatches(QStringLiteral("abcd"), stored)) << qPrintable(stored);
    // An empty password stored in the older form (the scramble of nothing) opens nothing.
    EXPECT_FALSE(PasswordMatches(QString(), ScramblePassword(QString())));
}

TEST_F(SenhasTest, ScrambleIsTheSuitesFormAndItsOwnInverse) {
    // Key digits from position (i + 1) modulo the key's length; letters count 10 to 35.
    EXPECT_EQ(ScramblePassword(QStringLiteral("AB"), QStringLiteral("12345678901")),
              QStringLiteral("C@"));
    // Here 0 xor 10 is 10 for both letters: 'y' (121) gives 's' (115) and 'x' (120) gives 'r'
    // (114). The next line shows that the case of a key letter does not matter.
    EXPECT_EQ(ScramblePassword(QStringLiteral("xy"), QStringLiteral("0a")), QStringLiteral("sr"));
    EXPECT_EQ(ScramblePassword(QStringLiteral("xy"), QStringLiteral("0A")), QStringLiteral("sr"));
    // Characters other than digits and letters in the key count 0: only the reversal is left.
    EXPECT_EQ(ScramblePassword(QStringLiteral("xy"), QStringLiteral("--")), QStringLiteral("yx"));

    // Lengths 0 and 1, mixed characters and letters outside ASCII all have to come back unchanged,
    // with the policy's key and with an explicit one.
    for (const char* text : {"", "a", "SENHA", "s3nh@ Longa!", "ÁÉÍõç"}) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(ScramblePassword(ScramblePassword(t)), t) << text;
        EXPECT_EQ(
            ScramblePassword(ScramblePassword(t, QStringLiteral("98765")), QStringLiteral("98765")),
            t);
    }
}

TEST_F(SenhasTest, ScrambleUsesThePolicyKeyAndReportsAZeroCharacter) {
    const QString t = QStringLiteral("SENHA");
    EXPECT_EQ(ScramblePassword(t), ScramblePassword(t, DefaultPasswordKey));
    SetPasswordPolicy(TPasswordPolicy{false, QStringLiteral("12345678901"), kFewIterations});
    EXPECT_EQ(ScramblePassword(t), ScramblePassword(t, QStringLiteral("12345678901")));
    EXPECT_NE(ScramblePassword(t), ScramblePassword(t, DefaultPasswordKey));

    QStringList boxes;
    UserInterface::SetBoxHandler([&](const UserInterface::Box& box) {
        boxes << box.text;
        return box.defaultAnswer;
    });
    // Character 2 meets the key digit 2: the first pass gives character 0.
    const QString result = ScramblePassword(QString(QChar(2)), QStringLiteral("12"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Caractere zero encontrado na criptografia.")});
    EXPECT_EQ(result, QString(QChar(2)));
}

TEST_F(SenhasTest, ScrambledFormsMatchTheExactTypedPassword) {
    const QString stored = ScramblePassword(QStringLiteral("Senha9"));
    EXPECT_FALSE(IsPasswordHash(stored));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Senha9"), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("SENHA9"), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("Senha"), stored));
}

TEST_F(SenhasTest, ThePolicyDecidesTheStoredFormAndWhatIsRewritten) {
    const QString scrambled = ScramblePassword(QStringLiteral("abcd"));
    // 500 iterations against the policy's 1000: still a valid hash, but due to be rewritten.
    const QString weak = HashPassword(QStringLiteral("abcd"), kFewIterations / 2);
    const QString current = HashPassword(QStringLiteral("abcd"), kFewIterations);

    // A fresh salt makes the text unpredictable, so only its prefix and a match can be checked;
    // the scramble further down can be compared whole.
    const QString hashed = StoredPassword(QStringLiteral("abcd"));
    EXPECT_TRUE(hashed.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("abcd"), hashed));
    EXPECT_TRUE(StoredPasswordOutdated(scrambled));
    EXPECT_TRUE(StoredPasswordOutdated(weak));
    EXPECT_FALSE(StoredPasswordOutdated(current));

    // From here the scramble is the wanted form, and even a hash of full strength counts as
    // outdated.
    SetPasswordPolicy(TPasswordPolicy{true, QString(), kFewIterations});
    EXPECT_EQ(StoredPassword(QStringLiteral("abcd")), scrambled);
    EXPECT_FALSE(StoredPasswordOutdated(scrambled));
    EXPECT_TRUE(StoredPasswordOutdated(current)); // the older programs cannot read a hash
}
