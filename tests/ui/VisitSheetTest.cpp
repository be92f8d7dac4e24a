// The visit sheet driven with the keyboard: the fields it asks for, the start of the visit
// taken from the user's first logon of the day, the sheet printed on the printer chosen and
// what it remembers for the next one; a printer that fails keeps the dialog open.
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmDLConfigImpressora.h"
#include "platform/Clock.h"
#include "service/Forms/fmDLFichas.h"
#include "tests/printing/PrintingTestSupport.h"
#include "tests/support/Teclado.h"
#include "tests/ui/WindowFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// Gives the visit sheet tests one printer file in the test's own folder and two keyboard helpers.
// typeInto lets events run before its keys and pressOK after its one, so that focus and key
// handling are done when the next step looks at the sheet.
class VisitSheetTest : public WindowFixture {
protected:
    QString printerFile() const { return dir.filePath(QStringLiteral("ficha.prn")); }
    // The focus change is processed before the keys go out, because entering a field can alter its
    // text, as the start and the end show below. The field is not cleared first.
    static void typeInto(QWidget* w, const QString& text) {
        w->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(w, text);
    }
    static void pressOK() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(VisitSheetTest, PrintsTheSheetAndRemembersWhatTheNextOneStartsWith) {
    // The user's first logon today was at 08:15.
    const TDateTime today(Clock::Now().datePart());
    // 8 * 3600 + 15 * 60 is 29700 seconds after midnight, which is 08:15. The row carries the
    // session's own user and computer.
    ExecuteWithParams(QStringLiteral("INSERT INTO vwConexoes (Inclusao, UsuarioID, ComputadorID) "
                                     "VALUES (:I, :U, :C)"),
                      QVariantList{(today.toQDateTime().addSecs(8 * 3600 + 15 * 60)),
                                   SessionInfo().CurrentUser.ID, SessionInfo().ComputerID});
    {
        // This block ends the first sheet before the file is read and the second sheet is made.
        T_fmDLFichas sheet;
        // Answers in place of the configuration dialog, so the button click below fills in the
        // printer without a second window.
        sheet.ConfigurePrinter = [&](const QString&) {
            return printerFile() + QStringLiteral(";COLUNAS=48;CODEPAGE=0");
        };
        Teclado::execute(sheet, [&] {
            // Every field is asked for before anything prints.
            pressOK();
            // A failed ASSERT leaves just this lambda; here it keeps last() from being called on
            // an empty list.
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_EQ(boxes.last(), QStringLiteral("O campo 'Impressora' deve ser preenchido"));
            sheet.buConfigurarImpressora->click();
            typeInto(sheet.edEmpresa, QStringLiteral("Bar do Porto"));
            typeInto(sheet.edRequisicao, QStringLiteral("Terminal da mesa nao liga"));
            typeInto(sheet.edTecnico, QStringLiteral("Carlos"));
            // Entering the start fills in the first logon of the day; the end, now.
            sheet.edInicio->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(sheet.edInicio->text(),
                      today.toQDateTime().toString(QStringLiteral("dd/MM/yyyy")) +
                          QStringLiteral(" 08:15"));
            sheet.edTermino->setFocus();
            QCoreApplication::processEvents();
            EXPECT_FALSE(sheet.edTermino->text().trimmed().isEmpty());
            // The time just filled in is selected so that the digits replace it; 1030 is then read
            // as 10:30, as the printed line shows.
            sheet.edTermino->selectAll();
            QTest::keyClicks(sheet.edTermino, QStringLiteral("1030"));
            typeInto(sheet.meSolucao, QStringLiteral("Fonte trocada"));
            typeInto(sheet.edSupervisor, QStringLiteral("Marta"));
            // With no amount the field shows a text instead of a number; the 150 typed next takes
            // its place and prints as R$ 150,00.
            EXPECT_EQ(sheet.edValor->text(), QStringLiteral("(não será cobrado)"));
            typeInto(sheet.edValor, QStringLiteral("150"));
            pressOK();
        });
        EXPECT_TRUE(sheet.fm()->OkPressed);
    }
    // Carriage returns are removed first, so that each entry is a bare line and can be compared
    // whole.
    const QStringList lines = QString::fromLatin1(readAll(printerFile()))
                                  .remove(QLatin1Char('\r'))
                                  .split(QLatin1Char('\n'));
    // Typed in mixed case above, expected in capitals. On failure the whole sheet is printed with
    // the message.
    EXPECT_TRUE(lines.contains(QStringLiteral("Cliente....: BAR DO PORTO")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Requisicao.: TERMINAL DA MESA NAO LIGA")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Solucao....: FONTE TROCADA")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Tecnico....: CARLOS")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Atendimento: ") +
                               today.toQDateTime().toString(QStringLiteral("dd/MM/yyyy")) +
                               QStringLiteral(" de: 08:15 as: 10:30")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Valor......:    R$ 150,00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("                              MARTA             ")));

    // The next sheet starts with the printer, the client and what was typed last.
    T_fmDLFichas next;
    Teclado::execute(next, [&] {
        EXPECT_EQ(next.edImpressora->text(),
                  printerFile() + QStringLiteral(";COLUNAS=48;CODEPAGE=0"));
        EXPECT_EQ(next.edEmpresa->text(), QStringLiteral("BAR DO PORTO"));
        EXPECT_EQ(next.edRequisicao->text(), QStringLiteral("TERMINAL DA MESA NAO LIGA"));
        EXPECT_EQ(next.meSolucao->toPlainText(), QStringLiteral("FONTE TROCADA"));
        EXPECT_EQ(next.edSupervisor->text(), QStringLiteral("MARTA"));
        // The amount is not carried over: the first sheet had 150, this one starts uncharged.
        EXPECT_EQ(next.edValor->text(), QStringLiteral("(não será cobrado)"));
        next.buCancelar->click();
    });
}

