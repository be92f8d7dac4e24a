// The configuration store on the embedded database: typed reads and writes, computer 0,
// the kept switches and the nomenclatures.
#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Its 13 characters enter the arithmetic of the key length test below, so another name here would
// move that limit.
const QString kSection = QStringLiteral("CONFIGURAÇÕES");

// The names, switches and the check of computer 0 are kept between calls. Forgetting them before
// and after each test stops one test from answering with what another read.
class ConfigTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ForgetConfigCache();
    }
    void TearDown() override {
        ForgetConfigCache();
        DatabaseTest::TearDown();
    }

    // The stored row of a setting: ValorString, ValorMemo, ValorReal, Status, Edicao.
    static QVariantList row(qint64 computer, const QString& key) {
        // Goes straight to the view, past the reading functions, so a test can see which column
        // holds what. The key is the full one, with its leading backslash. Without a row the list
        // is empty, and value(i) then gives an invalid QVariant instead of failing.
        return LookupValue(Session(), QStringLiteral("vwComputadoresConfigs"), QString(), QString(),
                           QStringLiteral("(ComputadorID = %1) AND (Chave = %2)")
                               .arg(computer)
                               .arg(QuoteText(key)),
                           QStringLiteral("ValorString, ValorMemo, ValorReal, Status, Edicao"),
                           QVariant())
            .toList();
    }
    // The condition goes in as SQL text, so the caller writes the quotes around its values.
    static int rowCount(const QString& condition) {
        return LookupValue(QStringLiteral("vwComputadoresConfigs"), QStringLiteral("COUNT(*)"),
                           condition)
            .toInt();
    }
};

} // namespace

