/*
 * Checks what an import cycle does with the rows of the inbox table Remoto_Pedidos. A row can end
 * in three ways: its group is posted as an order on a sale and leaves the inbox, the row itself is
 * set aside in vwLinhasRecusadas with a reason, or the whole group stays for a later cycle. Most
 * tests write rows, run a cycle and compare the tables and the listed lines. The two-importer test
 * instead starts this same program twice as child processes on one database file, and coordinates
 * them through environment variables and signal files.
 */
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Schema.h"
#include "ledger/PAFLancamento.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "reference/Referencias.h"
#include "service/ImportacaoDePedidos.h"
#include "service/ServicoPedidos.h"
#include "service/UltimosPedidos.h"
#include "tests/service/ImportFixture.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

using ImportacaoTest = ImportFixture;

} // namespace

TEST_F(ImportacaoTest, EmptyTableChangesNothing) {
    cycle();
    EXPECT_TRUE(lista.lines.empty());
    EXPECT_EQ(servico->IconIndex(), 0);
}

TEST_F(ImportacaoTest, RowsAboveNineStayInTheTable) {
    row(5, 100, 1, 10);
    cycle();
    // The icon is 2 while this row waits, against 0 with an empty inbox. The row is neither posted
    // nor refused, so it is still there after the cycle.
    EXPECT_EQ(servico->IconIndex(), 2);
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 0);
}

// Four rows make three groups: attendance 5 with Tipo 1 (products 100 and 200), attendance 6 with
// Tipo 1, and attendance 5 with Tipo 2. That gives three orders, two of them on the one sale of
// table 5.
TEST_F(ImportacaoTest, OneOrderPerAttendanceAndTipo) {
    row(5, 100, 2, 1, 1, QStringLiteral("sem cebola"), 3);
    row(5, 200, 1);
    row(6, 120, 1);
    row(5, 201, 1, 2);
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 3);
    // Table 5 has one open sale of the table modality with both orders, table 6 another.
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentos"), QStringLiteral("Atendimento = 5 AND Tipo = 17")), 1);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Atendimento = 6")), 1);
    // Just the first row says 3 people; the other rows of table 5 say 0, and they must not
    // overwrite the count of the sale.
    EXPECT_EQ(LookupValue(QStringLiteral(
                              "SELECT V.Homens FROM vwLancamentosVendas V JOIN vwLancamentos L ON "
                              "L.LancamentoID = V.LancamentoID WHERE L.Atendimento = 5"))
                  .toInt(),
              3);
    // Every order numbers its main items from 1; the composition adds its sub-items.
    EXPECT_EQ(
        count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("SubItem = 0 AND Item = 1")), 3);
    EXPECT_GT(
        count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("SubItem > 0 AND Item = 1")), 0);
    // Orders are not taken for printed before their tickets are delivered.
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), QStringLiteral("(Status & 512) <> 0")), 0);

    ASSERT_FALSE(lista.lines.empty());
    EXPECT_EQ(lista.lines[0].image, 8);
    EXPECT_TRUE(lista.lines[0].caption.startsWith(QStringLiteral("Atendimento 5 - venda 1")));
    EXPECT_EQ(lista.lines[1].image, 9);
    EXPECT_EQ(lista.lines[1].caption, QStringLiteral("100 X-BÚRGUER (sem cebola)"));
    // Price, quantity, unit and total are listed with a decimal comma: 2 x 24,90 = 49,80.
    EXPECT_EQ(lista.lines[1].columns, (QStringList{QStringLiteral("24,90"), QStringLiteral("2"),
                                                   QStringLiteral("UN"), QStringLiteral("49,80")}));

    // A second cycle adds to the same open sale.
    row(5, 200, 1);
    cycle();
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Atendimento = 5")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 4);
}

TEST_F(ImportacaoTest, CounterRowsOpenACounterSaleEachCycle) {
    row(0, 200, 1);
    cycle();
    row(0, 200, 1);
    cycle();
    // Attendance 0 does not reuse its open sale as a table does: two cycles with one row each
    // leave two sales of Tipo 16.
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentos"), QStringLiteral("Atendimento = 0 AND Tipo = 16")), 2);
}

TEST_F(ImportacaoTest, MeasuredUnitsShowThreeDecimals) {
    row(7, 110, 1.5);
    row(8, 200, 2.25);
    cycle();
    std::vector<QString> quantities;
    for (const Line& l : lista.lines)
        if (l.image == 9) quantities.push_back(l.columns.at(1));
    // Product 110 is sold by measure, so 1.5 is shown with three decimals as "1,500"; product 200
    // is not, and 2.25 is shown as "2,25".
    EXPECT_EQ(quantities, (std::vector<QString>{QStringLiteral("1,500"), QStringLiteral("2,25")}));
}

