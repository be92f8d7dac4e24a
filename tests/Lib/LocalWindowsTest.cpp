// The record the suite's windows hand each other, its delivery to the windows of this
// program and of the other programs of the site on this computer, and the station
// broadcast line that carries it to other computers.
#include "Lib/LocalWindows.h"
#include "tests/support/Stations.h"

#include <QDir>
#include <QFile>
#include <cstddef>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(TMyMessage, KeepsTheLayoutOfTheSuitesRecord) {
    // The offsets are fixed numbers because the suite's programs exchange this record: a field
    // that changed size would move all those after it.
    EXPECT_EQ(offsetof(TMyMessage, iMessage), 0u);
    EXPECT_EQ(offsetof(TMyMessage, iSystem), 4u);
    EXPECT_EQ(offsetof(TMyMessage, iParam), 8u);
    EXPECT_EQ(offsetof(TMyMessage, sParam), 12u);
    // The text takes the 512 bytes from 12 to 524, which is 256 elements of two bytes. The field
    // pData then has four bytes up to 528, whatever the size of a pointer in this build.
    EXPECT_EQ(offsetof(TMyMessage, pData), 524u);
    EXPECT_EQ(offsetof(TMyMessage, iContinue), 528u);
    TMyMessage m;
    // Of 300 characters 255 are kept, because the last of the 256 elements must hold the closing
    // zero.
    m.setText(QString(300, QLatin1Char('a')));
    EXPECT_EQ(m.text(), QString(255, QLatin1Char('a')));
    EXPECT_EQ(m.sParam[255], 0);
    // A short text set over a long one must read back alone, with nothing left of the earlier 255
    // letters.
    m.setText(QStringLiteral("Ação"));
    EXPECT_EQ(m.text(), QStringLiteral("Ação"));
}

TEST(BroadcastLine, IsWrittenAndReadAsTheStationsDo) {
    // The empty class name is written as T_fm. The quotes inside the text are dropped because the
    // line puts its own around sParam, while the semicolon may stay.
    const QString line = BroadcastLine(QStringLiteral("CAIXA"), QString(), 50, 4711,
                                       QStringLiteral("o \"chefe\"; ADMIN"));
    EXPECT_EQ(line, QStringLiteral("BROADCAST=Computer=CAIXA;System=1;ClassName=T_fm;Message=50;"
                                   "iParam=4711;sParam=\"o chefe; ADMIN\""));
    // Reading must not split at the semicolon inside the quoted text, or sParam would end at "o
    // chefe".
    const auto b = ParseBroadcastLine(line);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->computer, QStringLiteral("CAIXA"));
    EXPECT_EQ(b->className, QStringLiteral("T_fm"));
    EXPECT_EQ(b->message, 50);
    EXPECT_EQ(b->iParam, 4711u);
    EXPECT_EQ(b->sParam, QStringLiteral("o chefe; ADMIN"));

    // An empty text leaves the whole sParam field out instead of writing an empty pair of quotes.
    EXPECT_FALSE(BroadcastLine(QStringLiteral("X"), QStringLiteral("T_fmPR"), 50, 1, QString())
                     .contains(QStringLiteral("sParam")));
    // The keyword is accepted in lower case, and a line that names no class falls back to T_fm.
    EXPECT_EQ(ParseBroadcastLine(QStringLiteral("broadcast=Message=50"))->className,
              QStringLiteral("T_fm"));
    EXPECT_FALSE(ParseBroadcastLine(QStringLiteral("Mesa 12 fechou")).has_value());
    // The keyword has to match as a whole word; starting with BROADCAST is not enough.
    EXPECT_FALSE(ParseBroadcastLine(QStringLiteral("BROADCASTS=Message=50")).has_value());
}

// All windows made here write to one list, even those registered with different TLocalWindows
// objects, so the list shows both who received a message and in which order.
class LocalWindowsTest : public ::testing::Test {
protected:
    // A window of the program that records what it receives.
    QObject* window(TLocalWindows& windows, const QString& className,
                    std::function<void(TMyMessage&)> also = {}) {
        // The fixture owns the window, which therefore outlives the TLocalWindows declared in a
        // test body, unless the test deletes it earlier.
        auto* w = new QObject(&owner);
        w->setObjectName(className);
        windows.Register(w, className, [this, w, also](TMyMessage& m) {
            // The entry is made before the extra handler runs, so a window that ends the broadcast
            // is still listed.
            received << w->objectName() + QLatin1Char(':') + m.text();
            if (also) also(m);
        });
        return w;
    }
    QObject owner;
    QStringList received;
};

TEST_F(LocalWindowsTest, ReachesTheWindowsOfThePrefixButTheCallersUnlessIncluded) {
    TLocalWindows windows;
    QObject* main = window(windows, QStringLiteral("T_fmPRQuirel"));
    window(windows, QStringLiteral("T_fmDLMensagens"));
    QObject* caixa = window(windows, QStringLiteral("T_fmCaixa"));
    window(windows, QStringLiteral("TRelatorio"));
    windows.SetMainWindow(main);

    // With no caller given and the caller not included, the main window is the one left out. The
    // prefix matches in either case, so "t_FM" finds two windows and TRelatorio is not among them.
    EXPECT_EQ(windows.BroadcastToWindows(nullptr, 50, 1, false, QStringLiteral("t_FM"), 0,
                                         QStringLiteral("a")),
              2);
    EXPECT_EQ(received,
              (QStringList{QStringLiteral("T_fmDLMensagens:a"), QStringLiteral("T_fmCaixa:a")}));
    received.clear();
    // An empty prefix does not mean every window: TRelatorio is still skipped, as with T_fm. Now
    // caixa is the caller, so the main window receives the text.
    EXPECT_EQ(windows.BroadcastToWindows(caixa, 50, 1, false, QString(), 0, QStringLiteral("b")),
              2);
    EXPECT_EQ(received,
              (QStringList{QStringLiteral("T_fmPRQuirel:b"), QStringLiteral("T_fmDLMensagens:b")}));
    received.clear();
    // Including the caller lets the main window through, and the longer prefix narrows the
    // delivery to it.
    EXPECT_EQ(windows.BroadcastToWindows(nullptr, 50, 1, true, QStringLiteral("T_fmPR"), 0,
                                         QStringLiteral("c")),
              1);
    EXPECT_EQ(received, QStringList{QStringLiteral("T_fmPRQuirel:c")});
}