// Each form writes both value columns, so every form reads a value back, not the default.
TEST_F(ConfigTest, EveryFormReadsWhatAnyFormWrote) {
    // One write and what each of the four reading forms must give back for it.
    struct Case {
        const char* key;
        std::function<void()> write;
        QString text;
        int integer;
        bool boolean;
        double real;
    };
    // Each write waits in a lambda until the loop runs it under its own trace. A real read as an
    // integer is rounded, not cut: 2.75 gives 3. A text that is no number gives 0 and not the
    // default, because its row exists. 0.1 comes back as 0.100000001490116, the nearest single
    // precision value shown with 15 digits.
    const std::vector<Case> cases = {
        {"Texto",
         [] { WriteComputerConfig(0, kSection, QStringLiteral("Texto"), QStringLiteral("abc")); },
         QStringLiteral("abc"), 0, false, 0.0},
        {"Inteiro", [] { WriteComputerConfig(0, kSection, QStringLiteral("Inteiro"), 5); },
         QStringLiteral("5"), 5, false, 5.0},
        {"Um", [] { WriteComputerConfig(0, kSection, QStringLiteral("Um"), 1); },
         QStringLiteral("1"), 1, true, 1.0},
        {"Ligado", [] { WriteComputerConfig(0, kSection, QStringLiteral("Ligado"), true); },
         QStringLiteral("1"), 1, true, 1.0},
        {"Desligado", [] { WriteComputerConfig(0, kSection, QStringLiteral("Desligado"), false); },
         QStringLiteral("0"), 0, false, 0.0},
        {"Real", [] { WriteComputerConfig(0, kSection, QStringLiteral("Real"), 2.75); },
         QStringLiteral("2.75"), 3, false, 2.75},
        {"Negativo", [] { WriteComputerConfig(0, kSection, QStringLiteral("Negativo"), -1.25); },
         QStringLiteral("-1.25"), -1, false, -1.25},
        // An empty text leaves only the number to read as text.
        {"Vazio", [] { WriteComputerConfig(0, kSection, QStringLiteral("Vazio"), ""); },
         QStringLiteral("0"), 0, false, 0.0},
        // The column holds single precision, on every engine.
        {"Decimo", [] { WriteComputerConfig(0, kSection, QStringLiteral("Decimo"), 0.1); },
         QString::number(double(0.1f), 'g', 15), 0, false, double(0.1f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.write();
        const QString key = QString::fromUtf8(c.key);
        // The defaults here and in the next three reads differ from every expected result, so a
        // read that fell back to its default would fail.
        EXPECT_EQ(ReadComputerConfig(0, kSection, key, "padrão"), c.text);
        EXPECT_EQ(ReadComputerConfig(0, kSection, key, 99), c.integer);
        EXPECT_EQ(ReadComputerConfig(0, kSection, key, !c.boolean), c.boolean);
        EXPECT_DOUBLE_EQ(ReadComputerConfig(0, kSection, key, 99.5), c.real);
    }
    // A text stores 0 and a number stores '' (not NULL) in the other column.
    EXPECT_EQ(row(0, QStringLiteral("\\CONFIGURAÇÕES\\Texto")).value(2).toDouble(), 0.0);
    const QVariantList number = row(0, QStringLiteral("\\CONFIGURAÇÕES\\Inteiro"));
    // A null and an empty QString compare equal, so the next check alone would also pass for NULL.
    ASSERT_FALSE(number.value(0).isNull());
    EXPECT_EQ(number.value(0).toString(), QString());
    EXPECT_EQ(number.value(3).toInt(), 0);
}

TEST_F(ConfigTest, AKeyWithoutRowGivesTheDefaultInEveryForm) {
    const QString key = QStringLiteral("Ausente");
    EXPECT_EQ(ReadComputerConfig(0, kSection, key, "padrão"), QStringLiteral("padrão"));
    EXPECT_EQ(ReadComputerConfig(0, kSection, key, QString()), QString());
    // A default comes back as it was given, in the type of the form that was called.
    EXPECT_EQ(ReadComputerConfig(0, kSection, key, 7), 7);
    EXPECT_TRUE(ReadComputerConfig(0, kSection, key, true));
    EXPECT_FALSE(ReadComputerConfig(0, kSection, key, false));
    EXPECT_DOUBLE_EQ(ReadComputerConfig(0, kSection, key, 1.5), 1.5);
    // The boolean form is true for a stored 1 only.
    WriteComputerConfig(0, kSection, key, 2);
    // The stored 2 decides, not the default: the answer is false although true was offered.
    EXPECT_FALSE(ReadComputerConfig(0, kSection, key, true));
    // Rounding comes before the comparison, so 0.6 counts as 1 and reads as true.
    WriteComputerConfig(0, kSection, key, 0.6);
    EXPECT_TRUE(ReadComputerConfig(0, kSection, key, false));
}

TEST_F(ConfigTest, KeysJoinSectionAndKeyAndComputersKeepTheirOwn) {
    // Settings belong to a computer, so computer 7 is recorded before anything is written for it.
    ExecuteSQL(QStringLiteral("INSERT INTO vwComputadores (ComputadorID, ComputadorNome) "
                              "VALUES (7, 'CAIXA7')"));
    WriteComputerConfig(0, kSection, QStringLiteral("Logotipo\\Caminho"),
                        QStringLiteral("C:\\logo.bmp"));
    WriteComputerConfig(7, kSection, QStringLiteral("Logotipo\\Caminho"),
                        QStringLiteral("o 'sete'"));
    // The stored key is a backslash, the section, a backslash and the key, and a key may hold
    // backslashes of its own.
    EXPECT_EQ(row(0, QStringLiteral("\\CONFIGURAÇÕES\\Logotipo\\Caminho")).value(0).toString(),
              QStringLiteral("C:\\logo.bmp"));
    EXPECT_EQ(ReadComputerConfig(7, kSection, QStringLiteral("Logotipo\\Caminho"), ""),
              QStringLiteral("o 'sete'"));
    // Computer 8 has no setting of its own and gets the default; the value of computer 0 is not
    // used in its place.
    EXPECT_EQ(ReadComputerConfig(8, kSection, QStringLiteral("Logotipo\\Caminho"), "nenhum"),
              QStringLiteral("nenhum"));
    // The split between section and key does not matter, the joined key does.
    EXPECT_EQ(ReadComputerConfig(0, QStringLiteral("CONFIGURAÇÕES\\Logotipo"),
                                 QStringLiteral("Caminho"), ""),
              QStringLiteral("C:\\logo.bmp"));
    // Quotes inside key and value are data, not statement text.
    WriteComputerConfig(0, QStringLiteral("O'Brien"), QStringLiteral("x'); DROP TABLE y; --"),
                        QStringLiteral("'"));
    EXPECT_EQ(ReadComputerConfig(0, QStringLiteral("O'Brien"),
                                 QStringLiteral("x'); DROP TABLE y; --"), ""),
              QStringLiteral("'"));
}

TEST_F(ConfigTest, WritingAgainUpdatesTheOneRow) {
    // The store stamps Edicao from this clock, so the test can name the exact time: the second
    // write falls at 01:00 on 1 March 2024.
    Clock::Manual clock(TDateTime::fromDate(2024, 3, 1));
    WriteComputerConfig(0, kSection, QStringLiteral("Chave"), QStringLiteral("primeiro"));
    clock.advanceMs(3600 * 1000);
    WriteComputerConfig(0, kSection, QStringLiteral("Chave"), 12);
    EXPECT_EQ(rowCount(QStringLiteral("Chave = '\\CONFIGURAÇÕES\\Chave'")), 1);
    const QVariantList r = row(0, QStringLiteral("\\CONFIGURAÇÕES\\Chave"));
    // Writing the number has to empty the text column. Had "primeiro" stayed there, the text form
    // would still return it instead of "12".
    EXPECT_EQ(r.value(0).toString(), QString());
    EXPECT_EQ(r.value(2).toInt(), 12);
    // Index 4 is Edicao, which must carry the time of the second write and not of the first.
    EXPECT_EQ(TDateTime::fromText(r.value(4).toString()), clock.now());
    EXPECT_EQ(ReadComputerConfig(0, kSection, QStringLiteral("Chave"), ""), QStringLiteral("12"));
}

// Other programs of the suite fill ValorMemo; this store reads it and never writes it.
TEST_F(ConfigTest, TheMemoIsReadWhenTheTextIsEmptyAndSurvivesWrites) {
    // The row is inserted by hand because the store has no way to fill ValorMemo. The 4 in
    // ValorReal shows the order of reading as text: ValorString first, then the memo, and the
    // number only when both are empty.
    ExecuteSQL(QStringLiteral(
        "INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, Edicao, Status, ValorString, "
        "ValorMemo, ValorReal) VALUES (0, '\\BACKUPS\\Agendamento', GETDATE(), 0, '', "
        "'segunda a sexta', 4)"));
    EXPECT_EQ(ReadComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Agendamento"), ""),
              QStringLiteral("segunda a sexta"));
    // An empty text does not hide the memo: ValorString is empty again, so the next read falls
    // through to it.
    WriteComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Agendamento"), QString());
    EXPECT_EQ(ReadComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Agendamento"), ""),
              QStringLiteral("segunda a sexta"));
    WriteComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Agendamento"),
                        QStringLiteral("diário"));
    EXPECT_EQ(ReadComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Agendamento"), ""),
              QStringLiteral("diário"));
    // Index 1 is ValorMemo, untouched by both writes even though the text now wins over it.
    EXPECT_EQ(row(0, QStringLiteral("\\BACKUPS\\Agendamento")).value(1).toString(),
              QStringLiteral("segunda a sexta"));
}

TEST_F(ConfigTest, AKeyTooLongIsRefusedAndALongTextIsCut) {
    // "\" + section + "\" + key: 1 + 13 + 1 + 105 = 120 characters fit.
    const QString fits = QString(105, QLatin1Char('k'));
    WriteComputerConfig(0, kSection, fits, QStringLiteral("cabe"));
    EXPECT_EQ(ReadComputerConfig(0, kSection, fits, ""), QStringLiteral("cabe"));

    // One character over, 121 in all. Cut to 120 it would be the same key as fits, so a silent cut
    // would replace "cabe"; the read after the catch looks for exactly that.
    const QString tooLong = fits + QLatin1Char('x');
    try {
        WriteComputerConfig(0, kSection, tooLong, QStringLiteral("não cabe"));
        FAIL() << "a chave longa foi aceita";
    } catch (const EError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Desculpe, a chave de configuração \"\\CONFIGURAÇÕES\\k")))
            << e.message().toStdString();
    }
    // Nothing was saved under the cut key either.
    EXPECT_EQ(ReadComputerConfig(0, kSection, fits, ""), QStringLiteral("cabe"));
    EXPECT_EQ(rowCount(QStringLiteral("LENGTH(Chave) > 120")), 0);

    // These are 4001 characters. The different letters at the end show where the cut falls: a
    // limit of 4000 would keep the "b" and drop the "c". Unlike a long key, a long text is stored
    // without an error.
    const QString text = QString(3999, QLatin1Char('a')) + QStringLiteral("bc");
    WriteComputerConfig(0, kSection, QStringLiteral("Longo"), text);
    EXPECT_EQ(ReadComputerConfig(0, kSection, QStringLiteral("Longo"), ""),
              text.left(ConfigTextLength));
}