TEST_F(VisitSheetTest, APrinterThatFailsKeepsTheSheetOpen) {
    T_fmDLFichas sheet;
    Teclado::execute(sheet, [&] {
        // Writes to the parameter dataset by field name, with no keyboard; fromUtf8 is needed for
        // accented names such as Início.
        const auto set = [&](const char* field, const QVariant& value) {
            sheet.tbParametros.dataFieldByName(QString::fromUtf8(field)).setValue(value);
        };
        set("Impressora", QStringLiteral("socket://127.0.0.1:1;WAIT=1"));
        set("Empresa", QStringLiteral("BAR"));
        set("Requisição", QStringLiteral("R"));
        set("Início", QVariant::fromValue(Clock::Now()));
        set("Término", QVariant::fromValue(TDateTime(Clock::Now().timePart())));
        set("Técnico", QStringLiteral("T"));
        set("Solução", QStringLiteral("S"));
        set("Supervisor", QStringLiteral("M"));
        // pressOK sends its key to the focused widget, so one has to have the focus; writing to
        // the dataset gives it to none.
        sheet.edEmpresa->setFocus();
        pressOK();
        ASSERT_FALSE(boxes.isEmpty());
        // Still on screen and still in edit mode, so the user can choose another printer and try
        // again with what was typed.
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_TRUE(sheet.tbParametros.editing());
        sheet.buCancelar->click();
    });
    EXPECT_FALSE(sheet.fm()->OkPressed);
}

// The printer button opens the printer configuration with the sheet's printer, and what it
// confirms becomes the sheet's printer.
TEST_F(VisitSheetTest, ThePrinterButtonOpensThePrinterConfiguration) {
    T_fmDLFichas sheet;
    Teclado::execute(sheet, [&] {
        QString mostrada;
        const auto configure = [&] {
            sheet.buConfigurarImpressora->click();
            QCoreApplication::processEvents();
        };
        // The handler goes along with the click that opens the configuration, since the click may
        // not return until that window is closed.
        Teclado::whenUp<T_fmDLConfigImpressora>(configure, [&](T_fmDLConfigImpressora& config) {
            config.cbPorta->setEditText(QStringLiteral("socket://127.0.0.1:9100"));
            config.edColunas->setText(QStringLiteral("48"));
            mostrada = config.Configuracao();
            config.buOKClick();
        });
        // Without this check, a handler that did not run would leave both texts empty and the
        // comparison below would pass.
        EXPECT_FALSE(mostrada.isEmpty());
        EXPECT_EQ(sheet.edImpressora->text(), mostrada);
        EXPECT_TRUE(mostrada.contains(QStringLiteral("COLUNAS=48"))) << mostrada.toStdString();
        sheet.done(QDialog::Rejected);
    });
}
