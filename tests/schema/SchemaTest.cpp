// The database schema: the embedded scripts load, the SQL Server twin defines the same
// objects, the older names and the new tables show the same rows, and the inserts the
// program and the gateway make succeed with the columns they name.
#include "Lib/Schema.h"
#include "tests/support/SqliteFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <ostream>

// Failure messages show texts as texts.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The single quotes are part of the text, so the constant can be pasted into a statement as an SQL
// literal. The time is fixed, so tests can compare what they read back with the exact text
// 2024-05-01 10:00:00.000.
const char* const kNow = "'2024-05-01 10:00:00.000'";

// Gives an empty array when the file cannot be opened, so an absent file and an empty one look
// alike. An empty script would run without error, so callers that depend on the content have to
// check for emptiness themselves. Resource paths starting with :/ work here as well.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// A thin handle on an SQLite file, driven through the C interface only: nothing of the
// program's own connection (its registered functions) is present.
using Db = SqliteFile;

// ---- a catalogue of objects and their columns, from either edition -------------------

struct DbObject {
    QString kind; // "table" or "view"
    // Folded like the catalogue's keys, so that subtracting one set from another leaves real
    // differences and not differences of case.
    QSet<QString> columns;
};
using Catalogue = QMap<QString, DbObject>; // by case-folded name

// Case folding through Qt covers accented letters too, so Código and CÓDIGO become the same key.
// SQLite by itself ignores case only for the ASCII letters.
QString fold(const QString& name) {
    return name.toCaseFolded();
}

// Reduces a name to its last part without brackets: L.Tipo gives Tipo, and P.[Código] gives
// Código.
QString unbracket(QString name) {
    name = name.trimmed();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The cut at the dot is made only when the name does not end in a bracket, because a dot
    // inside brackets belongs to the name: [a.b] has to give a.b.
    if (dot >= 0 && !name.endsWith(QLatin1Char(']'))) name = name.mid(dot + 1);
    if (name.endsWith(QLatin1Char(']')))
        name = name.mid(name.lastIndexOf(QLatin1Char('[')) + 1).chopped(1);
    return name;
}

// Splits at commas outside parentheses, brackets and quotes.
QStringList splitTopLevel(const QString& text) {
    // One pass over the text, cutting where a comma is met at depth zero and outside quotes. For
    // example "a, f(b, c), d" gives the three items a, f(b, c) and d.
    QStringList parts;
    int depth = 0;
    // Holds the character that will end the quoted stretch, or a null character outside one.
    // Brackets and apostrophes share this state, so a comma or parenthesis inside either is passed
    // over.
    QChar quote;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            // A doubled apostrophe inside a literal closes the stretch and opens it again at the
            // next character. Nothing lies between the two, so the rest of the literal stays
            // protected.
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // The last item has no comma after it and is added here. An empty text therefore gives a list
    // with one empty item, not an empty list, and a trailing comma gives an empty last item.
    parts << text.mid(start).trimmed();
    return parts;
}

// Index just after the parenthesis that closes the one at `open`.
int closingParenthesis(const QString& text, int open) {
    // The character at open must be the parenthesis itself, so that the depth goes to 1 on the
    // first step. Quotes are not followed here, so parentheses inside literals count as well and
    // have to balance.
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('(')) ++depth;
        // The depth goes down only when the character is a closing parenthesis, since the second
        // test is not evaluated otherwise. The result is the position of that parenthesis itself,
        // which the caller uses as the exclusive end of the column list.
        if (text[i] == QLatin1Char(')') && --depth == 0) return i;
    }
    return -1;
}

