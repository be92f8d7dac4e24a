// The settings windows as an administrator meets them on the demo station: the general
// settings opened from the service window, changed and read back by the service; the
// printer configuration, its test page printed on a network printer on loopback.
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fmDLConfigImpressora.h"
#include "Lib/Forms/fmDLConfiguracoes.h"
#include "platform/Spooler.h"
#include "platform/UserInterface.h"
#include "printing/PaginaDeTeste.h"
#include "printing/PrinterModels.h"
#include "service/FuncoesTerminal.h"
#include "tests/printing/PrintingTestSupport.h"
#include "tests/support/Respostas.h"
#include "tests/support/Teclado.h"
#include "tests/ui/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

using Teclado::whenUp;

namespace {

class SettingsWindowsTest : public WindowFixture {
protected:
    void SetUp() override {
        withDemo = true;
        WindowFixture::SetUp();
    }
    void TearDown() override {
        SetImpressaoDeTeste({});
        WindowFixture::TearDown();
    }
    static QStringList nodes(const QTreeWidget* tree) {
        QStringList captions;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            captions << tree->topLevelItem(i)->text(0);
        return captions;
    }
    static void select(T_fmDLConfiguracoes& d, const QString& caption) {
        const QList<QTreeWidgetItem*> found = d.tvPages->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        d.tvPages->setCurrentItem(found.first());
    }
    static void typeInto(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, text);
    }
    // How many rows the store holds for a key of a computer.
    static int stored(qint64 computer, const QString& section, const QString& key) {
        return LookupWithParams(QStringLiteral("SELECT COUNT(*) FROM vwComputadoresConfigs WHERE "
                                               "(ComputadorID = :C) AND (Chave = :K)"),
                                QVariantList{computer, QStringLiteral("\\") + section +
                                                           QStringLiteral("\\") + key})
            .toInt();
    }
    static const inline QString kSecao = QStringLiteral("CONFIGURAÇÕES");
};

} // namespace

// "Configurações..." of the window's tool bar and of the tray's menu is one action, and it
// opens the general settings.
TEST_F(SettingsWindowsTest, TheServiceWindowAndTheTrayOpenTheGeneralSettings) {
    window = createWindow();
    EXPECT_TRUE(window->pmOpcoes->actions().contains(window->acConfiguracoes));
    whenUp<T_fmDLConfiguracoes>([&] { window->acConfiguracoes->trigger(); },
                                [](T_fmDLConfiguracoes& d) {
                                    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configurações"));
                                    QTest::mouseClick(d.buCancelar, Qt::LeftButton);
                                });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

// The tree is the only navigation, over the pages this program offers; OK writes only what
// was changed, and the import interval goes to this computer's own record, where the
// service reads it at its next cycle.
TEST_F(SettingsWindowsTest, WritesWhatWasChangedAndTheServiceReadsItAtItsNextCycle) {
    window = createWindow();
    EXPECT_EQ(TerminalTimerSeconds(), 3);
    const int computer = SessionInfo().ComputerID;
    ASSERT_GT(computer, 0);
    whenUp<T_fmDLConfiguracoes>(
        [&] { window->acConfiguracoes->trigger(); },
        [&](T_fmDLConfiguracoes& d) {
            EXPECT_EQ(nodes(d.tvPages),
                      (QStringList{QStringLiteral("Geral"), QStringLiteral("Restaurante"),
                                   QStringLiteral("Lançamentos"), QStringLiteral("Terminal")}));
            EXPECT_TRUE(d.pcPages->tabBar()->isHidden());
            select(d, QStringLiteral("Restaurante"));
            EXPECT_EQ(d.pcPages->currentWidget(), d.tsRestaurante);
            EXPECT_EQ(d.edHoraInicial->time(), QTime(7, 0));
            // Tab into the edit selects the hour; two digits fill it and move on to the minutes.
            d.edHoraInicial->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(d.edHoraInicial, QStringLiteral("0530"));
            EXPECT_EQ(d.edHoraInicial->time(), QTime(5, 30))
                << d.edHoraInicial->text().toStdString();
            QTest::mouseClick(d.ckArredondar, Qt::LeftButton);
            select(d, QStringLiteral("Terminal"));
            EXPECT_EQ(d.edIntervalo->value(), 3);
            typeInto(d.edIntervalo, QStringLiteral("1"));
            QTest::mouseClick(d.buOK, Qt::LeftButton);
        });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    ForgetConfigCache();
    EXPECT_NEAR(ReadComputerConfig(0, kSecao, QStringLiteral("HoraInicial"), 0.0), 5.5 / 24, 1e-6);
    EXPECT_TRUE(ReadComputerConfig(0, kSecao, QStringLiteral("Arredondar"), false));
    EXPECT_EQ(ReadComputerConfig(computer, QStringLiteral("TERMINAL"), QStringLiteral("Timer"), 0),
              1);
    // Shown but not touched: not written.
    EXPECT_EQ(stored(0, kSecao, QStringLiteral("BaixaComposições")), 0);
    EXPECT_EQ(stored(0, kSecao, QStringLiteral("DiasDeRetenção")), 0);
    EXPECT_EQ(stored(0, QStringLiteral("TERMINAL"), QStringLiteral("Timer")), 0);

    // The service keeps the interval it read until its next cycle tells it the settings moved.
    EXPECT_EQ(TerminalTimerSeconds(), 1);
}

// A lock of the records takes a number of days, told as "Dias"; administrators included
// store it negative; the selected page is remembered for the next opening.
TEST_F(SettingsWindowsTest, TheLocksTakeTheirDaysAndThePageIsRemembered) {
    window = createWindow();
    whenUp<T_fmDLConfiguracoes>(
        [&] { window->acConfiguracoes->trigger(); },
        [&](T_fmDLConfiguracoes& d) {
            select(d, QStringLiteral("Lançamentos"));
            EXPECT_FALSE(d.edDiasLancamentos->isEnabled());
            EXPECT_FALSE(d.ckLancamentosAdministradores->isEnabled());
            QTest::mouseClick(d.ckBloquearLancamentos, Qt::LeftButton);
            EXPECT_TRUE(d.edDiasLancamentos->isEnabled());
            EXPECT_TRUE(d.ckLancamentosAdministradores->isEnabled());
            QTest::mouseClick(d.buOK, Qt::LeftButton);
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].contains(QLatin1String("Dias"))) << boxes[0].toStdString();
            EXPECT_EQ(QApplication::focusWidget(), d.edDiasLancamentos);
            QTest::keyClicks(d.edDiasLancamentos, QStringLiteral("30"));
            QTest::mouseClick(d.ckLancamentosAdministradores, Qt::LeftButton);
            QTest::mouseClick(d.buOK, Qt::LeftButton);
        });
    ForgetConfigCache();
    EXPECT_EQ(ReadComputerConfig(0, kSecao, QStringLiteral("BloquearLançamentos"), 0), -30);
    EXPECT_EQ(stored(0, kSecao, QStringLiteral("BloquearRelatórios")), 0);
    whenUp<T_fmDLConfiguracoes>([&] { window->acConfiguracoes->trigger(); },
                                [&](T_fmDLConfiguracoes& d) {
                                    EXPECT_EQ(d.pcPages->currentWidget(), d.tsLancamentos);
                                    EXPECT_TRUE(d.ckBloquearLancamentos->isChecked());
                                    EXPECT_EQ(d.edDiasLancamentos->text(), QStringLiteral("30"));
                                    EXPECT_TRUE(d.ckLancamentosAdministradores->isChecked());
                                    QTest::mouseClick(d.buCancelar, Qt::LeftButton);
                                });
}

