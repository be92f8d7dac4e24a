// The envelope of the station messages, the guard against stale and replayed ones, the
// count of what is dropped, and the site key file.
#include "Lib/StationEnvelope.h"
#include "Lib/SiteKey.h"
#include "Lib/StationDrops.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace StationEnvelope;

// Both ends share this key in the tests. The wrong-key case uses 32 bytes of 0x5b, which differ
// from it by one bit in each byte.
const QByteArray kKey = QByteArray(32, '\x5a');
const QString kBox = QStringLiteral("CPQV");

// Each call draws a new nonce, so two messages with the same text and time still count as
// different. A test that wants a replay must pass the same TContents object twice.
TContents contents(const QString& text, qint64 sentAtMs = 1'700'000'000'000) {
    TContents c;
    c.senderID = 7;
    c.sentAtMs = sentAtMs;
    c.nonce = NewNonce();
    c.text = text;
    return c;
}

TEST(StationEnvelope, OpensWhatWasSealedUnderTheSameKeyAndBox) {
    const TContents sent =
        contents(QStringLiteral("LINE_MSG\r\n10:00:00\r\nCAIXA\r\nOlá, ção\r\n"));
    const QByteArray datagram = Seal(kKey, kBox, sent);
    ASSERT_EQ(datagram.size(), DatagramSize(sent.text));
    TContents read;
    // The box is written in lower case here but was sealed as CPQV: letter case in the box name
    // must not matter to the authentication.
    ASSERT_EQ(Open(kKey, QStringLiteral("cpqv"), datagram, read), TFault::None);
    EXPECT_EQ(read.senderID, 7);
    EXPECT_EQ(read.sentAtMs, sent.sentAtMs);
    EXPECT_EQ(read.nonce, sent.nonce);
    EXPECT_EQ(read.text, sent.text);
}

TEST(StationEnvelope, EveryAlteredByteIsRefused) {
    const QByteArray datagram = Seal(kKey, kBox, contents(QStringLiteral("LINE_MSG\r\nx\r\n")));
    for (int i = 0; i < datagram.size(); ++i) {
        QByteArray altered = datagram;
        // Flipping the lowest bit guarantees a changed byte at each position, from the header
        // through the text to the MAC. The test asks only for some fault, because which one
        // depends on the place: a changed version byte is Malformed, while a change that leaves
        // the shape intact is found by the MAC.
        altered[i] = char(altered[i] ^ 0x01);
        TContents read;
        EXPECT_NE(Open(kKey, kBox, altered, read), TFault::None) << "byte " << i;
    }
}

TEST(StationEnvelope, RefusesOtherKeysBoxesAndShapes) {
    const QByteArray datagram = Seal(kKey, kBox, contents(QStringLiteral("abc")));
    QByteArray otherVersion = datagram;
    // Byte 4 follows the four letters QVSM and holds the version, 1 in a valid datagram. The MAC
    // no longer fits either, yet the expected fault is Malformed, so the shape is judged before
    // the authentication.
    otherVersion[4] = 2;
    // A well-formed datagram under the wrong key or box gives BadMac; a wrong length, start or
    // version gives Malformed. The last case is also not an envelope, but at 1401 bytes the size
    // limit answers first, with Oversized.
    const struct {
        const char* name;
        QByteArray key;
        QString box;
        QByteArray datagram;
        TFault fault;
    } cases[] = {
        {"another site's key", QByteArray(32, '\x5b'), kBox, datagram, TFault::BadMac},
        {"another box", kKey, QStringLiteral("SignalBox"), datagram, TFault::BadMac},
        {"cut short", kKey, kBox, datagram.left(datagram.size() - 1), TFault::Malformed},
        {"one byte more", kKey, kBox, datagram + 'x', TFault::Malformed},
        {"shorter than an envelope", kKey, kBox, QByteArray("QVSM\x01", 5), TFault::Malformed},
        {"another version", kKey, kBox, otherVersion, TFault::Malformed},
        {"not ours", kKey, kBox, QByteArray(200, 'A'), TFault::Malformed},
        {"above 1,400 bytes", kKey, kBox, QByteArray(1401, 'A'), TFault::Oversized},
    };
    for (const auto& c : cases) {
        TContents read;
        EXPECT_EQ(Open(c.key, c.box, c.datagram, read), c.fault) << c.name;
    }
}