TEST_F(ImportacaoTest, AFailingGroupStaysAndTheOthersGoThrough) {
    row(999, 200, 1); // no such attendance
    row(5, 200, 1);
    // The failing group was written first, so this also shows that a failure does not end the
    // cycle for the groups after it.
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 1);
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos"), QStringLiteral("Atendimento = 999")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 1);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Atendimento = 999")), 0);
    const auto failures = [&] {
        int n = 0;
        // The comparison adds 1 for each line with image 7 and 0 for the others.
        for (const Line& l : lista.lines)
            n += l.image == 7;
        return n;
    };
    EXPECT_EQ(failures(), 1);
    cycle();
    EXPECT_EQ(failures(), 1) << "a failure is reported once, not every cycle";
    // Once the reference data is fixed, a later cycle lets it through.
    ExecuteSQL(QStringLiteral("INSERT INTO vwAtendimentos (UnidadeID, Atendimento, ModalidadeID, "
                              "AmbienteID) VALUES (1, 999, 17, 1)"));
    // The attendance was inserted by plain SQL, behind the reference caches, so they are dropped
    // before the next cycle looks it up.
    ForgetReferenceCaches();
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Atendimento = 999")), 1);
}

// A group that cannot be posted waits in the inbox; its failure is told once, also across
// a restart, until it goes through or its reason changes.
TEST_F(ImportacaoTest, AWaitingGroupsFailureIsToldOnceAcrossRestarts) {
    QTemporaryDir pasta;
    // The notices file is kept in the work folder, so a temporary one starts with no remembered
    // failures and leaves none behind.
    SessionInfo().WorkFolder = pasta.path();
    QStringList log;
    UserInterface::SetLogSink([&](const QString& linha) { log << linha; });
    const auto contadas = [&] {
        return log.filter(QStringLiteral("Pedido do atendimento 999 não importado")).size();
    };
    row(999, 200, 1); // no such attendance
    importacao.Importar(*servico);
    ASSERT_EQ(contadas(), 1);
    // A new import object stands for the restarted program. It holds nothing from the first one,
    // so its silence about attendance 999 has to come from what was saved in the work folder.
    TImportacaoDePedidos depoisDoReinicio;
    depoisDoReinicio.Importar(*servico);
    depoisDoReinicio.Importar(*servico);
    EXPECT_EQ(contadas(), 1) << log.join(QString()).toStdString();

    QFile avisos(QDir(pasta.path()).filePath(QStringLiteral("avisos-da-importacao.txt")));
    // Gives an empty array both when the file is missing and when it is empty, so the isEmpty
    // checks below accept either way of forgetting a notice.
    const auto guardados = [&] {
        if (!avisos.open(QIODevice::ReadOnly)) return QByteArray();
        const QByteArray texto = avisos.readAll();
        avisos.close();
        return texto;
    };
    EXPECT_TRUE(guardados().contains("atendimento 999")) << guardados().constData();

    // Fixed and posted: forgotten.
    ExecuteSQL(QStringLiteral("INSERT INTO vwAtendimentos (UnidadeID, Atendimento, ModalidadeID, "
                              "AmbienteID) VALUES (1, 999, 17, 1)"));
    ForgetReferenceCaches();
    depoisDoReinicio.Importar(*servico);
    ASSERT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_TRUE(guardados().isEmpty()) << guardados().constData();

    // Rows taken out of the inbox by hand are forgotten at the next start.
    row(998, 200, 1);
    depoisDoReinicio.Importar(*servico);
    ASSERT_TRUE(guardados().contains("atendimento 998"));
    ExecuteSQL(QStringLiteral("DELETE FROM Remoto_Pedidos"));
    TImportacaoDePedidos outroReinicio;
    outroReinicio.Importar(*servico);
    EXPECT_TRUE(guardados().isEmpty()) << guardados().constData();
    // The sink installed above writes to the local list log by reference, so it must not stay in
    // place after the test returns.
    UserInterface::SetLogSink({});
}