// ---- Printer configuration ------------------------------------------------------------------

TEST_F(SettingsWindowsTest, APrinterTextIsShownOptionByOptionAndWrittenBackAsItWas) {
    const QString text = QStringLiteral("$EPSON TM;DRIVER=EPSON_POS;COLUNAS=48");
    QString result;
    whenUp<T_fmDLConfigImpressora>(
        [&] { result = ConfigurarImpressora(text, false); },
        [&](T_fmDLConfigImpressora& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Configurações de impressora"));
            EXPECT_EQ(d.cbPorta->currentText(), QStringLiteral("$EPSON TM"));
            EXPECT_EQ(d.cbDriver->currentText(), QStringLiteral("EPSON_POS"));
            EXPECT_EQ(d.edColunas->text(), QStringLiteral("48"));
            EXPECT_EQ(d.cbCodePage->currentText(), QStringLiteral("(Default)"));
            for (const QCheckBox* c :
                 {d.ckCondensado, d.ckExpandido, d.ckCodigoDeBarras, d.ckGuilhotina})
                EXPECT_EQ(c->checkState(), Qt::PartiallyChecked) << c->objectName().toStdString();
            QTest::mouseClick(d.buOK, Qt::LeftButton);
        });
    EXPECT_EQ(result, text);

    // "Cortar papel" unticked writes GUILHOTINA=0; the device list offers the installed
    // queues and the special devices.
    whenUp<T_fmDLConfigImpressora>(
        [&] { result = ConfigurarImpressora(text, false); },
        [&](T_fmDLConfigImpressora& d) {
            QTest::mouseClick(d.ckGuilhotina, Qt::LeftButton); // undecided -> ticked
            QTest::mouseClick(d.ckGuilhotina, Qt::LeftButton); // ticked -> unticked
            QStringList offered;
            for (int i = 0; i < d.cbPorta->count(); ++i)
                offered << d.cbPorta->itemText(i);
            QStringList expected;
            for (const QString& queue : Spooler::InstalledPrinters())
                expected << QLatin1Char('$') + queue;
            expected << QStringLiteral("FILE:") << QStringLiteral("MEM:") << QStringLiteral("TEXT:")
                     << QStringLiteral("RICHTEXT:") << QStringLiteral("LOCAL:");
            EXPECT_EQ(offered, expected);
            EXPECT_EQ(d.cbPorta->currentText(), QStringLiteral("$EPSON TM"));
            QTest::mouseClick(d.buOK, Qt::LeftButton);
        });
    EXPECT_EQ(result, text + QStringLiteral(";GUILHOTINA=0"));

    // Without a device OK refuses and the window stays; Cancel answers nothing.
    whenUp<T_fmDLConfigImpressora>([&] { result = ConfigurarImpressora(text, false); },
                                   [&](T_fmDLConfigImpressora& d) {
                                       d.cbPorta->setEditText(QString());
                                       QTest::mouseClick(d.buOK, Qt::LeftButton);
                                       EXPECT_EQ(QApplication::activeModalWidget(), &d);
                                       EXPECT_TRUE(d.cbPorta->hasFocus());
                                       QTest::mouseClick(d.buCancelar, Qt::LeftButton);
                                   });
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Por favor, informe a porta de impressão.")});
    EXPECT_TRUE(result.isEmpty());
}

