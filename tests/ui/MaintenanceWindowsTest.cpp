// The maintenance windows with the service window and the real program: the entries of the
// menu that open them, a network message sent to a station and shown there in a window of
// its own (and on a second instance of the program), and a transaction left open in the SQL
// console while the program's import takes an order and commits it.
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fmDLBackup.h"
#include "Lib/Forms/fmDLMensagemNET.h"
#include "Lib/Forms/fmDLNovaSenha.h"
#include "Lib/Forms/fmDLSQL.h"
#include "Lib/SiteKey.h"
#include "ledger/PAFLancamento.h"
#include "reference/Referencias.h"
#include "service/ImportarPedidos.h"
#include "tests/support/Stations.h"
#include "tests/support/Teclado.h"
#include "tests/ui/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QSysInfo>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

class MaintenanceWindowsTest : public WindowFixture {
protected:
    MaintenanceWindowsTest() { withDemo = true; }
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_TRUE(SiteKey::Create(SiteKey::PathFor(iniPath())));
        key = SiteKey::Read(SiteKey::PathFor(iniPath()));
        programPort = FreeUdpPort();
        peerPort = FreeUdpPort();
        const qint64 computer = SessionInfo().ComputerID;
        WriteComputerConfig(computer, QStringLiteral("MENSAGENS"), QStringLiteral("Endereço"),
                            "127.0.0.1");
        WriteComputerConfig(computer, QStringLiteral("MENSAGENS"), QStringLiteral("Porta\\CPQV"),
                            int(programPort));
        SetBroadcastPorts({programPort, peerPort});
        ExecuteSQL(QStringLiteral("UPDATE vwImpressoras SET Configuracao = '%1/' || "
                                  "ImpressoraNome || '.prn;DRIVER=EPSON_POS;COLUNAS=42'")
                       .arg(dir.path()));
        peer = std::make_unique<TStationPeer>(QStringLiteral("PEER"), key, peerPort);
        peer->messenger.OnNewMemo = [this](TMainMessenger*, const QString& origin, const QString&,
                                           const QStringList& lines) {
            memos << origin + QStringLiteral(": ") + lines.join(QLatin1Char('|'));
        };
    }
    void TearDown() override {
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(10000);
        }
        window.reset();
        importing.reset();
        peer.reset();
        WindowFixture::TearDown();
    }
    // The program started again, without windows, as another instance on this station.
    void launch() {
        program = startProgram();
        ASSERT_EQ(program->state(), QProcess::Running);
        ASSERT_TRUE(logs("Serviço iniciado.", 20000)) << programLog.constData();
    }
    bool logs(const char* text, int ms) {
        return waitFor(
            [&] {
                programLog += program->readAllStandardError();
                return programLog.contains(text);
            },
            ms);
    }
    static void send(T_fmDLMensagemNET& dialog, const QString& computer, const QString& text) {
        dialog.cbComputador->setCurrentIndex(dialog.cbComputador->findText(computer));
        dialog.meMensagem->setFocus();
        dialog.meMensagem->clear();
        // Typed when the keyboard has the keys; accented texts are pasted.
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(dialog.meMensagem, text);
        else
            dialog.meMensagem->setPlainText(text);
        QTest::keyClick(dialog.meMensagem, Qt::Key_F12);
    }
    static QList<T_fmMensagemRecebida*> received() {
        QList<T_fmMensagemRecebida*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<T_fmMensagemRecebida*>(w); m && m->isVisible()) found << m;
        return found;
    }

    const QString computer = QSysInfo::machineHostName().left(15);
    QByteArray key;
    quint16 programPort = 0, peerPort = 0;
    std::unique_ptr<TStationPeer> peer;
    QStringList memos;
    std::unique_ptr<QProcess> program;
    QByteArray programLog;
    std::unique_ptr<TServicoPedidos> importing; // the program's own import cycle
};

} // namespace

TEST_F(MaintenanceWindowsTest, TheConsoleIsInTheMenuAndTheEntriesTakenOutOpenNothing) {
    window = createWindow();
    QAction* sql = window->menuAction(QStringLiteral("meArqProSQL"));
    ASSERT_NE(sql, nullptr);
    EXPECT_TRUE(sql->isEnabled());
    QString opened;
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(w->metaObject()->className());
            static_cast<QDialog*>(w)->done(QDialog::Rejected);
        }
    });
    sql->trigger();
    EXPECT_EQ(opened, QStringLiteral("T_fmDLSQL"));
    // Security and backups are taken out of this program's menu: their entries are disabled
    // (sibling programs keep them, with the same commands).
    for (const char* entry : {"meArqSegNovaSenha", "meArqBackups"}) {
        QAction* action = window->menuAction(QString::fromLatin1(entry));
        ASSERT_NE(action, nullptr) << entry;
        EXPECT_FALSE(action->isEnabled()) << entry;
    }
}

