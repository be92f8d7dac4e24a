#include "Clock.h"
#include "Errors.h"
#include "Funcoes.h"
#include "ImportacaoDePedidos.h"
#include "PAFLancamento.h"
#include "Referencias.h"
#include "ServicoPedidos.h"
#include "SessionInfo.h"
#include "TestDatabase.h"

namespace {

struct Line {
    int image;
    QString caption;
    QStringList columns;
    qint64 data;
};

class Lista : public TListaPedidos {
public:
    void AddLine(int imageIndex, const QString& caption, const QStringList& subItems,
                 qint64 data) override {
        lines.push_back({imageIndex, caption, subItems, data});
    }
    std::vector<Line> lines;
};

class ImportacaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetReferenceCaches();
        db = std::make_unique<TestDatabase>(true);
        ExecuteSQL(QStringLiteral(
            "INSERT INTO vwComputadores (ComputadorNome, ComputadorNomeSO, UnidadeID) "
            "VALUES ('CAIXA', 'CAIXA', 1)"));
        SessionInfo().ComputerID = int(LastIdentity());
        SessionInfo().ConnectionID = 1;
        servico = std::make_unique<TServicoPedidos>([](TServicoPedidos&) {}, lista);
    }
    void TearDown() override {
        servico.reset();
        LiberaPAFLancamento();
        db.reset();
        ForgetReferenceCaches();
        SessionInfo() = TSessionInfo();
    }
    void row(qint64 atendimento, qint64 produto, const QVariant& qde, int tipo = 1,
             qint64 vendedor = 1, const QVariant& observacoes = QVariant(), int homens = 0) {
        ExecuteWithParams(
            QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor, "
                           "Observacoes, QdeHomens) VALUES (:A, :T, :P, :Q, :V, :O, :H)"),
            QVariantList{atendimento, tipo, produto, qde, vendedor, observacoes, homens});
    }
    void cycle() { importacao.Importar(*servico); }
    int count(const QString& table, const QString& where = QStringLiteral("1 = 1")) {
        return LookupValue(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                           QStringLiteral(" WHERE ") + where)
            .toInt();
    }
    std::unique_ptr<TestDatabase> db;
    Lista lista;
    std::unique_ptr<TServicoPedidos> servico;
    TImportacaoDePedidos importacao;
    Clock::Manual clock{TDateTime(TDateTime::fromDate(2026, 12, 21).value + 0.5)};
};

} // namespace

TEST_F(ImportacaoTest, EmptyTableChangesNothing) {
    cycle();
    EXPECT_TRUE(lista.lines.empty());
    EXPECT_EQ(servico->IconIndex(), 0);
}

TEST_F(ImportacaoTest, RowsAboveNineStayInTheTable) {
    row(5, 100, 1, 10);
    cycle();
    EXPECT_EQ(servico->IconIndex(), 2);
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 0);
}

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
    EXPECT_EQ(quantities, (std::vector<QString>{QStringLiteral("1,500"), QStringLiteral("2,25")}));
}

TEST_F(ImportacaoTest, AFailingGroupStaysAndTheOthersGoThrough) {
    row(999, 200, 1); // no such attendance
    row(5, 200, 1);
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 1);
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos"), QStringLiteral("Atendimento = 999")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 1);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Atendimento = 999")), 0);
    const auto failures = [&] {
        int n = 0;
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
    ForgetReferenceCaches();
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Atendimento = 999")), 1);
}

TEST_F(ImportacaoTest, BadRowsAreRefusedAndKept) {
    const QVariant cases[] = {0, -1, QVariant(), 1e9, QStringLiteral("abc")};
    qint64 table = 1;
    for (const QVariant& qde : cases)
        row(table++, 200, qde);
    row(table++, 424242, 1); // a product that does not exist
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 6);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 0);
}

TEST_F(ImportacaoTest, NotesAreCutAndKeptAsWritten) {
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
    ExecuteSQL(
        QStringLiteral(
            "UPDATE vwLancamentos SET Emissao = '2026-12-21 12:30:00.000' WHERE LancamentoID = %1")
            .arg(sale));
    row(sale, 200, 1);
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 1);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 1);
}

TEST_F(ImportacaoTest, AFailedPostingLeavesTheRowsAndNoSale) {
    ExecuteSQL(QStringLiteral("CREATE TRIGGER Falha BEFORE INSERT ON vwPedidosProdutos BEGIN "
                              "SELECT RAISE(ABORT, 'disco cheio'); END"));
    row(5, 200, 1);
    row(5, 201, 1);
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 2);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 0);
    ExecuteSQL(QStringLiteral("DROP TRIGGER Falha"));
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("SubItem = 0")), 2);
}

TEST_F(ImportacaoTest, BillChecks) {
    row(5, 200, 1);
    cycle();
    row(5, 0, 0, 9);
    row(6, 0, 0, 9); // table 6 has no sale: deleted, nothing queued
    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("Conferencias")), 1);
    row(5, 0, 0, 9); // a second request changes nothing
    cycle();
    EXPECT_EQ(count(QStringLiteral("Conferencias")), 1);
}

TEST_F(ImportacaoTest, OneQueryPerProductAcrossACycle) {
    for (int i = 0; i < 20; ++i)
        row(1 + i % 4, i % 2 ? 200 : 201, 1);
    QStringList statements;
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
    EXPECT_EQ(times("FROM vwProdutosPrecosDeVenda"), 2);
    EXPECT_EQ(times("FROM vwProdutosAmbientes"), 2);
}