TEST(StationEnvelope, ATextFitsUpToOneDatagram) {
    // The text takes two bytes per character, so half of MaxTextBytes is the longest that fits.
    // The division followed by the multiplication below drops the odd byte if the limit is not
    // even.
    const QString fits(MaxTextBytes / 2, QLatin1Char('a'));
    EXPECT_EQ(Seal(kKey, kBox, contents(fits)).size(), HeaderSize + MaxTextBytes / 2 * 2 + MacSize);
    // One character too many yields an empty datagram, not a shortened text, so a caller has to
    // test for empty before sending.
    EXPECT_TRUE(Seal(kKey, kBox, contents(fits + QLatin1Char('a'))).isEmpty());
}

TEST(ReplayGuard, TakesEachNonceOnceWithinTheTolerance) {
    TReplayGuard guard;
    const qint64 now = 1'700'000'000'000;
    const TContents c = contents(QStringLiteral("x"), now);
    EXPECT_EQ(guard.Check(c, now), TReplayGuard::TVerdict::Fresh);
    // The same object one second later is still within the tolerance, so its remembered nonce
    // marks it as a repeat.
    EXPECT_EQ(guard.Check(c, now + 1000), TReplayGuard::TVerdict::Replayed);
    // Once its time is out of the tolerance it is stale, and no longer remembered.
    EXPECT_EQ(guard.Check(c, now + ToleranceMs + 1), TReplayGuard::TVerdict::Stale);
    // A fresh message at the later time is accepted, and the size of 1 afterwards shows that only
    // its nonce is held: the first one has been dropped, so the guard does not grow with expired
    // entries.
    EXPECT_EQ(
        guard.Check(contents(QStringLiteral("y"), now + ToleranceMs + 1), now + ToleranceMs + 1),
        TReplayGuard::TVerdict::Fresh);
    EXPECT_EQ(guard.size(), 1);
}

TEST(ReplayGuard, TheToleranceIsTwoMinutesEitherWay) {
    const qint64 now = 1'700'000'000'000;
    // Both ends of the range are inclusive: an offset of exactly ToleranceMs is Fresh, and one
    // millisecond more is Stale, whether the sender's clock is behind or ahead.
    const std::pair<qint64, TReplayGuard::TVerdict> cases[] = {
        {-ToleranceMs, TReplayGuard::TVerdict::Fresh},
        {ToleranceMs, TReplayGuard::TVerdict::Fresh},
        {-ToleranceMs - 1, TReplayGuard::TVerdict::Stale},
        {ToleranceMs + 1, TReplayGuard::TVerdict::Stale},
    };
    for (const auto& [offset, verdict] : cases) {
        TReplayGuard guard;
        EXPECT_EQ(guard.Check(contents(QStringLiteral("x"), now + offset), now), verdict) << offset;
    }
}

TEST(ReplayGuard, WhenFullRefusesNewMessagesRatherThanForgetNoncesInForce) {
    // The capacity of two nonces lets the test fill the guard with two messages.
    TReplayGuard guard(2);
    const qint64 now = 1'700'000'000'000;
    const TContents first = contents(QStringLiteral("1"), now);
    EXPECT_EQ(guard.Check(first, now), TReplayGuard::TVerdict::Fresh);
    EXPECT_EQ(guard.Check(contents(QStringLiteral("2"), now), now), TReplayGuard::TVerdict::Fresh);
    // The third message has a nonce of its own, but there is no room to remember it. It gets the
    // verdict Replayed, so a caller can't tell a full guard from a true repeat.
    EXPECT_EQ(guard.Check(contents(QStringLiteral("3"), now), now),
              TReplayGuard::TVerdict::Replayed);
    // The refused message pushed nothing out: the oldest nonce is still known and its repeat is
    // still caught.
    EXPECT_EQ(guard.Check(first, now), TReplayGuard::TVerdict::Replayed);
}