// Index of the FROM keyword of a select list, outside parentheses.
int topLevelFrom(const QString& text) {
    static const QRegularExpression word(QStringLiteral("\\bFROM\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const int at = it.next().capturedStart();
        // A FROM belongs to the outer select when as many parentheses were closed as opened before
        // it. In "(SELECT x FROM t) y FROM u" the first FROM has one open and none closed and is
        // passed over; the second has one of each and is returned.
        if (text.left(at).count(QLatin1Char('(')) == text.left(at).count(QLatin1Char(')')))
            return at;
    }
    // Without such a FROM the result is -1, and QString::left(-1) gives the whole string, so a
    // select without a source is still read as a list of items to its end.
    return -1;
}

// The column name a select-list item gives: its alias, or the column it names.
QString selectItemName(const QString& item) {
    // The pattern is tied to the end of the item, so the AS inside CAST(a AS int) is not taken for
    // an alias: a parenthesis follows the type. In "CAST(a AS int) AS b" it finds b. The Unicode
    // option lets the word characters include accented letters.
    static const QRegularExpression alias(QStringLiteral("\\s+AS\\s+(\\[[^\\]]+\\]|\\w+)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = alias.match(item);
    return unbracket(m.hasMatch() ? m.captured(1) : item);
}

// Removes the lines that hold nothing but a comment, because commas and parentheses in their prose
// would upset the splitting and the depth counts, and a comment between keywords would break the
// patterns. Text after code on the same line is kept.
QString withoutComments(const QString& batch) {
    QStringList kept;
    for (const QString& line : batch.split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--"))) kept << line;
    return kept.join(QLatin1Char('\n'));
}

// Cuts the script into batches and takes one object from each: the first CREATE TABLE, or failing
// that the first CREATE VIEW. Batches with neither, such as those of triggers, add nothing. A
// second table in the same batch would go unread, so the script has to keep its objects in
// separate batches.
Catalogue parseSqlServerScript(const QString& script) {
    // GO counts as a separator only when it stands alone on its line, which the multiline option
    // makes possible by letting the anchors match at line ends.
    static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"),
                                       QRegularExpression::MultilineOption);
    // The match ends exactly on the opening parenthesis of the column list. The code below relies
    // on that to find where the list starts, so nothing may be added to the end of this pattern.
    static const QRegularExpression table(
        QStringLiteral("CREATE\\s+TABLE\\s+(\\[[^\\]]+\\]|\\w+)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // The match ends after the word SELECT, so what follows it is the select list. A view with a
    // column list between its name and AS would not be recognised.
    static const QRegularExpression view(
        QStringLiteral("CREATE\\s+VIEW\\s+(\\[[^\\]]+\\]|\\w+)\\s+AS\\s+SELECT\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Table items that open with one of these words are constraints and not columns. The word
    // boundary matters: CheckInID starts with the letters of CHECK but goes on with a word
    // character, so it is kept as a column.
    static const QRegularExpression constraint(
        QStringLiteral("^(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|CHECK|INDEX)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    Catalogue catalogue;
    for (const QString& raw : script.split(go)) {
        const QString batch = withoutComments(raw);
        if (const auto m = table.match(batch); m.hasMatch()) {
            // Steps back from the end of the match to the opening parenthesis, which is where
            // closingParenthesis has to start.
            const int open = m.capturedEnd() - 1;
            const int close = closingParenthesis(batch, open);
            DbObject& o = catalogue[fold(unbracket(m.captured(1)))];
            o.kind = QStringLiteral("table");
            // The length leaves out both parentheses: with open at 10 and close at 20 it takes the
            // 9 characters from 11 to 19. Commas inside a type such as decimal(18, 4) or in a
            // default do not split the column.
            for (const QString& item : splitTopLevel(batch.mid(open + 1, close - open - 1))) {
                if (item.isEmpty() || constraint.match(item).hasMatch()) continue;
                // The name is whatever stands before the first space, so "[Código] int NOT NULL"
                // gives Código. A computed column, which has AS where others have a type, gives
                // its name in the same way.
                o.columns << fold(unbracket(item.section(QLatin1Char(' '), 0, 0)));
            }
        } else if (const auto v = view.match(batch); v.hasMatch()) {
            const QString rest = batch.mid(v.capturedEnd());
            DbObject& o = catalogue[fold(unbracket(v.captured(1)))];
            o.kind = QStringLiteral("view");
            // Each item of the select list gives one column of the view: its alias when it has
            // one, otherwise the last part of the column it names.
            for (const QString& item : splitTopLevel(rest.left(topLevelFrom(rest))))
                o.columns << fold(selectItemName(item));
        }
    }
    return catalogue;
}

// Builds the same kind of catalogue from a live database, by asking SQLite what the script created
// instead of reading its text. Rows arrive as texts with their columns joined by a bar.
Catalogue readSqliteCatalogue(Db& db) {
    Catalogue catalogue;
    for (const QString& line : db.rows(QStringLiteral(
             "SELECT type, name FROM sqlite_master WHERE (type IN ('table', 'view')) AND "
             "(name NOT LIKE 'sqlite%') ORDER BY name"))) {
        // Takes everything after the first bar, so the type in front is dropped and the name is
        // left whole.
        const QString name = line.section(QLatin1Char('|'), 1);
        DbObject& o = catalogue[fold(name)];
        o.kind = line.section(QLatin1Char('|'), 0, 0);
        for (const QString& column :
             db.rows(QStringLiteral("SELECT name FROM pragma_table_xinfo('%1') "
                                    "WHERE hidden <> 1")
                         .arg(name)))
            o.columns << fold(column);
    }
    return catalogue;
}

// Gives one line for each object or column found on one side only, and for each object that is a
// table on one side and a view on the other. An empty list means the two catalogues agree. Types
// and defaults are not in the catalogues and so are not compared.
QStringList differences(const Catalogue& sqlite, const Catalogue& sqlServer) {
    QStringList found;
    QSet<QString> names(sqlite.keyBegin(), sqlite.keyEnd());
    // The names of both sides are joined first, so that an object absent from either one is met in
    // the loop.
    names.unite(QSet<QString>(sqlServer.keyBegin(), sqlServer.keyEnd()));
    for (const QString& name : names) {
        if (!sqlServer.contains(name)) {
            found << QStringLiteral("só no SQLite: ") + name;
        } else if (!sqlite.contains(name)) {
            found << QStringLiteral("só no SQL Server: ") + name;
        } else {
            // On a const map the index operator returns a copy, and binding it to a const
            // reference keeps that copy alive until the end of the block. The contains tests above
            // make sure the name exists on both sides.
            const DbObject& a = sqlite[name];
            const DbObject& b = sqlServer[name];
            if (a.kind != b.kind) found << QStringLiteral("%1: %2 x %3").arg(name, a.kind, b.kind);
            for (const QString& c : a.columns - b.columns)
                found << QStringLiteral("%1.%2 só no SQLite").arg(name, c);
            for (const QString& c : b.columns - a.columns)
                found << QStringLiteral("%1.%2 só no SQL Server").arg(name, c);
        }
    }
    // The names come from a hash set, whose order can change from run to run. Sorting makes the
    // failure message stable.
    found.sort();
    return found;
}

// ---- fixture: the demo database, built once and copied for each test -----------------

class SchemaTest : public ::testing::Test {
protected:
    // Builds the template that SetUp copies. Errors are gathered here and reported by SetUp, so a
    // script that fails to load fails every test of the fixture with its message. StayTimeOrders
    // inherits this function and is a suite of its own, so the template is built again for it.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        s_template = s_dir->filePath(QStringLiteral("modelo.db"));
        // The handle is local, so it is gone before the first test copies the file.
        Db db(s_template);
        // SQLite then does not wait for the disk after each write, which speeds up loading. A
        // crash could damage the file, but it is a temporary one that can be built again.
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // The argument true brings in the demo data as well, whose rooms, products and people many
        // tests below refer to by number. The schema script comes first in the list, since the
        // others need its tables.
        for (const QString& script : SqliteSchemaScripts(true)) {
            const QString error = db.exec(QString::fromUtf8(readFile(script)));
            if (!error.isEmpty())
                s_loadErrors << QFileInfo(script).fileName() + QStringLiteral(": ") + error;
        }
    }
    // Destroying the QTemporaryDir deletes the directory with the template and whatever copy is
    // left in it.
    static void TearDownTestSuite() { s_dir.reset(); }

    // A fatal failure here keeps the test body from running, so no test works on a database that
    // was loaded in part or not copied.
    void SetUp() override {
        ASSERT_TRUE(s_loadErrors.isEmpty()) << s_loadErrors.join(QLatin1Char('\n')).toStdString();
        path = s_dir->filePath(QStringLiteral("teste.db"));
        // QFile::copy refuses to overwrite an existing file, so a copy left behind by an earlier
        // test has to go first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(s_template, path));
        db = std::make_unique<Db>(path);
    }
    // The handle is released before the file is removed, because some platforms do not delete a
    // file that is still open.
    void TearDown() override {
        db.reset();
        QFile::remove(path);
    }

    // The fatal assertion leaves only this helper, not the test that called it, so a test goes on
    // after a failed statement. The failure is reported at this line, which is why the statement
    // is added to the message. Success is an empty error text; a null and an empty QString compare
    // equal.
    void run(const QString& sql) { ASSERT_EQ(db->exec(sql), QString()) << sql.toStdString(); }

    // A room sale of attendance 101 written the way the ledger writes it; returns its id.
    qint64 openRoomSale() {
        // The columns left out, Emissao and EmissaoConexaoID among them, take their defaults. Both
        // read as NULL afterwards, which is what the stay-time query takes for an open sale.
        run(QStringLiteral("INSERT INTO vwLancamentos (Inclusao, Edicao, ConexaoID, Status, Tipo, "
                           "Atendimento, UnidadeID, HistoricoID, ClienteID) VALUES (%1, %1, 7, 64, "
                           "18, 101, 1, '10101', '0')")
                .arg(QLatin1String(kNow)));
        // The id is that of the last insert on this connection, so it has to be read before
        // anything else is inserted.
        return db->lastId();
    }

    // Shared by the tests of a suite; it holds both the template and the working copy.
    static std::unique_ptr<QTemporaryDir> s_dir;
    static QString s_template;
    // One line per script that failed, with its file name in front. It must be empty for any test
    // of the fixture to run.
    static QStringList s_loadErrors;
    QString path;
    // The test's own connection. A test may release it to let another process write the file, and
    // must then open it again on path before reading.
    std::unique_ptr<Db> db;
};

std::unique_ptr<QTemporaryDir> SchemaTest::s_dir;
QString SchemaTest::s_template;
QStringList SchemaTest::s_loadErrors;

// ---- loading ------------------------------------------------------------------------

TEST(SchemaScripts, EachEditionLoadsOnceIntoAnEmptyDatabase) {
    // This test does not use the fixture, because loading is the very thing it checks. It loads
    // the scripts into a new file of its own.
    QTemporaryDir dir;
    Db db(dir.filePath(QStringLiteral("novo.db")));
    db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    const QStringList scripts = SqliteSchemaScripts(true);
    // The count is checked first; with an empty list the loop below would run no checks and the
    // test would pass.
    ASSERT_EQ(scripts.size(), 3);
    for (const QString& script : scripts) {
        const QByteArray text = readFile(script);
        // An empty text runs as SQL without error, so a script that could not be read would
        // otherwise seem to load.
        ASSERT_FALSE(text.isEmpty()) << script.toStdString();
        EXPECT_EQ(db.exec(QString::fromUtf8(text)), QString()) << script.toStdString();
    }
    // The embedded copies are the files of the source tree.
    for (const QString& name :
         {QStringLiteral("schema"), QStringLiteral("seed"), QStringLiteral("demo")})
        EXPECT_EQ(readFile(QStringLiteral(":/schema/sqlite/%1.sql").arg(name)),
                  readFile(QStringLiteral(QUIREL_SOURCE_DIR "/schema/sqlite/%1.sql").arg(name)));
    // The SQL Server scripts exist beside them.
    for (const QString& name :
         {QStringLiteral("schema"), QStringLiteral("seed"), QStringLiteral("demo")})
        EXPECT_FALSE(
            readFile(QStringLiteral(QUIREL_SOURCE_DIR "/schema/sqlserver/%1.sql").arg(name))
                .isEmpty());
}

TEST_F(SchemaTest, SeedGivesComputerZeroParameterOneSaleHistoryAndSaleIdsFromTheFirstSaleId) {
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT ComputadorID, Ativo FROM vwComputadores WHERE ComputadorID = 0")),
              QStringLiteral("0|1"));
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT HistoricoID FROM vwHistoricos WHERE (Tipo = 16) AND (Analitico = 1)")),
              QStringLiteral("10101"));
    // The first sale id is read from the parameters and not written into the test, so the seed may
    // change the number as long as it stays at 10000 or above.
    const qint64 first =
        db->row(QStringLiteral("SELECT LancamentoInicial FROM vwParametros WHERE ParametroID = 1"))
            .toLongLong();
    EXPECT_GE(first, 10000);
    // The test has a fresh copy of the template, so this is the first sale numbered in it and must
    // take exactly the parameter's value. The next one follows by one, although both are open on
    // the same attendance.
    EXPECT_EQ(openRoomSale(), first);
    EXPECT_EQ(openRoomSale(), first + 1);
    // The computers registered later are numbered after computer 0.
    run(QStringLiteral(
            "INSERT INTO vwComputadores (ComputadorNome, Inclusao, Edicao, Ativo, Status, "
            "ComputadorNomeSO) VALUES ('CAIXA', %1, %1, 1, 0, 'CAIXA')")
            .arg(QLatin1String(kNow)));
    // The largest id so far is 0, so the next is 1. This also means that neither the seed nor the
    // demo data may register further computers.
    EXPECT_EQ(db->lastId(), 1);
}

TEST(SchemaTwins, SqlServerScriptDefinesTheSameObjectsAndColumns) {
    QTemporaryDir dir;
    Db db(dir.filePath(QStringLiteral("gemeo.db")));
    db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // Only the first script, the schema, is loaded: the comparison is about definitions, and rows
    // would add nothing to it.
    ASSERT_EQ(db.exec(QString::fromUtf8(readFile(SqliteSchemaScripts().first()))), QString());
    const Catalogue sqlite = readSqliteCatalogue(db);
    const Catalogue sqlServer = parseSqlServerScript(QString::fromUtf8(
        readFile(QStringLiteral(QUIREL_SOURCE_DIR "/schema/sqlserver/schema.sql"))));
    // Guards the comparison. Two empty catalogues would agree with each other, and a schema that
    // loaded only in part would otherwise show up as a long list of differences.
    ASSERT_GT(sqlite.size(), 80);
    // The parser reads what it must: a view's aliases, a computed column, an accented name.
    EXPECT_TRUE(sqlServer.value(QStringLiteral("pedidos"))
                    .columns.contains(fold(QStringLiteral("Código"))));
    EXPECT_TRUE(sqlServer.value(QStringLiteral("fornecedores"))
                    .columns.contains(fold(QStringLiteral("ConexõesAutorizadas"))));
    EXPECT_TRUE(sqlServer.value(QStringLiteral("vwlancamentosformasdepagamento"))
                    .columns.contains(fold(QStringLiteral("Lançamento"))));
    const QStringList diff = differences(sqlite, sqlServer);
    EXPECT_TRUE(diff.isEmpty()) << diff.join(QLatin1Char('\n')).toStdString();
}

// Writes are checked by the count of rows the client is told. A trigger that did not keep its
// own counts to itself would send one count per statement of its body, and the driver reads
// the first; with SET NOCOUNT ON first in every trigger, only the count of the statement
// that fired it arrives.
TEST(SchemaTwins, EveryServerTriggerKeepsItsCountsToItself) {
    const QString script = QString::fromUtf8(
        readFile(QStringLiteral(QUIREL_SOURCE_DIR "/schema/sqlserver/schema.sql")));
    // AS has to stand on the same line as CREATE TRIGGER, and an optional BEGIN after it is
    // skipped. The second group takes up to 20 characters of the body, across line ends if need
    // be; SET NOCOUNT ON needs 14 of them. A trigger laid out differently is not matched and so
    // not checked.
    static const QRegularExpression trigger(
        QStringLiteral("CREATE\\s+TRIGGER\\s+(\\S+)[^\\n]*\\bAS\\b\\s*(?:BEGIN\\s*)?(.{0,20})"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    int triggers = 0;
    for (auto it = trigger.globalMatch(script); it.hasNext(); ++triggers) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_TRUE(m.captured(2).startsWith(QStringLiteral("SET NOCOUNT ON"), Qt::CaseInsensitive))
            << m.captured(1).toStdString();
    }
    // Without this the test would pass if the pattern matched nothing, for instance after the
    // layout of the triggers changed or the script could not be read.
    EXPECT_GT(triggers, 60);
}

// ---- keys ---------------------------------------------------------------------------

// The tables whose new rows are numbered by the database must have a row-id key (the
// program reads the new id back with last_insert_rowid); roles take the writer's keys.
TEST_F(SchemaTest, IdentityKeysAreRowIdsAndRoleKeysAreNot) {
    // True when the key is exactly one column declared INTEGER, the form SQLite treats as an alias
    // of the row id. A key of two columns gives a list of two and fails the comparison, and so
    // does a single key declared INT.
    const auto rowIdKey = [&](const QString& table) {
        return db->rows(QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE pk > 0")
                            .arg(table)) == QStringList{QStringLiteral("INTEGER")};
    };
    for (const char* table :
         {"vwConexoes", "vwLancamentos", "vwPedidos", "vwPedidosProdutos", "vwContas", "vwUsuarios",
          "vwComputadores", "vwAuditorias", "vwDigitais", "vwLancamentosConferencias",
          "vwLancamentosFormasDePagamento", "PreVendas", "Conferencias", "Remoto_Pedidos",
          "Mensagens"})
        EXPECT_TRUE(rowIdKey(QString::fromUtf8(table))) << table;
    // A role's number is given by whoever writes it, so this key must not have the row-id form.
    EXPECT_FALSE(rowIdKey(QStringLiteral("vwRegras")));
}

TEST_F(SchemaTest, KeysTheProgramReliesOnAreUnique) {
    // Two of the cases add rows that belong to a sale, so a real sale is opened for them to name.
    const qint64 sale = openRoomSale();
    struct Case {
        const char* what;
        QString first;
        QString second;
        // False means the second insert must be refused by a unique key; true means that a
        // repeated row is legitimate and has to go in.
        bool secondAccepted;
    };
    const QString now = QLatin1String(kNow);
    // The cases share one database and leave their rows in it, so each has to use values that do
    // not clash with another's. Where only one column is under test the rest differ: the two
    // computer profiles have different ComputadorNomeSO, so only the name, equal but for case, can
    // cause the refusal. The backslashes are C++ escapes; the key is stored as \A\B.
    const Case cases[] = {
        {"configuração por computador e chave (sem caixa)",
         "INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, ValorString) VALUES (0, "
         "'\\A\\B', 'x')",
         "INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, ValorString) VALUES (0, "
         "'\\a\\b', 'y')",
         false},
        {"nome do perfil de computador",
         "INSERT INTO vwComputadores (ComputadorNome, ComputadorNomeSO) VALUES ('ESTACAO', "
         "'ESTACAO')",
         "INSERT INTO vwComputadores (ComputadorNome, ComputadorNomeSO) VALUES ('estacao', "
         "'OUTRA')",
         false},
        {"nome de usuário", "INSERT INTO vwUsuarios (UsuarioNome, Senha) VALUES ('ADMIN', 'x')",
         "INSERT INTO vwUsuarios (UsuarioNome, Senha) VALUES ('admin', 'y')", false},
        {"nome de grupo", "INSERT INTO vwRegras (RegraID, RegraNome) VALUES (1, 'ADMINISTRADORES')",
         "INSERT INTO vwRegras (RegraID, RegraNome) VALUES (2, 'ADMINISTRADORES')", false},
        {"reserva de número",
         "INSERT INTO vwSequencias (Tabela, Tipo, ID, Edicao) VALUES ('Pedidos', 'S', 5, " + now +
             ")",
         "INSERT INTO vwSequencias (Tabela, Tipo, ID, Edicao) VALUES ('Pedidos', 'S', 5, " + now +
             ")",
         false},
        {"linha de venda da venda",
         QStringLiteral("INSERT INTO vwLancamentosVendas (LancamentoID, Status) VALUES (%1, 0)")
             .arg(sale),
         QStringLiteral("INSERT INTO vwLancamentosVendas (LancamentoID, Status) VALUES (%1, 0)")
             .arg(sale),
         false},
        {"linha de apartamento da venda",
         QStringLiteral(
             "INSERT INTO vwLancamentosApartamentos (LancamentoID, Entrada, Saida, ValorDiaria) "
             "VALUES (%1, %2, %2, 0)")
             .arg(sale)
             .arg(now),
         QStringLiteral(
             "INSERT INTO vwLancamentosApartamentos (LancamentoID, Entrada, Saida, ValorDiaria) "
             "VALUES (%1, %2, %2, 0)")
             .arg(sale)
             .arg(now),
         false},
        {"duas vendas abertas do mesmo atendimento são aceitas",
         "INSERT INTO vwLancamentos (Tipo, Atendimento, UnidadeID) VALUES (17, 5, 1)",
         "INSERT INTO vwLancamentos (Tipo, Atendimento, UnidadeID) VALUES (17, 5, 1)", true},
    };
    for (const Case& c : cases) {
        // The first insert has to succeed, or the refusal of the second would say nothing about
        // the key.
        EXPECT_EQ(db->exec(c.first), QString()) << c.what;
        const QString error = db->exec(c.second);
        // The refusal must mention UNIQUE. A failure for another reason, such as a misspelled
        // column or a NULL that is not allowed, does not count as proof of the key.
        if (c.secondAccepted)
            EXPECT_EQ(error, QString()) << c.what;
        else
            EXPECT_TRUE(error.contains(QLatin1String("UNIQUE")))
                << c.what << ": " << error.toStdString();
    }
}

// ---- the inserts of the program and of the gateway -----------------------------------

// Each insert names exactly the columns its writer names; what it leaves out must get a
// default, and the new id must come back as the last row id.
TEST_F(SchemaTest, InsertsNamingOnlyTheWritersColumnsSucceed) {
    // Pairs an insert with a query that reads back the id, the values given and the defaults of
    // what was left out.
    struct Case {
        const char* writer;
        QString insert;
        // It must come before the next insert because last_insert_rowid() tells only of the latest
        // one on the connection.
        QString check; // run right after the insert
        // Columns are joined by bars, a comparison reads 1 when it holds, and NULL is spelled out.
        // Numbers show how they are stored: a quantity of 2 in a real column reads 2.0. The 23 of
        // the collector's order is the length of its default date, 10 characters of date, a space
        // and 12 of time with milliseconds.
        QString expected;
    };
    const QString n = QLatin1String(kNow);
    // The order of the cases matters, since they share one database: the sale line, the order and
    // the check slip name sale 10000, and the order item names order 1, both meant to come from
    // earlier cases. The audit case reads its row back through the older name as well, by a join
    // on the id.
    const Case cases[] = {
        {"venda",
         "INSERT INTO vwLancamentos (Inclusao, Edicao, ConexaoID, LancamentoOrigemID, Status, "
         "Tipo, Atendimento, "
         "AtendimentoID, UnidadeID, HistoricoID, CentroDeResultadoID, ClienteID, FornecedorID, "
         "Memorando, "
         "Requisicao, Emissao, EmissaoConexaoID, Movimento, NF, NFSerie, NFSubSerie, Valor, "
         "Abatimento, "
         "AbatimentoPercentual, Bonificacao, Encargos, ContraVale, Consumacao, Frete, ValorTotal, "
         "Troco, "
         "DocumentoFiscalID, Modelo, Operacao, NFENaturezaDaOperacao, NFE, NFERecibo, NFEChave, "
         "NFEAutorizacao, "
         "NFEStatus, NFEMotivo, NFEDadosComplementares, NFESaidaEntrada, NFEFormaDePagamento) "
         "VALUES (" +
             n + ", " + n +
             ", 1, NULL, 64, 16, 0, NULL, 1, '10101', NULL, '0', NULL, NULL, NULL, NULL, NULL, "
             "NULL, NULL, "
             "NULL, NULL, 12.5, 0, 0, 0, 0, 0, 0, 0, 12.5, 0, NULL, NULL, NULL, NULL, ' ', NULL, "
             "NULL, NULL, ' ', "
             "NULL, NULL, NULL, NULL)",
         "SELECT LancamentoID = last_insert_rowid(), LancamentoID >= 10000, Valor, Envio, "
         "Transportador "
         "FROM vwLancamentos",
         "1|1|12.5|NULL|NULL"},
        {"linha de venda",
         "INSERT INTO vwLancamentosVendas (LancamentoID, Edicao, Status, Bloqueado, VendedorID, "
         "CorretorID, "
         "CorretorBonus, EntregadorID, FreteID, TaxaDeServicoID, Envio, SequencialDiario, "
         "PacoteID, Credito, "
         "CheckInID, CheckInConsumacao, EntregaNome, EnderecoID, Homens, Mulheres, Criancas, "
         "Dinheiro, Cheque, "
         "CartaoID, CartaoNumero, CartaoValidade, CartaoCS, ReservaDeCartaoID, "
         "ReservaDeCartaoResponsavel, "
         "Protocolo) VALUES (10000, " +
             n +
             ", 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
             "NULL, NULL, NULL, NULL, 2, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
             "NULL)",
         "SELECT Inclusao IS NOT NULL, Homens, Mulheres FROM vwLancamentosVendas", "1|2|1"},
        {"pedido",
         "INSERT INTO vwPedidos (Inclusao, Edicao, Status, ConexaoID, LancamentoID, Natureza, "
         "UnidadeID, "
         "AmbienteID, SetorID, Requisicao, Entrega, VendedorID, VendedorComissao, "
         "VendedorComissaoValor, "
         "CorretorID, CorretorComissao) VALUES (" +
             n + ", " + n + ", 512, 1, 10000, -1, 1, 2, NULL, " + n + ", " + n +
             ", 1, 10, 0, 0, 0)",
         "SELECT PedidoID = last_insert_rowid(), LancamentoOrigemID, Status, VendedorComissao FROM "
         "vwPedidos",
         "1|NULL|512|10"},
        {"item de pedido",
         "INSERT INTO vwPedidosProdutos (Inclusao, Edicao, Status, PedidoID, Item, SubItem, "
         "ProdutoID, QDE, Fator, "
         "SetorID, Preco, Desconto, PrecoTotal, Taxa, ECFItem, Tributacao2, ICMS, ISS, CSTA, CSTB, "
         "CFOP, CSOSN, "
         "CSTPIS, CSTCOFINS, Bonificacao, BonificacaoConclusao, Observacoes, ProdutoOrigemID) "
         "VALUES (" +
             n + ", " + n +
             ", 64, 1, 1, 0, 100, 2, 1, 1, 24.9, 0, 49.8, 0, 0, 'C', 18, 0, 0, 0, 5102, 0, 0, 0, "
             "NULL, NULL, 'sem cebola', NULL)",
         "SELECT PedidoProdutoID = last_insert_rowid(), PrecoTotal, CFOP, LancamentoOrigemID FROM "
         "vwPedidosProdutos",
         "1|49.8|5102|NULL"},
        {"pedido do coletor",
         "INSERT INTO Remoto_Pedidos (Atendimento, Localização, Tipo, Produto, Qde, Vendedor, "
         "Cliente, "
         "Observacoes, Opcionais, QdeHomens, QdeMulheres, QdeCriancas) VALUES (5, 'SALÃO', 1, 100, "
         "2, 1, '', "
         "'sem cebola', '', 2, 1, 0)",
         "SELECT Código, length(DataDaInclusão), Status, Atendimento, Localização, Tipo, Produto, "
         "Qde, "
         "Vendedor, Observacoes, QdeHomens, QdeMulheres, QdeCriancas\nFROM Remoto_Pedidos",
         "1|23|0|5|SALÃO|1|100|2.0|1|sem cebola|2|1|0"},
        {"conferência na fila",
         "INSERT INTO Conferencias (Inclusao, Edicao, Status, LancamentoID, PessoaID, "
         "ComputadorID, Texto) "
         "VALUES (" +
             n + ", " + n + ", 0, 10000, 1, NULL, NULL)",
         "SELECT ConferenciaID = last_insert_rowid(), LancamentoID FROM Conferencias", "1|10000"},
        {"conexão",
         "INSERT INTO vwConexoes (Inclusao, Edicao, Status, Aplicativo, UsuarioID, ComputadorID, "
         "Inicio, "
         "SOComputador, SOPrograma, SOProgramaVersao, SOUsuario, SPID, DBID) VALUES (" +
             n + ", " + n + ", 0, 0, '1', 0, " + n +
             ", 'ESTACAO1', 'Quirel', '1.0.0', 'quirel', 4242, 1)",
         "SELECT ConexaoID = last_insert_rowid(), UsuarioID, Conclusao, SessaoID FROM vwConexoes",
         "1|1|NULL|NULL"},
        {"computador",
         "INSERT INTO vwComputadores (ComputadorNome, Inclusao, Edicao, Ativo, Status, "
         "ComputadorNomeSO) "
         "VALUES ('ESTACAO1', " +
             n + ", " + n + ", 1, 0, 'ESTACAO1')",
         "SELECT ComputadorID = last_insert_rowid(), Caixa, TEF, ConferenciaComputadorID FROM "
         "vwComputadores "
         "WHERE ComputadorNomeSO = 'estacao1'",
         "1|0|0|NULL"},
        {"configuração",
         "INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, Edicao, Status, ValorString, "
         "ValorReal) "
         "VALUES (0, '\\CONFIGURAÇÕES\\HoraInicial', " +
             n + ", 0, '07:00', 0)",
         "SELECT Inclusao IS NOT NULL, ValorMemo FROM vwComputadoresConfigs", "1|NULL"},
        {"auditoria",
         "INSERT INTO vwAuditorias (Inclusao, Edicao, Status, UsuarioID, ConexaoID, Local2, "
         "Procedimento2, "
         "Mensagem, Motivo) VALUES (" +
             n + ", " + n + ", 0, 1, 1, 'Lançamentos', 'Cancelamento', 'venda', '')",
         "SELECT A.AuditoriaID = last_insert_rowid(), O.Código, O.AuditoriaID, O.Local2 FROM "
         "vwAuditorias A "
         "JOIN Auditorias O ON O.Código = A.AuditoriaID",
         "1|1|1|Lançamentos"},
        {"grupo do primeiro administrador",
         "INSERT INTO vwUsuariosRegras (UsuarioID, RegraID, Edicao, Status) VALUES ('1', 1, " + n +
             ", 0)",
         "SELECT UsuarioID, Inclusao IS NOT NULL FROM vwUsuariosRegras", "1|1"},
    };
    for (const Case& c : cases) {
        // A failed insert does not stop the loop, so the remaining writers are still tried; those
        // that depend on the failed one may then fail too.
        EXPECT_EQ(db->exec(c.insert), QString()) << c.writer;
        EXPECT_EQ(db->row(c.check), c.expected) << c.writer;
    }
}

// ---- the older names --------------------------------------------------------------

TEST_F(SchemaTest, SaleWrittenAsVwLancamentosIsTheRowOfLancamentos) {
    const qint64 sale = openRoomSale();
    // The origin is set in a separate update, so the read below shows that updates as well as
    // inserts under the new name are seen under the older one.
    run(QStringLiteral("UPDATE vwLancamentos SET LancamentoOrigemID = 77 WHERE LancamentoID = %1")
            .arg(sale));
    // The two closing columns are NULL here, which sets the starting point for the update that
    // closes the sale below.
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT Código, DataDaInclusão, Tipo, Atendimento, Unidade, DataDeEmissão, "
                  "ConexãoDaEmissão, LançamentoOrigem FROM Lançamentos")),
              QStringLiteral("%1|2024-05-01 10:00:00.000|18|101|1|NULL|NULL|77").arg(sale));
    // Closing the sale under the older name closes the new row.
    run(QStringLiteral(
            "UPDATE Lançamentos SET DataDeEmissão = %1, ConexãoDaEmissão = 8 WHERE Código = %2")
            .arg(QLatin1String(kNow))
            .arg(sale));
    // Read without a condition because the database holds a single sale at this point.
    EXPECT_EQ(db->row(QStringLiteral("SELECT Emissao, EmissaoConexaoID FROM vwLancamentos")),
              QStringLiteral("2024-05-01 10:00:00.000|8"));
}

// The stay-time job writes its orders with the older writers and reads them back with
// its own query over the older names.
class StayTimeOrders : public SchemaTest {
protected:
    // Gives one row per open sale and product, with the sum of quantity times factor. An order
    // counts while its Natureza is -1 and an item while its Fator is not 0, so setting either to 0
    // takes it out. A sale counts until either of its two closing columns is filled.
    static QString stayTimeQuery() {
        return QStringLiteral("SELECT P.Lançamento, L.DataDaInclusão, L.Tipo, L.Atendimento, "
                              "R.Produto, Pr.Permanência, "
                              "Pr.Permanência_Tipo, Pr.Permanência_Intervalo, "
                              "Pr.Permanência_Tolerância, Pr.Permanência_Referência, "
                              "SUM(R.QDE * R.Fator) QDE\n"
                              "FROM\n"
                              "  Lançamentos L JOIN\n"
                              "  Pedidos P ON L.Código = P.Lançamento JOIN\n"
                              "  Pedidos_Produtos R ON P.Código = R.Pedido JOIN\n"
                              "  Produtos Pr ON R.Produto = Pr.Código\n"
                              "WHERE\n"
                              "  (L.DataDeEmissão IS NULL) AND\n"
                              "  (L.ConexãoDaEmissão IS NULL) AND\n"
                              "  (L.Unidade = 1) AND\n"
                              "  (R.Fator <> 0) AND\n"
                              "  (P.Natureza = -1) AND\n"
                              "  (Pr.Tipo = 'S') AND\n"
                              "  (Pr.Permanência = 1)\n"
                              "GROUP BY P.Lançamento, L.DataDaInclusão, L.Tipo, L.Atendimento, "
                              "R.Produto, Pr.Permanência, "
                              "Pr.Permanência_Tipo, Pr.Permanência_Intervalo, "
                              "Pr.Permanência_Tolerância, Pr.Permanência_Referência");
    }

    // An order of one stay item through the older writers, numbered by the caller.
    void writeOlderOrder(qint64 order, qint64 sale, double quantity) {
        // Writes the order first and then its single item, product 900 at 40 each. The total
        // follows from the quantity: 2 gives 80. Each call needs an order number not used before,
        // as the number is not generated here.
        const QString n = QLatin1String(kNow);
        run(QStringLiteral(
                "INSERT INTO Pedidos (Código, Lançamento, Atendimento, Natureza, Status, Unidade, "
                "Setor, "
                "Ambiente, DataDaRequisição, DataDaEntrega, Vendedor, Comissão, Corretor, "
                "Corretor_Comissão, DataDaInclusão, DataDeEdição, Conexão) VALUES (%1, %2, 0, -1, "
                "0, 1, "
                "NULL, NULL, %3, %3, NULL, NULL, NULL, NULL, %3, %3, 7)")
                .arg(order)
                .arg(sale)
                .arg(n));
        // IPI to Observações: the detailed tax columns, the origin and the notes.
        QStringList nulls;
        // The count must equal the number of columns from IPI to Observações in the statement
        // below, both included. With the 15 values before them and the date after them that makes
        // 50, and a column added to that stretch needs one more NULL.
        for (int i = 0; i < 34; ++i)
            nulls << QStringLiteral("NULL");
        // The list of NULLs goes in as one piece at %4, and the date takes %5. The NULL given for
        // Desconto, ICMS and the tax columns is as much a part of the test as the values, since
        // the insert has to accept it.
        run(QStringLiteral(
                "INSERT INTO Pedidos_Produtos (Pedido, Item, ECFItem, SubItem, Status, Produto, "
                "QDE, "
                "Fator, Setor, Preço, PreçoTotal, Desconto, Tributação, ICMS, ISS, IPI, CFOP, "
                "CSTA, CSTB, "
                "CSTPIS, CSTCOFINS, CSTIPI, Perc_Icms, Valor_Icms, base_calc_icms, BASE_CALC_IPI, "
                "PERC_IPI, VALOR_IPI, BASE_CALC_ICMS_SUBST, Perc_ICMS_SUBST, VALOR_ICMS_SUBST, "
                "BASE_CALC_ISS, PERC_ISS, VALOR_ISS, BASE_CALC_OUTROS, VALOR_OUTROS, Perc_PIS, "
                "BASE_CALC_PIS, VALOR_PIS, Perc_COFINS, BASE_CALC_COFINS, VALOR_COFINS, Frete, "
                "Seguro, "
                "Encargos, Perc_DifICMS, Valor_DifICMS, ProdutoOrigem, Observações, DataDeEdição) "
                "VALUES (%1, 1, NULL, 0, 0, 900, %2, 1, NULL, 40, %3, NULL, 'S', NULL, 5, %4, %5)")
                .arg(order)
                .arg(quantity)
                .arg(quantity * 40)
                .arg(nulls.join(QLatin1String(", ")), n));
    }
};

TEST_F(StayTimeOrders, OrderOfTheOlderWritersIsSeenInTheNewTablesAndTheOtherWay) {
    const qint64 sale = openRoomSale();
    writeOlderOrder(10001, sale, 2);
    // The number given by the older writer becomes PedidoID unchanged, and the older inclusion
    // date arrives as Inclusao.
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT PedidoID, LancamentoID, Natureza, Inclusao FROM vwPedidos")),
        QStringLiteral("10001|%1|-1|2024-05-01 10:00:00.000").arg(sale));
    // The total is 2 times 40, or 80. The older insert names no inclusion date for the item, so
    // Inclusao only has to be filled, while Edicao must be the date that was given.
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT PedidoID, Item, SubItem, ProdutoID, QDE, Fator, Preco, PrecoTotal, "
                  "Tributacao2, ISS, Inclusao IS NOT NULL, Edicao FROM vwPedidosProdutos")),
              QStringLiteral("10001|1|0|900|2.0|1.0|40|80|S|5.0|1|2024-05-01 10:00:00.000"));
    // The item keeps its identity under the older name too; dropped tax columns read NULL.
    const QString id = db->row(QStringLiteral("SELECT PedidoProdutoID FROM vwPedidosProdutos"));
    // The id is compared with what the new table gave and not with a fixed number. IPI and Frete
    // are still accepted by the older insert, but have to read as NULL.
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT PedidoProdutoID, Pedido, IPI, Frete FROM Pedidos_Produtos")),
        id + QStringLiteral("|10001|NULL|NULL"));

    // An order the ledger writes is an order of the older tables.
    run(QStringLiteral("INSERT INTO vwPedidos (Status, ConexaoID, LancamentoID, Natureza, "
                       "UnidadeID, Requisicao, "
                       "Entrega) VALUES (512, 7, %1, -1, 1, %2, %2)")
            .arg(sale)
            .arg(QLatin1String(kNow)));
    // Read before the item is inserted, because the item gets an id of its own and would replace
    // this one.
    const qint64 newOrder = db->lastId();
    run(QStringLiteral("INSERT INTO vwPedidosProdutos (Status, PedidoID, Item, SubItem, ProdutoID, "
                       "QDE, Fator, "
                       "Preco, PrecoTotal) VALUES (0, %1, 1, 0, 900, 1, 1, 40, 40)")
            .arg(newOrder));
    // Both orders belong to the sale, each with a Natureza of -1, so the count is 2 and the sum is
    // -2.
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT COUNT(*), SUM(Natureza) FROM Pedidos WHERE Lançamento = %1")
                    .arg(sale)),
        QStringLiteral("2|-2"));
    // The two orders share the sale and the product, so they fall into one row. Its quantity is 2
    // times 1 from the older writer plus 1 times 1 from the ledger, or 3.0.
    EXPECT_EQ(
        db->rows(stayTimeQuery()),
        QStringList{
            QStringLiteral(
                "%1|2024-05-01 10:00:00.000|18|101|900|1|3|1|1899-12-30 00:15:00.000|NULL|3.0")
                .arg(sale)});
}