TEST_F(ImportacaoTest, ABadRowIsSetAsideAsWrittenWithItsReason) {
    const struct {
        QVariant produto, qde;
        const char* motivo;
    } cases[] = {
        {200, 0, "a quantidade \"0\" não é válida"},
        {200, -1, "a quantidade \"-1\" não é válida"},
        {200, QVariant(), "a quantidade não foi informada"},
        {200, 1e9, "a quantidade \"1000000000\" não é válida"},
        {200, 2.0001, "a quantidade \"2.0001\" não é válida"},
        {424242, 1, "o produto \"424242\" não está cadastrado"},
    };
    // Each case gets an attendance of its own, 1 to 6 in the order of the array. The checks below
    // count again from 1 to find the refusal of each case, so both loops must walk the array in
    // the same order.
    qint64 table = 1;
    for (const auto& c : cases)
        row(table++, c.produto.toLongLong(), c.qde);
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    // Every group here consists of a single bad row, so nothing is left to order: no order and no
    // sale is opened, and the refusals below carry a null PedidoID.
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 0);
    table = 1;
    for (const auto& c : cases) {
        // With several columns selected the value is read as a list, one entry per column. The
        // size is asserted first because the checks after it index up to r[4].
        const QVariantList r =
            LookupValue(QStringLiteral("SELECT Motivo, Qde, Produto, Situacao, PedidoID FROM "
                                       "vwLinhasRecusadas WHERE Atendimento = %1")
                            .arg(table++))
                .toList();
        ASSERT_EQ(r.size(), 5) << c.motivo;
        EXPECT_EQ(r[0].toString(), QString::fromUtf8(c.motivo));
        // The row as it was written.
        EXPECT_EQ(r[1].isNull(), c.qde.isNull()) << c.motivo;
        // A missing quantity has to stay NULL in the refusal, not become 0, which would look like
        // the first case.
        if (!c.qde.isNull()) {
            EXPECT_EQ(r[1], c.qde) << c.motivo;
        }
        EXPECT_EQ(r[2].toLongLong(), c.produto.toLongLong());
        EXPECT_EQ(r[3].toInt(), 0);
        EXPECT_TRUE(r[4].isNull());
    }
    std::vector<QString> refused;
    for (const Line& l : lista.lines)
        if (l.image == 7) refused.push_back(l.caption);
    ASSERT_EQ(refused.size(), std::size(cases));
    // A registered product is named after its number, while an unknown one, as in the last case,
    // has just the number.
    EXPECT_EQ(refused[0].toStdString(),
              "Item recusado: 200 REFRIGERANTE LATA (a quantidade \"0\" não é válida)");
    EXPECT_EQ(refused[5].toStdString(),
              "Item recusado: 424242 (o produto \"424242\" não está cadastrado)");
}

// A bad row does not hold its group, nor the orders of its table that come after it.
TEST_F(ImportacaoTest, TheOtherRowsOfABadRowsGroupMakeTheOrderThatNamesIt) {
    // All three rows belong to one group. The first is good, the second has a negative quantity
    // and the third an unknown waiter, so the order gets one main item and both refusals point to
    // it.
    row(5, 200, 2);
    row(5, 120, -1);
    row(5, 100, 1, 1, 4242); // a waiter nobody registered
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    ASSERT_EQ(count(QStringLiteral("vwPedidos")), 1);
    const qint64 pedido =
        LookupValue(QStringLiteral("SELECT PedidoID FROM vwPedidos")).toLongLong();
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("SubItem = 0")), 1);
    EXPECT_EQ(
        count(QStringLiteral("vwLinhasRecusadas"), QStringLiteral("PedidoID = %1").arg(pedido)), 2);
    ASSERT_GE(lista.lines.size(), 4u);
    // The refusals are looked up from the end because they follow the lines of the order, in the
    // order the rows were written.
    const auto n = lista.lines.size();
    EXPECT_EQ(lista.lines[n - 2].caption.toStdString(),
              "Item recusado: 120 BATATA FRITA (a quantidade \"-1\" não é válida)");
    EXPECT_EQ(lista.lines[n - 1].caption.toStdString(),
              "Item recusado: 100 X-BÚRGUER (o garçom \"4242\" não está cadastrado)");

    // Two more orders of table 5 go through, each with its own items.
    for (int i = 0; i < 2; ++i) {
        row(5, 200, 1);
        cycle();
    }
    // One order from the mixed group plus two from the loop make 3, while the refusals stay at 2:
    // a set-aside row is not taken up again by later cycles.
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 3);
    EXPECT_EQ(count(QStringLiteral("vwLinhasRecusadas")), 2);
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
}