TEST_F(ConfigTest, ReadingWithoutAConnectedSessionNamesTheKey) {
    // The message names the key alone, without its section.
    const QString expected =
        QStringLiteral("Aplicativo não conectado.\r\n\r\nChave requerida \"CaixaAlta\".");
    // Calls that are given no connection use the one of the session, so it has to be put back
    // before the second half of the test.
    SetSessionConnection(nullptr);
    try {
        ReadComputerConfig(0, kSection, QStringLiteral("CaixaAlta"), true);
        FAIL() << "leu sem conexão";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), expected);
    }
    SetSessionConnection(&db->connection());
    // The session is connected again here, yet the read fails: a connection passed to the call is
    // the one that counts, with no falling back to the session.
    auto closed = db->openSecond();
    closed->close();
    try {
        ReadComputerConfig(0, kSection, QStringLiteral("CaixaAlta"), true, closed.get());
        FAIL() << "leu por uma conexão fechada";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), expected);
    }
    // Nothing was kept from the failures: the next read works.
    WriteComputerConfig(0, kSection, QStringLiteral("CaixaAlta"), false);
    EXPECT_FALSE(ReadComputerConfig(0, kSection, QStringLiteral("CaixaAlta"), true));
}

TEST_F(ConfigTest, ComputerZeroIsVerifiedOnceBeforeTheFirstRead) {
    // SetUp has just cleared the cache, so computer 0 has not been verified yet and the first read
    // must look for it.
    ExecuteSQL(QStringLiteral("DELETE FROM vwComputadores WHERE ComputadorID = 0"));
    try {
        ReadComputerConfig(0, kSection, QStringLiteral("Enter"), true);
        FAIL() << "leu sem o computador 0";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("computador \"0\" não encontrado."));
    }
    // The failed check is not remembered: once the record exists, the same process can write and
    // read.
    ExecuteSQL(QStringLiteral(
        "INSERT INTO vwComputadores (ComputadorID, ComputadorNome, Inclusao, Edicao, Ativo, "
        "Status) VALUES (0, '(GERAL)', GETDATE(), GETDATE(), 1, 0)"));
    WriteComputerConfig(0, kSection, QStringLiteral("Enter"), false);
    EXPECT_FALSE(ReadComputerConfig(0, kSection, QStringLiteral("Enter"), true));
    // Once verified, the record is not looked for again (its settings go with it where the
    // database enforces its keys).
    ExecuteSQL(QStringLiteral("DELETE FROM vwComputadores WHERE ComputadorID = 0"));
    // "Outra" was never written, so the default is the right answer whether or not the settings
    // were deleted with the computer. A second check would have raised the error above.
    EXPECT_TRUE(ReadComputerConfig(0, kSection, QStringLiteral("Outra"), true));
}