TEST_F(StayTimeOrders, UpdatesAndCancelsUnderTheOlderNamesReachTheNewRows) {
    const qint64 sale = openRoomSale();
    writeOlderOrder(10001, sale, 2);
    // The older writers' update and cancel forms.
    run(QStringLiteral("UPDATE Pedidos SET DataDeEdição = '2024-05-02 08:00:00.000', Natureza = 0 "
                       "WHERE (Código = 10001) AND (Lançamento = %1)")
            .arg(sale));
    // The cancel sets the lowest bit of Status and leaves the others, so 0 becomes 1. It finds the
    // item by order, item and sub-item and not by its id. Qde and QDE are the same column, as
    // SQLite ignores ASCII case in names.
    run(QStringLiteral("UPDATE Pedidos_Produtos SET\n"
                       "  DataDeEdição = '2024-05-02 08:00:00.000',\n"
                       "  Status = Status | 1,\n"
                       "  Fator = 0,\n"
                       "  Qde = 0\n"
                       "WHERE (Pedido = 10001) AND (Item = 1) AND (SubItem = 0)"));
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT Natureza, Edicao FROM vwPedidos WHERE PedidoID = 10001")),
        QStringLiteral("0|2024-05-02 08:00:00.000"));
    EXPECT_EQ(db->row(QStringLiteral("SELECT Status, Fator, QDE, Edicao FROM vwPedidosProdutos")),
              QStringLiteral("1|0.0|0.0|2024-05-02 08:00:00.000"));
    // The order now has a Natureza of 0 and its item a Fator of 0, and either one is enough to
    // keep it out.
    EXPECT_TRUE(db->rows(stayTimeQuery()).isEmpty());
    // A sale closed through the new table leaves the stay-time query as well.
    writeOlderOrder(10002, sale, 1);
    // A second order brings the sale back into the result. Without this step the empty result
    // after closing would prove nothing, since the cancelled order was already out.
    EXPECT_EQ(db->rows(stayTimeQuery()).size(), 1);
    // Only Emissao is filled and the closing connection stays NULL, so this shows that the date
    // alone takes the sale out.
    run(QStringLiteral("UPDATE vwLancamentos SET Emissao = %1 WHERE LancamentoID = %2")
            .arg(QLatin1String(kNow))
            .arg(sale));
    EXPECT_TRUE(db->rows(stayTimeQuery()).isEmpty());
}

