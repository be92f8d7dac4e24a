// "Perfil deste computador" as an administrator meets it from the service window: the
// register on this computer's profile, the rules of a cashier computer, the printer
// configured from it and the additional settings that follow a save.
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fmDBComputadores.h"
#include "Lib/Forms/fmDLConfigImpressora.h"
#include "Lib/MenuPrincipal.h"
#include "tests/support/Teclado.h"
#include "tests/ui/WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using Teclado::whenUp;

namespace {

// Opens the computer register from the main window's menu and works it with mouse and keyboard
// events, on a station with demo data and one cash account added. The steps run while the modal
// window is up, so each test's checks on its controls sit inside the callback and those on stored
// values come after it.
class ComputerRegisterTest : public WindowFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp, because the station's database is built there, with or
        // without the demo data.
        withDemo = true;
        WindowFixture::SetUp();
        // Makes sure that at least one account exists for the cashier test to pick.
        ExecuteSQL(QStringLiteral("INSERT INTO vwContasCorrentes (ContaCorrenteID, "
                                  "ContaCorrenteNome) VALUES (5, 'CAIXA DO SALÃO')"));
    }
    // This computer's profile opened from the menu, driven by the steps, which close it.
    void openProfile(const std::function<void(T_fmDBComputadores&)>& steps) {
        Teclado::whenUp<T_fmDBComputadores>(
            [this] { window->menuAction(MenuNames::ConLocais)->trigger(); }, steps);
    }
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // A check box ticked from the keyboard.
    static void tick(QAbstractButton* b) {
        // Space toggles the box that has the focus, so this ticks only a box that starts out
        // clear.
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
    }
};

} // namespace