TEST_F(LocalWindowsTest, AReceiverThatClearsContinueEndsTheBroadcastAndIsCounted) {
    TLocalWindows windows;
    window(windows, QStringLiteral("T_fm1"));
    window(windows, QStringLiteral("T_fm2"), [](TMyMessage& m) { m.iContinue = 0; });
    window(windows, QStringLiteral("T_fm3"));
    // Windows are served in the order they were registered. The second one clears iContinue, so
    // the count is 2 and T_fm3 is not reached.
    EXPECT_EQ(windows.BroadcastToWindows(nullptr, 50, 0, true, QString(), 0, QStringLiteral("x")),
              2);
    EXPECT_EQ(received, (QStringList{QStringLiteral("T_fm1:x"), QStringLiteral("T_fm2:x")}));
}

TEST_F(LocalWindowsTest, AWindowGoneReceivesNothing) {
    TLocalWindows windows;
    // Deleting the object has to be enough; no Unregister is called for it.
    delete window(windows, QStringLiteral("T_fm1"));
    QObject* kept = window(windows, QStringLiteral("T_fm2"));
    EXPECT_EQ(windows.BroadcastToWindows(nullptr, 50, 0, true, QString(), 0, QString()), 1);
    windows.Unregister(kept);
    // Here the object still exists, so it is Unregister that stops the delivery.
    EXPECT_EQ(windows.BroadcastToWindows(nullptr, 50, 0, true, QString(), 0, QString()), 0);
}

TEST_F(LocalWindowsTest, TheOtherProgramsOfTheSiteOnThisComputerReceiveTheRecord) {
    const QByteArray key = NewSiteKey();
    // Four objects in one process play four programs: the sender, one that should hear it, one on
    // another computer and one of another site.
    TLocalWindows sender, sibling, otherComputer, otherSite;
    QString error;
    ASSERT_TRUE(sender.OpenChannel(key, QStringLiteral("CAIXA"), &error)) << error.toStdString();
    // The computer name is compared without regard to case, so "caixa" shares the sender's folder.
    ASSERT_TRUE(sibling.OpenChannel(key, QStringLiteral("caixa"), &error));
    ASSERT_TRUE(otherComputer.OpenChannel(key, QStringLiteral("COZINHA"), &error));
    // The computer name is the same as the sender's, so the key alone keeps this one apart.
    ASSERT_TRUE(otherSite.OpenChannel(NewSiteKey(), QStringLiteral("CAIXA"), &error));
    EXPECT_EQ(sender.ChannelFolder(), sibling.ChannelFolder());
    window(sibling, QStringLiteral("T_fmPRIrmao"));
    window(sibling, QStringLiteral("TRelatorio"));
    window(otherComputer, QStringLiteral("T_fmPROutroComputador"));
    window(otherSite, QStringLiteral("T_fmPROutroSite"));

    // This program has no window of its own: the one other program counts.
    EXPECT_EQ(
        sender.BroadcastToWindows(nullptr, 50, 9, true, QString(), 0, QStringLiteral("ADMIN")), 1);
    // Delivery through the channel is not finished when the broadcast returns, so the test waits
    // up to five seconds for it.
    ASSERT_TRUE(WaitFor([&] { return !received.isEmpty(); }, 5000));
    // Time for a stray delivery to show.
    WaitFor([] { return false; }, 100);
    // The default prefix also holds in the receiving program: its TRelatorio window stays silent.
    EXPECT_EQ(received, QStringList{QStringLiteral("T_fmPRIrmao:ADMIN")});

    // The channel is private to this user.
    EXPECT_EQ(QFile(sender.ChannelFolder()).permissions() &
                  (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST_F(LocalWindowsTest, TheSocketOfAProgramThatEndedIsRemoved) {
    const QByteArray key = NewSiteKey();
    TLocalWindows sender;
    ASSERT_TRUE(sender.OpenChannel(key, QStringLiteral("CAIXA"), nullptr));
    // A program that ended without closing its socket leaves the file behind.
    const QString stale = QDir(sender.ChannelFolder()).filePath(QStringLiteral("1-1"));
    const QByteArray path = QFile::encodeName(stale);
    // Zeroing the structure first leaves a zero after the copied path, which is copied without
    // one.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    // Binding creates the socket file, and closing the descriptor does not delete it, which gives
    // the state that the test needs.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(stale));
    // A socket nobody listens on is not counted as a program reached, and the attempt to send is
    // what removes its file.
    EXPECT_EQ(sender.BroadcastToWindows(nullptr, 50, 0, true, QString(), 0, QString()), 0);
    EXPECT_FALSE(QFile::exists(stale));
}

} // namespace