TEST_F(SchemaTest, ReferenceDataReadsTheSameUnderBothNames) {
    // The attendance lookup of the older table: room 101 is a room (code 18), active.
    EXPECT_EQ(db->row(QStringLiteral("SELECT Tipo, Status, Ambiente, Produto FROM Atendimentos "
                                     "WHERE (Unidade = 1) AND (Atendimento = 101)")),
              QStringLiteral("18|0|3|900"));
    // What the new table keeps as Ativo is the lowest bit of Status under the older name, with the
    // meaning turned round: Ativo 0 reads as bit 1. The update just after goes the other way, and
    // Status 0 must give Ativo 1.
    run(QStringLiteral("UPDATE vwAtendimentos SET Ativo = 0 WHERE Atendimento = 102"));
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT Status & 1 FROM Atendimentos WHERE Atendimento = 102")),
        QStringLiteral("1"));
    run(QStringLiteral("UPDATE Atendimentos SET Status = 0 WHERE Atendimento = 102"));
    EXPECT_EQ(db->row(QStringLiteral("SELECT Ativo FROM vwAtendimentos WHERE Atendimento = 102")),
              QStringLiteral("1"));
    // Product, its sector and printer, and its printer's configuration.
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT Descrição, Tipo, UNE, Disponível, Setor, Impressora FROM Produtos "
                  "WHERE Código = 100")),
              QStringLiteral("X-BÚRGUER|C|UN|1|1|1"));
    // Here the sector and printer are looked up for a product in one unit and one ambience, not
    // for the product alone.
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT Setor, Impressora FROM Produtos_Ambientes WHERE (Produto = 202) AND "
                  "(Unidade = 1) AND (Ambiente = 2)")),
              QStringLiteral("1|1"));
    // The two names are compared with each other, so the demo data may change the configuration
    // without touching this test.
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT Configuração FROM Impressoras WHERE Código = 2")),
        db->row(QStringLiteral("SELECT Configuracao FROM vwImpressoras WHERE ImpressoraID = 2")));
    // A cancelled component is an inactive one under the older name, and back.
    run(QStringLiteral(
        "UPDATE vwProdutosComposicoes SET Status = Status | 1 WHERE Produto2ID = 103"));
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT Ativo FROM Produtos_Composições WHERE Produto2 = 103")),
        QStringLiteral("0"));
    // Making the component active again has to clear the bit that the cancel set, which brings
    // Status from 1 back to 0.
    run(QStringLiteral("UPDATE Produtos_Composições SET Ativo = 1 WHERE Produto2 = 103"));
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT Status FROM vwProdutosComposicoes WHERE Produto2ID = 103")),
        QStringLiteral("0"));
    EXPECT_EQ(db->row(QStringLiteral("SELECT Nome FROM Unidades WHERE Código = 1")),
              QStringLiteral("RESTAURANTE DEMONSTRAÇÃO"));
}

