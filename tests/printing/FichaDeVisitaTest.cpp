// The visit sheet as the printer receives it: its lines in a plain printer's width, the long
// texts cut behind their labels, the charge only when there is one.
#include "printing/FichaDeVisita.h"
#include "printing/TextPrinter.h"
#include "tests/printing/PrintingTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A filled-in visit sheet is printed through ImprimirFichaDeVisita to a device file, and the
// file's lines are compared with the expected ones. ficha() gives a complete sheet without a
// charge, which the tests print as it is or alter for their case; printed() does the printing and
// turns the bytes back into lines. The printer lives in an inner block, so it is gone before the
// file is read. CODEPAGE=0 keeps the output free of accents, so it can be compared as plain text.
TFichaDeVisita ficha() {
    TFichaDeVisita f;
    f.Empresa = QStringLiteral("Restaurante Beira-Mar");
    // Long enough for three rows: the label takes 13 of the 48 columns, which leaves pieces of 35
    // characters, cut by count and not at word ends.
    f.Requisicao = QStringLiteral("Impressora da cozinha não imprime os pedidos do salão desde "
                                  "ontem à noite");
    f.Inicio = TDateTime::fromText(QStringLiteral("2026-12-24 08:30:00"));
    // A time without a date; the sheet prints the date of Inicio and only the hour of each end.
    f.Termino = TDateTime::fromTime(10, 5, 0);
    f.Tecnico = QStringLiteral("CARLOS");
    // The line break starts a new row, indented by 13 columns to stand under the first.
    f.Solucao = QStringLiteral("Cabo trocado.\nFila reconfigurada.");
    f.Supervisor = QStringLiteral("MARTA");
    return f;
}

// The list ends in an empty entry, because the file ends in a line break and split also returns
// what follows it.
QStringList printed(const TFichaDeVisita& f) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ficha.prn"));
    {
        TTextPrinter p(path + QStringLiteral(";COLUNAS=48;CODEPAGE=0"));
        TFichaDeVisitaOrigem o;
        o.Empresa = QStringLiteral("Quirel Sistemas");
        // The header shows seven digits: a longer number keeps its last seven, here 3456789, and a
        // shorter one is filled with zeros, as 42 is below.
        o.ConnectionID = 123456789;
        o.Usuario = QStringLiteral("ADMIN");
        o.Agora = TDateTime::fromText(QStringLiteral("2026-12-24 11:02:00"));
        ImprimirFichaDeVisita(p, f, o);
    }
    return QString::fromLatin1(readAll(path)).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
}

} // namespace

// In the second line the number and user take 18 columns and the date with its leading space 17,
// so 13 asterisks fill the row to 48.
TEST(FichaDeVisita, PrintsEachPartInThePrintersWidth) {
    // A plain printer of 48 columns (no wide or condensed type), accents transliterated.
    EXPECT_EQ(printed(ficha()),
              (QStringList{
                  "QUIREL SISTEMAS",
                  "CN: 3456789 ADMIN ************* 24/12/2026 11:02",
                  QString(48, '-'),
                  "                FICHA DE VISITA                 ",
                  QString(48, '-'),
                  "Cliente....: Restaurante Beira-Mar",
                  "Requisicao.: Impressora da cozinha nao imprime o",
                  "             s pedidos do salao desde ontem a no",
                  "             ite",
                  "Solucao....: Cabo trocado.",
                  "             Fila reconfigurada.",
                  "Tecnico....: CARLOS",
                  "Atendimento: 24/12/2026 de: 08:30 as: 10:05",
                  "",
                  "",
                  "",
                  "                  ______________________________",
                  "                              MARTA             ",
                  QString(48, '='),
                  "",
              }));
}

// The amount is set right in the 13 characters after the colon: 150.0 gets four leading spaces,
// and 1234.5, longer by its thousands point and a digit, gets two.
TEST(FichaDeVisita, TheChargeLineOnlyForAValueAboveZero) {
    const struct {
        std::optional<double> value;
        const char* line; // null: no line
    } cases[] = {
        {std::nullopt, nullptr},
        {0.0, nullptr},
        {150.0, "Valor......:    R$ 150,00"},
        {1234.5, "Valor......:  R$ 1.234,50"},
    };
    for (const auto& c : cases) {
        TFichaDeVisita f = ficha();
        f.Valor = c.value;
        const QStringList lines = printed(f);
        const QStringList charged = lines.filter(QStringLiteral("Valor......:"));
        if (!c.line) {
            EXPECT_TRUE(charged.isEmpty()) << charged.join('|').toStdString();
            continue;
        }
        // Stops the test when the line is missing, since charged[0] below would be out of range.
        ASSERT_EQ(charged.size(), 1);
        EXPECT_EQ(charged[0], QString::fromUtf8(c.line));
        // Right after the time of the visit.
        EXPECT_EQ(lines.indexOf(charged[0]),
                  lines.indexOf(QStringLiteral("Atendimento: 24/12/2026 de: 08:30 as: 10:05")) + 1);
    }
}

TEST(FichaDeVisita, AUserNameTooLongForTheHeaderIsCutBeforeTheDate) {
    TFichaDeVisita f = ficha();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ficha.prn"));
    {
        TTextPrinter p(path + QStringLiteral(";COLUNAS=40;CODEPAGE=0"));
        TFichaDeVisitaOrigem o;
        o.ConnectionID = 42;
        o.Usuario = QStringLiteral("MARIA DAS GRACAS DO NASCIMENTO");
        o.Agora = TDateTime::fromText(QStringLiteral("2026-12-24 11:02:00"));
        ImprimirFichaDeVisita(p, f, o);
    }
    const QStringList lines =
        QString::fromLatin1(readAll(path)).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 2);
    // The number part takes 12 of the 40 columns and the date with its space 17, which leaves 11
    // for the name: "MARIA DAS G".
    EXPECT_EQ(lines[1], QStringLiteral("CN: 0000042 MARIA DAS G 24/12/2026 11:02"));
}