// "Teste >>" prints the test page through the configuration as it stands in the window (not
// as it was given), on a network printer on loopback; with -1 copies nothing is printed.
TEST_F(SettingsWindowsTest, TheTestPageArrivesAtANetworkPrinter) {
    InstalarImpressaoDeTeste();
    RawPrinterListener printer;
    ASSERT_TRUE(printer.listening());
    whenUp<T_fmDLConfigImpressora>(
        [&] { ConfigurarImpressora(QStringLiteral("FILE:;DRIVER=BEMATECH"), false); },
        [&](T_fmDLConfigImpressora& d) {
            d.cbPorta->setEditText(QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()));
            typeInto(d.edColunas, QStringLiteral("40"));
            typeInto(d.edCopias, QStringLiteral("-1"));
            QTest::mouseClick(d.buTeste, Qt::LeftButton);
            EXPECT_EQ(boxes, QStringList{QStringLiteral("Caro usuário, quando o número de cópias "
                                                        "é \"-1\" não há impressão.")});
            typeInto(d.edCopias, QStringLiteral("1"));
            QTest::mouseClick(d.buTeste, Qt::LeftButton);
            EXPECT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('|')).toStdString();
            QTest::mouseClick(d.buCancelar, Qt::LeftButton);
        });
    ASSERT_TRUE(printer.waitFor(1, 10000));
    EXPECT_EQ(printer.documents().size(), 1);
    const QByteArray page = printer.documents().first();
    EXPECT_TRUE(page.startsWith(PrinterCode(pmBEMATECH).BeginCmd));
    EXPECT_TRUE(page.contains("TESTE DE IMPRESS\xC7O"));
    EXPECT_TRUE(page.contains("Comprimido Expandido "));
}

// Turning accent removal on for the first time offers to remove the accents already stored:
// a verified backup is taken, and only the names, descriptions and notes lose them.
TEST_F(SettingsWindowsTest, TurningAccentRemovalOnOffersToRemoveTheStoredAccents) {
    WriteComputerConfig(0, kSecao, QStringLiteral("SemAcentuacao"), false);
    ExecuteSQL(QStringLiteral("UPDATE vwProdutos SET ProdutoNome = 'PORÇÃO DE FRITAS' WHERE "
                              "ProdutoID = 120"));
    UserInterface::SetBoxHandler(AnsweringYes(boxes));
    window = createWindow();
    whenUp<T_fmDLConfiguracoes>([&] { window->acConfiguracoes->trigger(); },
                                [&](T_fmDLConfiguracoes& d) {
                                    select(d, QStringLiteral("Geral"));
                                    EXPECT_FALSE(d.ckSemAcentuacao->isChecked());
                                    d.ckSemAcentuacao->setFocus();
                                    QTest::keyClick(d.ckSemAcentuacao, Qt::Key_Space);
                                    QTest::mouseClick(d.buOK, Qt::LeftButton);
                                });
    ASSERT_EQ(boxes.size(), 3) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("A partir de agora")));
    EXPECT_EQ(boxes[1], QStringLiteral("Gravar a eliminação dos acentos?"));
    EXPECT_TRUE(boxes[2].contains(QStringLiteral("Cópia de segurança feita antes: ")));
    ForgetConfigCache();
    EXPECT_TRUE(ReadComputerConfig(0, kSecao, QStringLiteral("SemAcentuacao"), false));
    EXPECT_EQ(LookupValue(QStringLiteral("vwProdutos"), QStringLiteral("ProdutoNome"),
                          QStringLiteral("ProdutoID = 120"))
                  .toString(),
              QStringLiteral("PORCAO DE FRITAS"));
    // The keys of the settings keep their accents.
    EXPECT_EQ(stored(0, kSecao, QStringLiteral("SemAcentuacao")), 1);
}