// Follows one profile through a whole edit: cashier rules, printer, save, additional settings. The
// windows nest, each driven by its own whenUp, and the values are read back from the database
// after the last one closes.
TEST_F(ComputerRegisterTest, ThisComputersProfileItsCashierRulesAndItsAdditionalSettings) {
    const int computer = SessionInfo().ComputerID;
    // The station belongs to the demo's restaurant, whose environments its service types offer.
    ExecuteSQL(QStringLiteral("UPDATE vwComputadores SET UnidadeID = 1 WHERE ComputadorID = ") +
               QString::number(computer));
    window = createWindow();
    openProfile([&](T_fmDBComputadores& w) {
        EXPECT_EQ(w.windowTitle().left(12), QStringLiteral("Computadores"));
        // Asserted rather than expected, as the checks below read fields of the current record.
        ASSERT_EQ(w.tbDados.recordCount(), 1);
        EXPECT_EQ(w.tbDados.dataFieldByName(QStringLiteral("ComputadorID")).asInteger(), computer);
        EXPECT_EQ(w.edComputador->text(), SessionInfo().OSComputerName);
        EXPECT_TRUE(w.buConfiguracoesAdicionais->isEnabled());
        EXPECT_FALSE(w.cbTipo->isEnabled());

        w.Editar();
        // Emptied first, so that the 1 found after the tick can only come from the cashier rule.
        w.tbDados.dataFieldByName(QStringLiteral("Tipo")).clear();
        tick(w.ckCaixa);
        EXPECT_EQ(w.tbDados.dataFieldByName(QStringLiteral("Tipo")).asInteger(), 1);
        EXPECT_TRUE(w.cbTipo->isEnabled());
        // Type 1 keeps the fiscal printer list disabled and type 3, set below, enables it; the
        // field then returns to 1 for the save.
        EXPECT_FALSE(w.cbImpressoraFiscal->isEnabled());
        w.cbTipo->setCurrentIndex(1);
        w.tbDados.dataFieldByName(QStringLiteral("Tipo")).setValue(3);
        EXPECT_TRUE(w.cbImpressoraFiscal->isEnabled());
        w.tbDados.dataFieldByName(QStringLiteral("Tipo")).setValue(1);
        // A cashier computer names its cash account.
        w.tbDados.dataFieldByName(QStringLiteral("ContaCorrenteID"))
            .setValue(LookupValue(QStringLiteral("vwContasCorrentes"),
                                  QStringLiteral("MIN(ContaCorrenteID)")));
        EXPECT_FALSE(w.tbDados.dataFieldByName(QStringLiteral("ContaCorrenteID")).isNull());

        // The printer, configured in its own window.
        whenUp<T_fmDLConfigImpressora>(
            [&] { click(w.buConfigurarImpressora); },
            [](T_fmDLConfigImpressora& d) {
                d.cbPorta->setEditText(QStringLiteral("socket://127.0.0.1:9100"));
                d.cbDriver->setCurrentIndex(d.cbDriver->findText(QStringLiteral("EPSON_POS")));
                click(d.buOK);
            });
        // The two choices come back as one text: the port, then ";DRIVER=" and the driver's name.
        // The same text is expected in the database at the end.
        EXPECT_EQ(w.edImpressora->text(),
                  QStringLiteral("socket://127.0.0.1:9100;DRIVER=EPSON_POS"));

        // The save opens the additional settings: the scale on COM3.
        const auto save = [&] {
            // The extra rounds of events let the additional settings come up if they are opened by
            // a later event; if save returned before that, whenUp would report that the window did
            // not open.
            click(w.buOK);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        };
        whenUp<T_fmDBComputadores_CA>(save, [computer](T_fmDBComputadores_CA& ca) {
            EXPECT_EQ(ca.windowTitle(), QStringLiteral("Configuações Adicionais"));
            EXPECT_FALSE(ca.cbPorta->isEnabled());
            tick(ca.ckAtiva);
            EXPECT_TRUE(ca.cbPorta->isEnabled());
            // The list counts from 0 and the stored port from 1, so index 2 is read back below as
            // 3, for COM3.
            ca.cbPorta->setCurrentIndex(2);
            EXPECT_EQ(ca.edIntervalo->value(), 3);
            // Changed from the initial 3, so the 8 read back at the end must have come from this
            // window.
            ca.edIntervalo->setValue(8);
            // Guards the index on the next line, which would run past the end of a shorter list.
            ASSERT_EQ(ca.linhas.size(), 7u);
            EXPECT_FALSE(ca.linhas[3].ckAtivo->isEnabled()) << "the unit does not offer it";
            // Every service type offers the unit's environments and every price list, each
            // under its own id, after the unit's own choice.
            const auto rows = [](const QString& statement) {
                // Builds the expected list as "name=id" lines: a record with id 2 and name SALA
                // becomes "SALA=2". The unit's own choice comes first and has no id.
                QStringList out{QStringLiteral("(Da unidade)=")};
                const TOneOffQuery q(statement);
                for (q->first(); !q.empty() && !q->eof(); q->next())
                    out << q->field(1).asString() + QLatin1Char('=') + q->field(0).asString();
                return out;
            };
            // Writes a combo box in the same "text=data" form, so that one comparison covers the
            // texts, the ids and their order.
            const auto offered = [](const QComboBox* c) {
                QStringList out;
                for (int i = 0; i < c->count(); ++i)
                    out << c->itemText(i) + QLatin1Char('=') + c->itemData(i).toString();
                return out;
            };
            // Found through the computer's UnidadeID, which the start of the test set to 1.
            const QStringList ambientes = rows(
                QStringLiteral("SELECT AmbienteID, AmbienteNome FROM vwUnidadesAmbientes WHERE "
                               "UnidadeID = (SELECT UnidadeID FROM vwComputadores WHERE "
                               "ComputadorID = %1)")
                    .arg(computer));
            const QStringList precos =
                rows(QStringLiteral("SELECT PrecoID, PrecoNome FROM vwPrecos ORDER BY PrecoNome"));
            // More than one entry means there is something besides the unit's own choice;
            // otherwise the comparisons below would prove little.
            ASSERT_GT(ambientes.size(), 1);
            ASSERT_GT(precos.size(), 1);
            for (const auto& l : ca.linhas) {
                EXPECT_EQ(offered(l.cbAmbiente), ambientes) << l.ckAtivo->text().toStdString();
                EXPECT_EQ(offered(l.cbPreco), precos) << l.ckAtivo->text().toStdString();
            }
            click(ca.buOK);
        });
        // The register is still open after the save and has to be closed here, or whenUp fails the
        // test.
        w.reject();
    });
    // No box may have come up on the way, so neither the edit nor the save raised a notice or a
    // question.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    // Dropped so that the reads below test what was stored rather than values kept in memory.
    ForgetConfigCache();
    EXPECT_EQ(ReadComputerConfig(computer, QStringLiteral("CONFIGURAÇÕES"),
                                 QStringLiteral("BalançaPorta"), 0),
              3);
    EXPECT_EQ(ReadComputerConfig(computer, QStringLiteral("TERMINAL"), QStringLiteral("Timer"), 0),
              8);
    EXPECT_EQ(LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("Impressora"),
                          QStringLiteral("ComputadorID = ") + QString::number(computer))
                  .toString(),
              QStringLiteral("socket://127.0.0.1:9100;DRIVER=EPSON_POS"));
    EXPECT_EQ(LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("Caixa"),
                          QStringLiteral("ComputadorID = ") + QString::number(computer))
                  .toInt(),
              1);
}

// A computer without a profile of its own starts one, with its name.
TEST_F(ComputerRegisterTest, AComputerWithoutAProfileStartsOne) {
    // The main window is created while the record still matches this computer; only then is the
    // record renamed.
    window = createWindow();
    // The record stays but carries another OS name, so the register finds no profile for this
    // computer and starts a new one.
    ExecuteSQL(QStringLiteral("UPDATE vwComputadores SET ComputadorNomeSO = 'OUTRO' WHERE "
                              "ComputadorID = ") +
               QString::number(SessionInfo().ComputerID));
    openProfile([](T_fmDBComputadores& w) {
        EXPECT_EQ(w.tbDados.state(), TDataSetState::Insert);
        // The new profile takes the OS name in capitals, hence the conversion of the expected
        // text.
        EXPECT_EQ(w.edComputador->text(), SessionInfo().OSComputerName.toUpper());
        EXPECT_TRUE(w.ckAtivo->isChecked());
        // The additional settings stay disabled while the new record has not been saved.
        EXPECT_FALSE(w.buConfiguracoesAdicionais->isEnabled());
        w.buCancelarClick();
        // Cancelling may already have closed the window, so it is rejected only if it is still the
        // active modal one.
        if (QApplication::activeModalWidget() == &w) w.reject();
    });
}