TEST(StationDrops, WritesOncePerSenderAndMinuteAndCountsTheRest) {
    QStringList lines;
    // The callback holds a reference to lines, which is therefore declared first and outlives
    // drops.
    TStationDrops drops([&](const QString& line) { lines << line; });
    const qint64 t = 1'000'000;
    // The first drop from a sender writes a line at once. The nine that follow, 1000 to 1008 ms
    // later, are only counted, even though their reason differs: the limit is per sender, not per
    // reason. The other address has its own limit and writes immediately.
    drops.Drop(TDropReason::BadMac, QStringLiteral("10.0.0.5"), QString(), t);
    for (int i = 0; i < 9; ++i)
        drops.Drop(TDropReason::Malformed, QStringLiteral("10.0.0.5"), QString(), t + 1000 + i);
    drops.Drop(TDropReason::Stale, QStringLiteral("10.0.0.6"), QStringLiteral("diferença de 300 s"),
               t + 2000);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Mensagem entre estações descartada, vinda de 10.0.0.5: "
                                       "autenticação inválida (outra chave de site ou mensagem "
                                       "alterada)."));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("10.0.0.6")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("(diferença de 300 s)")));

    // Exactly 60000 ms after this sender's last line, a new one is due. It reports the nine silent
    // drops but not the drop it is itself about.
    drops.Drop(TDropReason::Replayed, QStringLiteral("10.0.0.5"), QString(), t + 60000);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(
        "mensagem repetida. Mais 9 descartadas desta origem desde o último aviso.")));
    EXPECT_EQ(drops.Count(TDropReason::Malformed), 9);
    EXPECT_EQ(drops.Count(TDropReason::BadMac), 1);
    // The total includes both written and silent drops: 1 BadMac, 9 Malformed, 1 Stale and 1
    // Replayed.
    EXPECT_EQ(drops.Total(), 12);
    EXPECT_EQ(drops.Summary(),
              QStringLiteral("12 (não é uma mensagem de estação: 9; autenticação inválida (outra "
                             "chave de site ou mensagem alterada): 1; horário de envio fora da "
                             "tolerância de 120 segundos: 1; mensagem repetida: 1)"));
}

TEST(StationDrops, ManySendersShareOneEntryPastTheLimit) {
    int lines = 0;
    TStationDrops drops([&](const QString&) { ++lines; }, 4);
    for (int i = 0; i < 1000; ++i)
        drops.Drop(TDropReason::BadMac, QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250),
                   QString(), 5000);
    // Four senders of their own and the rest as one.
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(drops.Total(), 1000);
}

TEST(SiteKey, IsCreatedOnceForTheOwnerAndReadBack) {
    QTemporaryDir dir;
    const QString path = SiteKey::PathFor(dir.filePath(QStringLiteral("System.ini")));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("System.key")));
    QString problem;
    // A missing file is reported by an empty key plus a text in problem; nothing is created by
    // reading.
    EXPECT_TRUE(SiteKey::Read(path, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(QStringLiteral("não foi encontrada"))) << problem.toStdString();

    ASSERT_TRUE(SiteKey::Create(path));
    // The owner bits are masked out, so whatever remains would be access for the group or others.
    // Qt has separate Owner and User flags, and both have to be removed for the comparison to
    // hold.
    EXPECT_EQ(QFile(path).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    const QByteArray key = SiteKey::Read(path);
    EXPECT_EQ(key.size(), SiteKey::Size);
    QString error;
    // A second Create must fail and leave the file alone: replacing the key would make messages
    // from stations holding the old one fail their authentication.
    EXPECT_FALSE(SiteKey::Create(path, &error));
    EXPECT_EQ(SiteKey::Read(path), key);
}

TEST(SiteKey, RefusesAFileOthersMayReadOrThatHoldsNoKey) {
    QTemporaryDir dir;
    // Each case has a single defect. The first holds 64 valid hexadecimal digits, so only its
    // permissions can refuse it; the second is one digit short; the third has the right length but
    // a letter outside the hexadecimal range.
    const struct {
        const char* name;
        QByteArray contents;
        QFile::Permissions permissions;
        const char* problem;
    } cases[] = {
        {"readable by the group", QByteArray(64, 'a'),
         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, "chmod 600"},
        {"short", QByteArray(63, 'a'), QFile::ReadOwner | QFile::WriteOwner, "não contém"},
        {"not hexadecimal", QByteArray(64, 'g'), QFile::ReadOwner | QFile::WriteOwner,
         "não contém"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.contents + '\n');
        f.close();
        // The permissions are set explicitly, since those of a newly created file depend on the
        // process's umask.
        f.setPermissions(c.permissions);
        QString problem;
        EXPECT_TRUE(SiteKey::Read(path, &problem).isEmpty()) << c.name;
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
        // The problem text may be shown or logged, so it must not quote the file: the first 16
        // characters of the content may not appear in it.
        EXPECT_FALSE(problem.contains(QString::fromLatin1(c.contents.left(16)))) << c.name;
    }
}

} // namespace
