// The program among the stations of its site: a station of the test's own exchanges
// messages with it over the loopback, a raw UDP peer sends it forgeries, and a burst of
// garbage hits its port while it imports an order.
#include "Lib/Db/Funcoes.h"
#include "Lib/LocalWindows.h"
#include "Lib/SiteKey.h"
#include "Lib/StationEnvelope.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/Stations.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUdpSocket>

#include <csignal>

namespace {

class StationMessagesProcessTest : public SessionFixture {
protected:
    StationMessagesProcessTest() { withDemo = true; }
    void SetUp() override {
        SessionFixture::SetUp();
        ASSERT_TRUE(SiteKey::Create(SiteKey::PathFor(iniPath())));
        key = SiteKey::Read(SiteKey::PathFor(iniPath()));
        db = openDatabase();
        SetSessionConnection(db.get());
        // The station of the program is this computer; its printers write into the folder.
        programPort = FreeUdpPort();
        peerPort = FreeUdpPort();
        RegisterStation(computer, programPort);
        SetBroadcastPorts({programPort, peerPort});
        ExecuteSQL(QStringLiteral("UPDATE vwImpressoras SET Configuracao = '%1/' || "
                                  "ImpressoraNome || '.prn;DRIVER=EPSON_POS;COLUNAS=42'")
                       .arg(dir.path()));
        admin = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioID"),
                            QStringLiteral("UsuarioNome = 'ADMIN'"))
                    .toString();
        // A message waits for ADMIN: the program asks about it three ticks after the start
        // and again each time a station says a new one was stored for ADMIN.
        ExecuteWithParams(QStringLiteral("INSERT INTO Mensagens (Remetente, Destinatário, "
                                         "Assunto, Mensagem, Status, Lida) VALUES ('GARCOM', :D, "
                                         "'Mesa 4', 'Sem gelo', 0, 0)"),
                          QVariantList{admin});
        peer = std::make_unique<TStationPeer>(QStringLiteral("PEER"), key, peerPort);
    }
    void TearDown() override {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(10000);
        }
        peer.reset();
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        db.reset();
        SessionFixture::TearDown();
    }

    void launch() {
        program = startProgram();
        ASSERT_EQ(program->state(), QProcess::Running);
        ASSERT_TRUE(logs("Serviço iniciado.", 20000)) << log.constData();
    }
    // Lets the test's own stations run until the program's log holds the text that many
    // times.
    bool logs(const char* text, int ms, int times = 1) {
        return WaitFor(
            [&] {
                log += program->readAllStandardError();
                return log.count(text) >= times;
            },
            ms);
    }
    void stop() {
        ::kill(pid_t(program->processId()), SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return program->state() == QProcess::NotRunning; }, 15000));
        log += program->readAllStandardError();
        EXPECT_EQ(program->exitCode(), 0) << log.constData();
    }
    // A station broadcast of a new message for ADMIN, sealed as asked.
    QByteArray newMailBroadcast(qint64 offsetMs = 0, qint32 sender = -1,
                                const QByteArray& withKey = QByteArray(), qint32 message = 50) {
        StationEnvelope::TContents c;
        c.senderID = sender < 0 ? peer->computerID : sender;
        c.sentAtMs = StationEnvelope::NowMs() + offsetMs;
        c.nonce = StationEnvelope::NewNonce();
        c.text = QStringLiteral("LINE_MSG\r\n12:00:00\r\nPEER\r\n") +
                 BroadcastLine(QStringLiteral("PEER"), QString(), message, 9999, admin) +
                 QStringLiteral("\r\nEND_MESSAGE\r\n");
        return StationEnvelope::Seal(withKey.isEmpty() ? key : withKey, QStringLiteral("CPQV"), c);
    }

    const QString computer = QSysInfo::machineHostName().left(15);
    const char* const question = "mensagem não lida em sua caixa de mensagens";
    QByteArray key;
    std::unique_ptr<TConnection> db;
    quint16 programPort = 0, peerPort = 0;
    QString admin;
    std::unique_ptr<TStationPeer> peer;
    std::unique_ptr<QProcess> program;
    QByteArray log;
};

} // namespace