TEST_F(ConfigTest, AnotherStationReadsAndWritesTheSameRows) {
    // A second connection to the same database plays the other station. Settings read this way are
    // not cached, so each side sees at its next read what the other wrote.
    auto station = db->openSecond();
    WriteComputerConfig(0, kSection, QStringLiteral("Compartilhada"), QStringLiteral("da outra"),
                        station.get());
    EXPECT_EQ(ReadComputerConfig(0, kSection, QStringLiteral("Compartilhada"), ""),
              QStringLiteral("da outra"));
    WriteComputerConfig(0, kSection, QStringLiteral("Compartilhada"), QStringLiteral("desta"));
    EXPECT_EQ(ReadComputerConfig(0, kSection, QStringLiteral("Compartilhada"), "", station.get()),
              QStringLiteral("desta"));
    // Both stations wrote under the same key, and the second write updated the row of the first.
    EXPECT_EQ(rowCount(QStringLiteral("Chave = '\\CONFIGURAÇÕES\\Compartilhada'")), 1);
}

TEST_F(ConfigTest, NomenclaturesAreReadOnceAndKept) {
    WriteComputerConfig(0, QStringLiteral("NOMENCLATURAS"), QStringLiteral("Mesa"),
                        QStringLiteral("Comanda"));
    // A name left empty (no text, no number) keeps the term.
    ExecuteSQL(
        QStringLiteral("INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, ValorString, "
                       "ValorReal) VALUES (0, '\\NOMENCLATURAS\\Vazio', '', NULL)"));
    // The empty name above is inserted by hand because the store writes 0 beside an empty text,
    // and that would be read back as "0".
    EXPECT_EQ(Nomenclature(QStringLiteral("Mesa")), QStringLiteral("Comanda"));
    EXPECT_EQ(Nomenclature(QStringLiteral("Quarto")), QStringLiteral("Quarto"));
    EXPECT_EQ(Nomenclature(QStringLiteral("Vazio")), QStringLiteral("Vazio"));
    // Later changes in the database do not reach the kept names.
    WriteComputerConfig(0, QStringLiteral("NOMENCLATURAS"), QStringLiteral("Mesa"),
                        QStringLiteral("Ficha"));
    WriteComputerConfig(0, QStringLiteral("NOMENCLATURAS"), QStringLiteral("Quarto"),
                        QStringLiteral("Suíte"));
    // Terms are found without regard to case. One without a name comes back just as the caller
    // spelled it, and its absence is kept too: "Suíte" appears only after the cache is forgotten.
    EXPECT_EQ(Nomenclature(QStringLiteral("MESA")), QStringLiteral("Comanda"));
    EXPECT_EQ(Nomenclature(QStringLiteral("quarto")), QStringLiteral("quarto"));
    ForgetConfigCache();
    EXPECT_EQ(Nomenclature(QStringLiteral("Mesa")), QStringLiteral("Ficha"));
    EXPECT_EQ(Nomenclature(QStringLiteral("Quarto")), QStringLiteral("Suíte"));
}