TEST_F(SchemaTest, UsersArePeopleUnderEveryName) {
    const QString n = QLatin1String(kNow);
    // The first administrator: a new id past every person's, and a person of its own.
    run(QStringLiteral(
            "INSERT INTO vwUsuarios (UsuarioNome, UsuarioApelido, Inclusao, Edicao, Status, Ativo, "
            "Usuario, Senha) VALUES ('ADMIN', 'ADMIN', %1, %1, 0, 1, 1, 'abcd')")
            .arg(n));
    // Kept in a variable because the inserts further down change the connection's last id.
    const qint64 admin = db->lastId();
    // The new user has Usuario set to 1, so the condition on 0 leaves it out of the maximum and
    // compares it with the other people only.
    EXPECT_GT(admin,
              db->row(QStringLiteral("SELECT MAX(PessoaID) FROM vwPessoas WHERE Usuario = 0"))
                  .toLongLong());
    EXPECT_EQ(db->row(QStringLiteral(
                          "SELECT PessoaNome, Senha, Usuario FROM vwPessoas WHERE PessoaID = %1")
                          .arg(admin)),
              QStringLiteral("ADMIN|abcd|1"));
    EXPECT_EQ(
        db->row(
            QStringLiteral("SELECT Nome, Usuário FROM Fornecedores WHERE Código = %1").arg(admin)),
        QStringLiteral("ADMIN|1"));

    // The supplier 0 of the sales module is a person, not a user.
    run(QStringLiteral(
            "INSERT INTO Fornecedores (Código, Nome, DataDaInclusão, DataDeEdição, Ativo, Status) "
            "VALUES (0, '(GERAL)', %1, %1, 1, 0)")
            .arg(n));
    // The insert does not name Usuário, so this also checks that a person is not a user unless the
    // writer says so.
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT PessoaNome, Usuario FROM vwPessoas WHERE PessoaID = 0")),
        QStringLiteral("(GERAL)|0"));
    EXPECT_EQ(db->row(QStringLiteral("SELECT COUNT(*) FROM vwUsuarios WHERE UsuarioID = 0")),
              QStringLiteral("0"));

    // A user made in the security dialog's table, with its number from the sequences.
    run(QStringLiteral(
            "INSERT INTO Fornecedores (Código, Nome, DataDaInclusão, DataDeEdição, Ativo, Status, "
            "Usuário, Senha, ConexõesAutorizadas) VALUES (50, 'CAIXA', %1, %1, 1, 0, 1, 'wxyz', 2)")
            .arg(n));
    run(QStringLiteral(
            "INSERT INTO Regras (Código, Descrição, DataDaInclusão, DataDeEdição, Status, Conexão) "
            "VALUES (1, 'ADMINISTRADORES', %1, %1, 0, 7)")
            .arg(n));
    // Written through Fornecedores_Regras and read further down through Usuários_Regras, so the
    // membership must be visible under both names.
    run(QStringLiteral(
            "INSERT INTO Fornecedores_Regras (Fornecedor, Regra, DataDeEdição, Status, Conexão) "
            "VALUES (50, 1, %1, 0, 7)")
            .arg(n));
    // The row was inserted under Fornecedores, and its ConexõesAutorizadas arrives here as
    // Conexoes.
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT UsuarioNome, Senha, Conexoes FROM vwUsuarios WHERE UsuarioID = 50")),
              QStringLiteral("CAIXA|wxyz|2"));
    EXPECT_EQ(
        db->row(QStringLiteral("SELECT RegraNome, ConexaoID FROM vwRegras WHERE RegraID = 1")),
        QStringLiteral("ADMINISTRADORES|7"));
    // The group is found by its description and leads to the user's number, which needs both the
    // role and the membership written above.
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT U.Usuário FROM Regras R JOIN Usuários_Regras U ON R.Código = U.Regra "
                  "WHERE R.Descrição = 'ADMINISTRADORES'")),
              QStringLiteral("50"));

    // The password change of the maintenance dialogs, and the fingerprint logon's join.
    run(QStringLiteral("UPDATE Usuários SET Senha = 'nova' WHERE Nome = 'caixa'"));
    // The update looked for caixa in lower case while the name was stored as CAIXA, so this also
    // shows that the older view compares names without regard to case.
    EXPECT_EQ(db->row(QStringLiteral("SELECT Senha FROM vwUsuarios WHERE UsuarioID = 50")),
              QStringLiteral("nova"));
    run(QStringLiteral("INSERT INTO vwDigitais (Inclusao, Edicao, Status, PessoaID, Datilograma) "
                       "VALUES (%1, %1, 0, 50, x'0102')")
            .arg(n));
    // The fingerprint's own id selects the row; the person's name and the password changed just
    // before must come through the join.
    EXPECT_EQ(db->row(QStringLiteral(
                          "SELECT D.PessoaID, P.PessoaNome, P.Senha FROM vwDigitais D LEFT JOIN "
                          "vwPessoas P ON D.PessoaID = P.PessoaID WHERE DigitalID = %1")
                          .arg(db->lastId())),
              QStringLiteral("50|CAIXA|nova"));

    // No longer a user: the person stays, without a password.
    run(QStringLiteral("UPDATE Fornecedores SET Usuário = 0 WHERE Código = 50"));
    EXPECT_EQ(db->row(QStringLiteral("SELECT COUNT(*) FROM vwUsuarios WHERE UsuarioID = 50")),
              QStringLiteral("0"));
    // Only Usuário was set to 0, yet the password has to be gone as well. The person's row and
    // name stay.
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT PessoaNome, Usuario, Senha FROM vwPessoas WHERE PessoaID = 50")),
              QStringLiteral("CAIXA|0|NULL"));
    // The fingerprint inserted above still named this person, and the delete has to succeed all
    // the same.
    run(QStringLiteral("DELETE FROM Fornecedores WHERE Código = 50"));
    EXPECT_EQ(db->row(QStringLiteral("SELECT COUNT(*) FROM vwPessoas WHERE PessoaID = 50")),
              QStringLiteral("0"));
}