TEST_F(StationMessagesProcessTest, AStationOfTheSiteExchangesLinesMemosAndBroadcasts) {
    QObject peerMailbox;
    QList<TMyMessage> atPeerMailbox;
    peer->windows.Register(&peerMailbox, QStringLiteral("T_fmDLMensagens"),
                           [&](TMyMessage& m) { atPeerMailbox << m; });
    peer->messenger.Activate();
    // Another program of the program's computer, that the program hands its records to.
    TLocalWindows sibling;
    ASSERT_TRUE(sibling.OpenChannel(key, computer, nullptr));
    QObject siblingWindow;
    QList<TMyMessage> atSibling;
    sibling.Register(&siblingWindow, QStringLiteral("T_fmCaixa"),
                     [&](TMyMessage& m) { atSibling << m; });

    launch();
    // Each station knows the other is online.
    ASSERT_TRUE(WaitFor([&] { return peer->messenger.UserList.contains(computer); }, 10000));
    ASSERT_TRUE(logs(question, 10000)) << log.constData();

    peer->messenger.SendLine(computer, QStringLiteral("Mesa 5 pediu a conta"));
    peer->messenger.SendMemo(computer,
                             {QStringLiteral("Acabou o chope"), QStringLiteral("Trocar barril")});
    ASSERT_TRUE(logs("Mensagem de PEER", 10000)) << log.constData();
    ASSERT_TRUE(logs("Memorando de PEER", 10000)) << log.constData();
    EXPECT_TRUE(log.contains("Mesa 5 pediu a conta"));
    EXPECT_TRUE(log.contains("Acabou o chope / Trocar barril"));

    // A message stored for ADMIN at the peer: its own windows know at once, the program's
    // main window asks again, and the program hands the record to its computer's programs.
    EXPECT_EQ(
        StationBroadcast(peer->windows, &peer->messenger, nullptr, 50, 9999, QString(), 0, admin),
        1);
    ASSERT_EQ(atPeerMailbox.size(), 1);
    ASSERT_TRUE(logs(question, 10000, 2)) << log.constData();
    ASSERT_TRUE(WaitFor([&] { return !atSibling.isEmpty(); }, 5000));
    EXPECT_EQ(atSibling[0].iMessage, 50);
    EXPECT_EQ(atSibling[0].iParam, 9999u);
    EXPECT_EQ(atSibling[0].text(), admin);

    stop();
    ASSERT_TRUE(WaitFor([&] { return !peer->messenger.UserList.contains(computer); }, 5000));
    EXPECT_FALSE(log.contains("descartada")) << log.constData();
}

TEST_F(StationMessagesProcessTest, ForgeriesAreDroppedCountedLoggedOnceAndNothingActsOnThem) {
    launch();
    ASSERT_TRUE(logs(question, 10000)) << log.constData();

    const QByteArray genuine = newMailBroadcast();
    QByteArray badMac = newMailBroadcast();
    badMac[40] = char(badMac[40] ^ 0x01);
    const std::vector<std::pair<const char*, std::function<QByteArray()>>> forgeries = {
        {"bad MAC", [&] { return badMac; }},
        {"wrong site key", [&] { return newMailBroadcast(0, -1, NewSiteKey()); }},
        {"stale", [&] { return newMailBroadcast(-150000); }},
        {"replayed", [&] { return genuine; }},
        {"unknown sender", [&] { return newMailBroadcast(0, 4242); }},
        {"unknown number", [&] { return newMailBroadcast(0, -1, QByteArray(), 51); }},
        {"oversized", [] { return QByteArray(1500, 'Q'); }},
    };
    // The genuine one acts: the program asks again.
    QUdpSocket station;
    station.writeDatagram(genuine, QHostAddress::LocalHost, programPort);
    ASSERT_TRUE(logs(question, 10000, 2)) << log.constData();

    // Each forgery twice, each kind from an address of its own.
    int address = 30;
    for (const auto& [name, make] : forgeries) {
        QUdpSocket raw;
        ASSERT_TRUE(raw.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(++address)), 0)) << name;
        for (int i = 0; i < 2; ++i)
            raw.writeDatagram(make(), QHostAddress::LocalHost, programPort);
    }
    ASSERT_TRUE(logs("Mensagem entre estações descartada", 10000, int(forgeries.size())))
        << log.constData();
    // Five ticks and more: nothing asked again.
    WaitFor([] { return false; }, 5000);
    log += program->readAllStandardError();
    EXPECT_EQ(log.count(question), 2) << log.constData();
    for (int i = 31; i <= address; ++i)
        EXPECT_EQ(log.count(QStringLiteral("vinda de 127.0.0.%1:").arg(i).toUtf8()), 1)
            << i << log.constData();

    stop();
    EXPECT_TRUE(log.contains("Mensagens entre estações descartadas nesta sessão: 14 ("))
        << log.constData();
}