TEST_F(ConfigTest, SwitchesAreReadOnceAndTheLogoMustExist) {
    WriteComputerConfig(0, kSection, QStringLiteral("Relatórios\\Auditar"), 1);
    WriteComputerConfig(0, kSection, QStringLiteral("AutorizaçãoDePagamento"), 2);
    // Only a stored 1 turns a switch on, so the 2 reads as off, and so does the purchase switch,
    // which has no row yet.
    EXPECT_TRUE(AuditReports());
    EXPECT_FALSE(PaymentAuthorization());
    EXPECT_FALSE(PurchaseAuthorization());
    WriteComputerConfig(0, kSection, QStringLiteral("Relatórios\\Auditar"), 0);
    WriteComputerConfig(0, kSection, QStringLiteral("AutorizaçãoDePagamento"), 1);
    WriteComputerConfig(0, kSection, QStringLiteral("AutorizaçãoDeCompra"), 1);
    // All three stored values now say the opposite, but the first answers stand, including the one
    // that came from a missing row.
    EXPECT_TRUE(AuditReports());
    EXPECT_FALSE(PaymentAuthorization());
    EXPECT_FALSE(PurchaseAuthorization());

    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.bmp"));
    WriteComputerConfig(0, kSection, QStringLiteral("Logotipo\\Caminho"), logo);
    // The file does not exist yet, so the answer is empty, though the setting already holds the
    // path.
    EXPECT_EQ(LogoPath(), QString());
    // An empty file is enough: it only has to exist, and its contents play no part here.
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(LogoPath(), logo);
    // The path is kept; the file is looked for on every request.
    WriteComputerConfig(0, kSection, QStringLiteral("Logotipo\\Caminho"),
                        QStringLiteral("/outro.bmp"));
    EXPECT_EQ(LogoPath(), logo);
    // Removing the file empties the answer again without the cache being forgotten.
    QFile::remove(logo);
    EXPECT_EQ(LogoPath(), QString());
}