TEST_F(ImportacaoTest, NotesAreCutAndKeptAsWritten) {
    // The quotes, the semicolon and the dashes would break or cut short a statement built by
    // joining text, so they show that the notes travel as data. The text has 23 + 300 = 323
    // characters, of which the first 255 are kept.
    const QString notes =
        QStringLiteral("sem 'gelo'; -- \"limão\" ") + QString(300, QLatin1Char('x'));
    row(5, 200, 1, 1, 1, notes);
    cycle();
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT Observacoes FROM vwPedidosProdutos")).toString(),
              notes.left(255));
}

TEST_F(ImportacaoTest, ASaleNumberMustNameAnOpenSaleOfThisUnit) {
    row(5, 200, 1);
    cycle();
    const qint64 sale =
        LookupValue(QStringLiteral("SELECT LancamentoID FROM vwLancamentos")).toLongLong();
    // Moves the issue time of the sale half an hour past the noon at which the manual clock
    // stands.
    ExecuteSQL(
        QStringLiteral(
            "UPDATE vwLancamentos SET Emissao = '2026-12-21 12:30:00.000' WHERE LancamentoID = %1")
            .arg(sale));
    // The sale's own number goes in the column that otherwise holds the table number. The row is
    // expected to wait in the inbox, with no second order made.
    row(sale, 200, 1);
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 1);
}

TEST_F(ImportacaoTest, AFailedPostingLeavesTheRowsAndNoSale) {
    // Makes the insertion of any order item fail, which comes after the import has begun to post.
    // Neither an order nor a sale may remain, and both rows must still be in the inbox.
    ExecuteSQL(QStringLiteral("CREATE TRIGGER Falha BEFORE INSERT ON vwPedidosProdutos BEGIN "
                              "SELECT RAISE(ABORT, 'disco cheio'); END"));
    row(5, 200, 1);
    row(5, 201, 1);
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 2);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 0);
    ExecuteSQL(QStringLiteral("DROP TRIGGER Falha"));
    // The same two rows, untouched by the failed attempt, are posted as soon as the trigger is
    // gone.
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("SubItem = 0")), 2);
}

TEST_F(ImportacaoTest, BillChecks) {
    row(5, 200, 1);
    cycle();
    // Tipo 9 asks for the bill. Such a row carries product 0 and quantity 0, values that would get
    // an order row refused.
    row(5, 0, 0, 9);
    row(6, 0, 0, 9); // table 6 has no sale: deleted, nothing queued
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("Conferencias")), 1);
    const qint64 venda = GetPAFLancamento().GetLancamentoID(5);
    QStringList pedidas;
    for (const Line& l : lista.lines)
        if (l.caption.startsWith(QStringLiteral("Conferência"))) pedidas << l.caption;
    // Both requests are listed, also the one without an open sale, but just the request for table
    // 5 added a row to Conferencias.
    EXPECT_EQ(
        pedidas,
        QStringList({QStringLiteral("Conferência pedida: atendimento 5 - venda %1").arg(venda),
                     QStringLiteral("Conferência pedida: atendimento 6 - sem "
                                    "venda aberta")}));
    row(5, 0, 0, 9); // a second request changes nothing
    cycle();
    EXPECT_EQ(count(QStringLiteral("Conferencias")), 1);
    // A request whose attendance or waiter cannot be read is set aside.
    row(-3, 0, 0, 9);
    row(5, 0, 0, 9, 4242);
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("Conferencias")), 1);
    // An unreadable request is set aside like a bad order row and keeps its Tipo, here one for
    // attendance -3 and one for waiter 4242.
    EXPECT_EQ(count(QStringLiteral("vwLinhasRecusadas"), QStringLiteral("Tipo = 9")), 2);
}

TEST_F(ImportacaoTest, OneQueryPerProductAcrossACycle) {
    // Twenty rows fall on tables 1 to 4, five each, and use two products in all: 201 when i is
    // even and 200 when it is odd.
    for (int i = 0; i < 20; ++i)
        row(1 + i % 4, i % 2 ? 200 : 201, 1);
    QStringList statements;
    // The hook is in place just for the cycle, so the insertions above and the counting below are
    // not among the recorded statements. It refers to a local list and is removed right after.
    Session().willExecute = [&](const QString& s) { statements << s; };
    cycle();
    Session().willExecute = nullptr;
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 4);
    const auto times = [&](const char* text) {
        int n = 0;
        for (const QString& s : statements)
            n += s.contains(QLatin1String(text));
        return n;
    };
    // Two products mean two price queries for the 20 rows, so a product asked for by one table is
    // not queried again for the next.
    EXPECT_EQ(times("FROM vwProdutosPrecosDeVenda"), 2);
    EXPECT_EQ(times("FROM vwProdutosAmbientes"), 2);
}