TEST_F(StationMessagesProcessTest, ABurstOfGarbageAtThePortLeavesTheImportRunning) {
    peer->messenger.Activate();
    launch();
    ExecuteSQL(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, "
                              "Vendedor) VALUES (3, 1, 120, 2, 1)"));
    // 10,000 datagrams of garbage over several seconds, past the next import cycle.
    QRandomGenerator random(20261225);
    QUdpSocket raw;
    int sent = 0, importedAt = -1;
    while (sent < 10000) {
        for (int i = 0; i < 250; ++i, ++sent) {
            QByteArray garbage(1 + int(random.bounded(1400)), Qt::Uninitialized);
            for (char& c : garbage)
                c = char(random.bounded(256));
            if (i % 2) garbage.replace(0, 5, QByteArrayView("QVSM\x01", 5));
            raw.writeDatagram(garbage, QHostAddress::LocalHost, programPort);
        }
        WaitFor([] { return false; }, 200);
        if (importedAt < 0 &&
            LookupValue(QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")).toInt() == 0)
            importedAt = sent;
    }
    ASSERT_TRUE(logs("Pedido: Atendimento 3", 10000)) << log.constData();
    EXPECT_GT(importedAt, 0) << "the order was not imported during the burst";
    EXPECT_LT(importedAt, 10000);
    // Still hearing the site: a genuine line right after the burst is taken.
    peer->messenger.SendLine(computer, QStringLiteral("ainda aí?"));
    ASSERT_TRUE(logs("ainda aí?", 10000)) << log.constData();
    stop();
    // One line for the sender in its minute, and the count at the end.
    EXPECT_EQ(log.count("Mensagem entre estações descartada, vinda de 127.0.0.1"), 1)
        << log.constData();
    EXPECT_TRUE(log.contains("Mensagens entre estações descartadas nesta sessão: "));
}

namespace {
class SetupToolTest : public SessionFixture {
protected:
    int runSetup(QByteArray* output = nullptr) {
        QProcess p;
        p.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel-setup"),
                {QStringLiteral("--ini"), iniPath()});
        EXPECT_TRUE(p.waitForFinished(30000));
        if (output) *output = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    }
};
} // namespace

TEST_F(SetupToolTest, CreatesTheSiteKeyOnceForItsOwnerOnly) {
    const QString path = SiteKey::PathFor(iniPath());
    QByteArray output;
    ASSERT_EQ(runSetup(&output), 0) << output.constData();
    EXPECT_TRUE(output.contains("Chave do site criada")) << output.constData();
    const QByteArray key = SiteKey::Read(path);
    ASSERT_EQ(key.size(), SiteKey::Size);
    EXPECT_FALSE(output.contains(key.toHex())) << "the key is never shown";

    // A second run keeps the key the stations of the site already share.
    ASSERT_EQ(runSetup(&output), 0) << output.constData();
    EXPECT_EQ(SiteKey::Read(path), key);

    // A copy others may read is refused.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_NE(runSetup(&output), 0);
    EXPECT_TRUE(output.contains("chmod 600")) << output.constData();
}