// ---- any SQLite client --------------------------------------------------------------

TEST_F(SchemaTest, TheSqliteShellWritesTheInboxAndTheOlderTables) {
    const QString shell = QStringLiteral("/usr/bin/sqlite3");
    // The test depends on a program outside the build, so it is skipped and not failed where that
    // program is not installed.
    if (!QFileInfo(shell).isExecutable()) GTEST_SKIP() << "sqlite3 não instalado";
    // The sale is opened through the test's own connection, before it is released, because its id
    // goes into the statements for the shell.
    const qint64 sale = openRoomSale();
    db.reset(); // the shell writes the file alone
    QProcess p;
    // The arguments are passed as a list, so no command interpreter takes part and the SQL needs
    // no further quoting. What runs is a separate process with none of the program's functions, so
    // the defaults and triggers that fire must work with plain SQLite.
    p.start(shell,
            {path, QStringLiteral(
                       "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor, "
                       "Observacoes) VALUES (5, 1, 200, 2, 1, 'sem gelo'); "
                       "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) "
                       "VALUES (10001, %1, -1, 1);")
                       .arg(sale)});
    // Waits at most 10 seconds. The result is also false when the process could not be started,
    // and the test then stops before reading an exit code that means nothing.
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Opened again so that the checks read what the other process wrote to the file.
    db = std::make_unique<Db>(path);
    const QString row = db->row(
        QStringLiteral("SELECT Código, DataDaInclusão, Status, Produto, Qde FROM Remoto_Pedidos"));
    // The date is a default taken from the clock, so only its form can be checked: date, time and
    // three digits of milliseconds. The rest is exact: id 1, Status 0 by default, product 200 and
    // a quantity of 2.0.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^1\\|\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\|0\\|200\\|2\\.0$"))
            .match(row)
            .hasMatch())
        << row.toStdString();
    // The shell gave no inclusion date for the order, so Inclusao has to be filled by the database
    // itself.
    EXPECT_EQ(db->row(QStringLiteral(
                  "SELECT PedidoID, LancamentoID, Inclusao IS NOT NULL FROM vwPedidos")),
              QStringLiteral("10001|%1|1").arg(sale));
}

} // namespace
