// A logoff on the service window: the program's import keeps taking the handheld orders and
// printing their tickets while the logon dialog waits, and the next logon gives the window
// its new user without touching the session or the service.
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/MenuPrincipal.h"
#include "Lib/Senhas.h"
#include "ledger/PAFLancamento.h"
#include "reference/Referencias.h"
#include "service/ImportarPedidos.h"
#include "tests/printing/PrintingTestSupport.h"
#include "tests/ui/WindowFixture.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class LogoffTest : public WindowFixture {
protected:
    void SetUp() override {
        withDemo = true;
        WindowFixture::SetUp();
        ForgetReferenceCaches();
        ExecuteWithParams(QStringLiteral("UPDATE vwImpressoras SET Configuracao = :C WHERE "
                                         "ImpressoraID = 1"),
                          QStringLiteral("socket://127.0.0.1:%1;COLUNAS=40").arg(cozinha.port()));
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome, UsuarioApelido, "
                                         "Ativo, Senha) VALUES ('MARIA', 'maria', 1, :S)"),
                          StoredPassword(QStringLiteral("Caixa-22")));
        setTimer(1);
    }
    void TearDown() override {
        window.reset();
        importing.reset();
        LiberaPAFLancamento();
        ForgetReferenceCaches();
        WindowFixture::TearDown();
    }
    static void order(int attendance, qint64 product, double quantity) {
        ExecuteWithParams(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, "
                                         "Qde, Vendedor) VALUES (:A, 1, :P, :Q, 1)"),
                          QVariantList{attendance, product, quantity});
    }
    static int count(const QString& table, const QString& condition = QString()) {
        return LookupValue(table, QStringLiteral("COUNT(*)"), condition).toInt();
    }

    RawPrinterListener cozinha;
    std::unique_ptr<TServicoPedidos> importing; // the program's own import cycle
};

TEST_F(LogoffTest, OrdersArePrintedWhileTheWindowsWaitAndTheNextLogonChangesOnlyTheUser) {
    importing = std::make_unique<TServicoPedidos>(ImportarPedidos, log);
    window = std::make_unique<T_fmPRQuirel>(*importing, addOns.path());
    ASSERT_TRUE(waitFor([&] { return importing->Running(); }, 5000));
    const qint64 session = SessionInfo().ConnectionID;
    ASSERT_EQ(SessionInfo().CurrentUser.Name, QStringLiteral("ADMIN"));
    window->show();

    window->menuAction(MenuNames::EfetuarLogoff)->trigger();
    T_dlLogin* logon = window->logonDialog();
    ASSERT_NE(logon, nullptr);
    EXPECT_TRUE(window->LoggedOff());
    EXPECT_TRUE(logon->isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(SessionInfo().CurrentUser.Name.isEmpty());
    EXPECT_TRUE(logon->edUsuario->text().isEmpty()); // nobody is proposed after a logoff
    // The tray asks for a logon before it opens anything.
    window->meAbrirOQuirel->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->logonDialog(), logon);

    // Two tables order while nobody is logged on.
    order(3, 120, 2);
    order(3, 110, 0.35);
    order(4, 120, 1);
    ASSERT_TRUE(waitFor([&] { return cozinha.documents().size() == 2; }, 10000))
        << cozinha.documents().size();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 2);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("(Status & 512) = 512")), 2);
    EXPECT_TRUE(logon->isVisible());

    // Another user logs on: the window shows with its new user, in the same session, and the
    // service has run on without a restart.
    logon->edUsuario->setFocus();
    QTest::keyClicks(logon->edUsuario, QStringLiteral("MARIA"));
    QTest::keyClick(logon->edUsuario, Qt::Key_Tab);
    QTest::keyClicks(logon->edSenha, QStringLiteral("Caixa-22"));
    QTest::keyClick(logon->edSenha, Qt::Key_F12);
    ASSERT_TRUE(waitFor([&] { return !window->logonDialog(); }, 2000));
    EXPECT_FALSE(window->LoggedOff());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(SessionInfo().CurrentUser.Name, QStringLiteral("MARIA"));
    EXPECT_EQ(SessionInfo().ConnectionID, session);
    EXPECT_EQ(window->menuAction(MenuNames::Usuario)->text(), QStringLiteral("MARIA"));
    EXPECT_EQ(window->menuAction(MenuNames::EfetuarLogoff)->text(),
              QStringLiteral("Efetuar &logoff de MARIA..."));
    // MARIA is no administrator: the procedures are ADMIN's alone.
    EXPECT_EQ(window->subMenu(MenuNames::Procedimentos), nullptr);
    EXPECT_TRUE(importing->Running());
    EXPECT_GE(window->lvPedidos->topLevelItemCount(), 5); // two orders and their three items

    // Nothing is imported or printed twice.
    order(4, 120, 1);
    ASSERT_TRUE(waitFor([&] { return cozinha.documents().size() == 3; }, 10000));
    QTest::qWait(1500);
    EXPECT_EQ(cozinha.documents().size(), 3);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 3);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("Fator <> 0")), 4);
}

// Cancel leaves the windows without a user; the intake goes on and the tray asks again.
TEST_F(LogoffTest, ACancelledLogonLeavesTheWindowsLockedAndTheTrayAsksAgain) {
    window = createWindow();
    window->menuAction(MenuNames::EfetuarLogoff)->trigger();
    ASSERT_NE(window->logonDialog(), nullptr);
    window->logonDialog()->buCancelar->click();
    ASSERT_TRUE(waitFor([&] { return !window->logonDialog(); }, 2000));
    EXPECT_TRUE(window->LoggedOff());
    EXPECT_FALSE(window->isVisible());
    const int before = cycles;
    ASSERT_TRUE(waitFor([&] { return cycles > before; }, 5000)); // the cycles go on

    window->meSair->trigger(); // no exit without a user
    ASSERT_NE(window->logonDialog(), nullptr);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(window->FFlagClose);
    window->logonDialog()->buCancelar->click();
}

} // namespace