TEST_F(MaintenanceWindowsTest, ANetworkMessageReachesTheStationAndOneSentHereShowsInAWindow) {
    peer->messenger.Activate();
    window = createWindow();
    ASSERT_TRUE(waitFor([&] { return window->msMensagens().UserList.contains("PEER"); }, 5000));
    T_fmDLMensagemNET dialog;
    Teclado::execute(dialog, [&] {
        const QStringList listed = dialog.Computers();
        EXPECT_EQ(listed.first(), QStringLiteral("(Todos)"));
        EXPECT_TRUE(listed.contains(QStringLiteral("PEER")));
        EXPECT_TRUE(listed.contains(computer, Qt::CaseInsensitive));
        // Refused without a computer, then without a text.
        dialog.cbComputador->setCurrentIndex(-1);
        dialog.meMensagem->setFocus();
        QTest::keyClick(dialog.meMensagem, Qt::Key_F12);
        send(dialog, QStringLiteral("PEER"), QStringLiteral("   "));
        EXPECT_EQ(boxes, (QStringList{QStringLiteral("Por favor, especifique um computador para "
                                                     "a mensagem."),
                                      QStringLiteral("Por favor, especifique uma mensagem.")}));
        send(dialog, QStringLiteral("PEER"), QStringLiteral("Subir 2 barris de chope"));
        EXPECT_EQ(boxes.last(), QStringLiteral("Mensagem enviada com sucesso."));
        EXPECT_TRUE(dialog.isVisible());
        dialog.buCancelar->click();
    });
    ASSERT_TRUE(waitFor([&] { return !memos.isEmpty(); }, 5000));
    // Typed in upper case, as every text of the frame is.
    EXPECT_EQ(memos, QStringList{computer + QStringLiteral(": SUBIR 2 BARRIS DE CHOPE")});

    // The other station's message shows here in a window of its own.
    peer->messenger.SendMemo(computer,
                             {QStringLiteral("Mesa 7 quer a conta"), QStringLiteral("e um café")});
    ASSERT_TRUE(waitFor([&] { return !received().isEmpty(); }, 5000));
    T_fmMensagemRecebida* shown = received().first();
    EXPECT_TRUE(shown->lbRemetente->text().contains(QStringLiteral("<b>PEER</b>")));
    EXPECT_EQ(shown->meMensagem->toPlainText(), QStringLiteral("Mesa 7 quer a conta\ne um café"));
    shown->close();
}

TEST_F(MaintenanceWindowsTest, ANetworkMessageShowsOnASecondInstanceOfTheProgram) {
    peer->messenger.Activate();
    launch();
    ASSERT_TRUE(waitFor([&] { return peer->messenger.UserList.contains(computer); }, 10000));
    T_fmDLMensagemNET dialog(nullptr, &peer->messenger);
    Teclado::execute(dialog, [&] {
        send(dialog, computer, QStringLiteral("Fechar o caixa às 23h"));
        // To everyone: each listed computer, this one again among them.
        send(dialog, QStringLiteral("(Todos)"), QStringLiteral("Reunião às 15h"));
        dialog.buCancelar->click();
    });
    ASSERT_TRUE(logs("Memorando de PEER", 10000)) << programLog.constData();
    EXPECT_TRUE(logs("Fechar o caixa às 23h", 5000)) << programLog.constData();
    EXPECT_TRUE(logs("Reunião às 15h", 5000)) << programLog.constData();
    ASSERT_TRUE(waitFor([&] { return !memos.isEmpty(); }, 5000));
    EXPECT_EQ(memos, QStringList{QStringLiteral("PEER: Reunião às 15h")});
}

// The console opened from the service window's menu, in the program that imports: its
// transaction is its own, and the import cycles of the session go on and commit.
TEST_F(MaintenanceWindowsTest, ATransactionLeftOpenInTheConsoleLetsTheServiceImportAndCommit) {
    ForgetReferenceCaches();
    setTimer(1);
    importing = std::make_unique<TServicoPedidos>(ImportarPedidos, log);
    window = std::make_unique<T_fmPRQuirel>(*importing, addOns.path());
    ASSERT_TRUE(waitFor([&] { return importing->Running(); }, 5000));
    auto other = openDatabase(); // what another station sees: committed rows only
    const auto openConsole = [&] { window->menuAction(QStringLiteral("meArqProSQL"))->trigger(); };
    Teclado::whenUp<T_fmDLSQL>(openConsole, [&](T_fmDLSQL& console) {
        console.meSQL->setPlainText(QStringLiteral("BEGIN TRAN\nGO\nSELECT COUNT(*) AS "
                                                   "Pedidos FROM vwPedidos"));
        console.meSQL->setFocus();
        QTest::keyClick(console.meSQL, Qt::Key_F12);
        EXPECT_TRUE(console.console().connection().inTransaction());
        EXPECT_FALSE(Session().inTransaction());
        EXPECT_EQ(console.adDataSet()->rowCount(), 1);

        ExecuteSQL(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, "
                                  "Vendedor) VALUES (3, 1, 120, 2, 1)"));
        EXPECT_TRUE(waitFor(
            [&] {
                return LookupValue(*other, QStringLiteral("vwPedidos"), QString(), QString(),
                                   QString(), QStringLiteral("COUNT(*)"), QVariant())
                           .toInt() == 1;
            },
            15000));
        EXPECT_EQ(LookupValue(*other, QStringLiteral("Remoto_Pedidos"), QString(), QString(),
                              QString(), QStringLiteral("COUNT(*)"), QVariant())
                      .toInt(),
                  0);
        EXPECT_TRUE(console.console().connection().inTransaction());
        console.buCancelar->click();
    });
    EXPECT_FALSE(Session().inTransaction());
    window.reset();
    importing.reset();
    LiberaPAFLancamento();
    ForgetReferenceCaches();
}