// ---- Two importers on one database file ------------------------------------------------

namespace {
// The parent test hands the database path and the station name to each child process through these
// environment variables.
const char* const kStationDatabase = "QUIREL_IMPORT_DB";
const char* const kStationName = "QUIREL_IMPORT_STATION";
// The folder where a station says it is ready and the gateway says it has finished.
const char* const kStationSignals = "QUIREL_IMPORT_SIGNALS";
} // namespace

// A station of its own, run as a child process by the test below: imports until the
// inbox has stayed empty for a second.
TEST(ImportStation, DISABLED_ImportsUntilTheInboxIsEmpty) {
    // The DISABLED_ prefix keeps this out of a normal run, where the variables are not set. The
    // parent asks for it by name and adds the flag that runs disabled tests.
    const QString path = qEnvironmentVariable(kStationDatabase);
    ASSERT_FALSE(path.isEmpty());
    TConnection c(QStringLiteral("cnDefault"));
    c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
    c.open();
    SetSessionConnection(&c);
    const QString name = qEnvironmentVariable(kStationName);
    ExecuteWithParams(QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, "
                                     "ComputadorNomeSO, UnidadeID) VALUES (:N, :N, 1)"),
                      name);
    SessionInfo().ComputerID = int(LastIdentity());
    // Each station takes its own computer number as connection number, so the orders of the two
    // can be told apart by ConexaoID.
    SessionInfo().ConnectionID = SessionInfo().ComputerID;
    Lista lista;
    TServicoPedidos servico([](TServicoPedidos&) {}, lista);
    TImportacaoDePedidos importacao;
    const QDir signalsDir(qEnvironmentVariable(kStationSignals));
    // The file stays empty; its existence, under the station's name, is the signal the parent
    // waits for.
    QFile ready(signalsDir.filePath(name));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    // Until the gateway has written everything and nothing came for a while.
    QElapsedTimer idle, total;
    idle.start();
    total.start();
    // Stops once "fim" exists and no line was listed for more than 500 ms. Both are needed: a
    // quiet spell alone could be a pause of the gateway, and "fim" alone could leave rows behind.
    // The 60 second limit ends the loop if the signal never comes.
    while (
        !(QFileInfo::exists(signalsDir.filePath(QStringLiteral("fim"))) && idle.elapsed() > 500) &&
        total.elapsed() < 60000) {
        const size_t before = lista.lines.size();
        importacao.Importar(servico);
        // A longer list means the cycle had something to report, so the quiet time starts over.
        if (lista.lines.size() != before) idle.restart();
        QThread::msleep(20);
    }
    // The ledger and the query layer are released while the connection is still open, and the
    // session lets go of c before this local object is destroyed.
    LiberaPAFLancamento();
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
}

TEST(TwoImporters, EveryRowEndsInExactlyOneOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loja.db"));
    {
        // Creates the schema once, in a block of its own, so that the stations find it finished
        // and neither has to build it beside the other.
        TConnection setup(QStringLiteral("cnPreparo"));
        setup.setCreateScripts(SqliteSchemaScripts(true));
        setup.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
        setup.open();
    }
    std::vector<std::unique_ptr<QProcess>> stations;
    const QDir signalsDir(dir.path());
    for (const char* name : {"ESTACAO1", "ESTACAO2"}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kStationDatabase), path);
        env.insert(QLatin1String(kStationName), QLatin1String(name));
        env.insert(QLatin1String(kStationSignals), dir.path());
        p->setProcessEnvironment(env);
        // Error output is merged into standard output so that the readAll below sees whatever the
        // station printed.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=ImportStation.DISABLED_ImportsUntilTheInboxIsEmpty")});
        ASSERT_TRUE(p->waitForStarted());
        stations.push_back(std::move(p));
    }
    // Both stations importing before the first order comes, however slow the machine.
    QElapsedTimer starting;
    starting.start();
    // Waits for both ready files, for 60 seconds at most. Without this the first station to start
    // could empty the inbox before the other had begun.
    while (!(QFileInfo::exists(signalsDir.filePath(QStringLiteral("ESTACAO1"))) &&
             QFileInfo::exists(signalsDir.filePath(QStringLiteral("ESTACAO2")))) &&
           starting.elapsed() < 60000)
        QThread::msleep(20);
    // The terminals' gateway: 60 orders of 1 to 3 rows over about two seconds.
    TConnection gateway(QStringLiteral("cnGateway"));
    gateway.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
    gateway.open();
    int rows = 0;
    const qint64 products[] = {100, 120, 200, 201, 202};
    for (int order = 0; order < 60; ++order) {
        // The rows of one order are committed together; otherwise a station could import the first
        // row before the second was written and split the order in two.
        gateway.beginTrans();
        // Orders have 1, 2 and 3 rows in turn, so 60 orders make 20 x 6 = 120 rows. They go round
        // tables 1 to 10, six orders to each table.
        const int lines = 1 + order % 3;
        for (int i = 0; i < lines; ++i, ++rows)
            ExecuteSQL(gateway,
                       QStringLiteral(
                           "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor) "
                           "VALUES (%1, 1, %2, 1, 1)")
                           .arg(1 + order % 10)
                           .arg(products[(order + i) % 5]));
        gateway.commitTrans();
        QThread::msleep(30);
    }
    // Written after the last commit, so a station that sees this file knows that no more rows will
    // come.
    QFile done(signalsDir.filePath(QStringLiteral("fim")));
    ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    done.close();
    for (auto& p : stations) {
        // Longer than the 60 seconds after which a station leaves its loop, so a stuck station
        // ends by itself and its log can still be read.
        ASSERT_TRUE(p->waitForFinished(90000));
        EXPECT_EQ(p->exitCode(), 0);
        // A group the other station took first is left to it, not reported as a failure.
        const QByteArray log = p->readAll();
        EXPECT_FALSE(log.contains("não importado")) << log.constData();
    }
    // Reads through the gateway's connection, since this test sets no session connection in the
    // parent process.
    const auto value = [&](const char* statement) {
        return LookupValue(gateway, QString::fromUtf8(statement), QString(), QString(), QString(),
                           QString(), QVariant())
            .toInt();
    };
    EXPECT_EQ(value("SELECT COUNT(*) FROM Remoto_Pedidos"), 0);
    // Each inbox row became one main item: fewer would mean a lost row, more would mean a row that
    // both stations imported.
    EXPECT_EQ(value("SELECT COUNT(*) FROM vwPedidosProdutos WHERE SubItem = 0"), rows);
    EXPECT_EQ(
        value(
            "SELECT COUNT(*) FROM vwPedidos P WHERE NOT EXISTS (SELECT 1 FROM vwPedidosProdutos I "
            "WHERE I.PedidoID = P.PedidoID)"),
        0);
    // One open sale per table: neither station opened a second one beside the other's.
    EXPECT_EQ(value("SELECT COUNT(*) FROM vwLancamentos"), 10);
    // Both stations ran throughout the stream (they were ready before it began and stopped
    // only after it ended); which of them takes each group is the race itself, and on a busy
    // machine one of them may win every time.
    RecordProperty("estacoes_que_importaram",
                   value("SELECT COUNT(DISTINCT ConexaoID) FROM vwPedidos"));
}

TEST_F(ImportacaoTest, TheLatestOrdersAreListedFromTheDatabaseAsTheImportListedThem) {
    Lista vazia;
    // With no orders in the database the function returns false instead of giving an empty list as
    // a success.
    EXPECT_FALSE(ListarUltimosPedidos(vazia, 3));
    row(5, 120, 2, 1, 1, QStringLiteral("sem sal"));
    row(5, 110, 0.5);
    row(7, 200, 3);
    cycle();
    Lista lida;
    // Three orders are asked for and two exist, which is still a success. The lines must match
    // those of the import in number and sequence, including the notes and the measured quantity.
    ASSERT_TRUE(ListarUltimosPedidos(lida, 3));
    ASSERT_EQ(lida.lines.size(), lista.lines.size());
    for (size_t i = 0; i < lista.lines.size(); ++i) {
        EXPECT_EQ(lida.lines[i].image, lista.lines[i].image) << i;
        EXPECT_EQ(lida.lines[i].caption, lista.lines[i].caption) << i;
        EXPECT_EQ(lida.lines[i].columns, lista.lines[i].columns) << i;
    }
    Lista ultimo;
    ASSERT_TRUE(ListarUltimosPedidos(ultimo, 1));
    // Asked for a single order, the function picks the one posted last, table 7, and begins with
    // its heading.
    EXPECT_TRUE(ultimo.lines.front().caption.startsWith(QStringLiteral("Atendimento 7 ")));
}
