// The writers of the older order tables on the embedded database, where Pedidos and
// Pedidos_Produtos are views over vwPedidos and vwPedidosProdutos.
#include "service/PedidosAntigos.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Sequencias.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <functional>

namespace {

TDateTime at(const char* text) {
    return TDateTime::fromText(QString::fromLatin1(text));
}

class PermanenciaPedidosAntigos : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetLegacyOrderWriters();
        SessionInfo().ConnectionID = 77;
        db = std::make_unique<TestDatabase>(true);
        ExecuteSQL(QStringLiteral("INSERT INTO vwLancamentos (Tipo, Atendimento, UnidadeID) "
                                  "VALUES (18, 101, 1)"));
        venda = qint32(LastIdentity());
    }
    void TearDown() override {
        db.reset();
        ForgetLegacyOrderWriters();
        SessionInfo() = TSessionInfo();
    }

    TInfoPedido pedido() const {
        TInfoPedido p;
        p.Lancamento = venda;
        p.Natureza = -1;
        p.Unidade = 1;
        p.DataDaRequisicao = at("2026-03-02 10:00:00.000");
        return p;
    }
    static TInfoPedidoProduto item(qint64 pedidoID) {
        TInfoPedidoProduto i;
        i.Pedido = pedidoID;
        i.Item = 1;
        i.Produto = 900;
        i.QDE = 2;
        i.Fator = 1;
        i.Preco = Currency::fromDouble(40);
        i.PrecoTotal = Currency::fromDouble(80);
        return i;
    }
    // The columns of a row as texts ("" for NULL).
    static QStringList row(const QString& table, const QString& fields, const QString& where) {
        QStringList texts;
        for (const QVariant& v : LookupValue(table, fields, where).toList())
            texts << (v.isNull() ? QString() : v.toString());
        return texts;
    }
    static QStringList pedidoRow(qint64 id) {
        return row(QStringLiteral("vwPedidos"),
                   QStringLiteral("LancamentoID, Natureza, Status, UnidadeID, SetorID, AmbienteID, "
                                  "Requisicao, Entrega, VendedorID, VendedorComissao, CorretorID, "
                                  "CorretorComissao, Inclusao, Edicao, ConexaoID"),
                   QStringLiteral("PedidoID = ") + QString::number(id));
    }
    static QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const EError& e) {
            return e.message();
        }
        return QString();
    }

    std::unique_ptr<TestDatabase> db;
    qint32 venda = 0;
};

} // namespace

// Pedidos is a view here, so the writer numbers the orders itself: from 10001 on, past the
// numbers another writer already used, a given number as it is; NULL for the empty columns.
TEST_F(PermanenciaPedidosAntigos, InsertNumbersTheOrderAndWritesNullForTheEmptyColumns) {
    Clock::Manual clock(at("2026-03-02 10:05:30.250"));
    ExecuteSQL(QStringLiteral("INSERT INTO vwPedidos (PedidoID, LancamentoID) VALUES (10002, ") +
               QString::number(venda) + QStringLiteral(")"));

    TInfoPedido vazio = pedido();
    GravaPedido(1, vazio);
    EXPECT_EQ(vazio.Codigo, 10001);
    const QString v = QString::number(venda);
    EXPECT_EQ(pedidoRow(vazio.Codigo),
              (QStringList{v, "-1", "0", "1", "", "0", "2026-03-02 10:00:00.000", "", "", "0", "",
                           "0", "2026-03-02 10:05:30.250", "2026-03-02 10:05:30.250", "77"}));

    TInfoPedido cheio = pedido();
    cheio.Status = 4;
    cheio.Setor = 2;
    cheio.Ambiente = 3;
    cheio.DataDaEntrega = at("2026-03-02 10:30:00.000");
    cheio.Vendedor = 1;
    cheio.Comissao = Currency::fromDouble(10);
    cheio.Corretor = 2;
    cheio.Corretor_Comissao = Currency::fromDouble(2.5);
    GravaPedido(1, cheio);
    EXPECT_EQ(cheio.Codigo, 10003); // 10002 belongs to the other writer's order
    EXPECT_EQ(pedidoRow(cheio.Codigo),
              (QStringList{v, "-1", "4", "1", "2", "3", "2026-03-02 10:00:00.000",
                           "2026-03-02 10:30:00.000", "1", "10", "2", "2.5",
                           "2026-03-02 10:05:30.250", "2026-03-02 10:05:30.250", "77"}));

    // A number given is kept; a new session writes its own id.
    SessionInfo().ConnectionID = 78;
    TInfoPedido dado = pedido();
    dado.Codigo = 20050;
    GravaPedido(1, dado);
    EXPECT_EQ(dado.Codigo, 20050);
    EXPECT_EQ(pedidoRow(20050).last(), QStringLiteral("78"));
    EXPECT_EQ(LookupValue(QStringLiteral("vwSequencias"), QStringLiteral("COUNT(*)"),
                          QStringLiteral("Tabela = 'Pedidos'"))
                  .toInt(),
              3); // 10001, 10002 (reserved, then found taken) and 10003
}

TEST_F(PermanenciaPedidosAntigos, ItemInsertWritesNullForZerosAndEmptyTexts) {
    Clock::Manual clock(at("2026-03-02 10:05:30.250"));
    TInfoPedido p = pedido();
    GravaPedido(1, p);
    const QString fields = QStringLiteral(
        "Item, ECFItem, SubItem, Status, ProdutoID, QDE, Fator, SetorID, Preco, PrecoTotal, "
        "Tributacao2, ICMS, ISS, CFOP, CSTA, CSTB, CSTPIS, CSTCOFINS, ProdutoOrigemID, "
        "Observacoes, Edicao");

    TInfoPedidoProduto principal = item(p.Codigo);
    principal.ISS = 5;
    principal.CSTB = 40;
    GravaPedidoProduto(1, principal);
    const QString pedidoID = QStringLiteral("PedidoID = ") + QString::number(p.Codigo);
    EXPECT_EQ(row(QStringLiteral("vwPedidosProdutos"), fields, pedidoID + " AND SubItem = 0"),
              (QStringList{"1", "0",  "0",  "0", "900", "2", "1",
                           "",  "40", "80", "",  "0",   "5", "",
                           "",  "40", "",   "",  "",    "",  "2026-03-02 10:05:30.250"}));

    // A sub-item carries no price: its price columns go as NULL.
    TInfoPedidoProduto sub = item(p.Codigo);
    sub.SubItem = 1;
    sub.Produto = 101;
    sub.Setor = 1;
    sub.Tributacao = QStringLiteral("C");
    sub.ICMS = 18;
    sub.CFOP = 5102;
    sub.ProdutoOrigem = 100;
    sub.Observacoes = QStringLiteral("SEM CEBOLA");
    GravaPedidoProduto(1, sub);
    EXPECT_EQ(row(QStringLiteral("vwPedidosProdutos"), fields, pedidoID + " AND SubItem = 1"),
              (QStringList{"1", "0", "1", "0", "101", "2",          "1",
                           "1", "0", "0", "C", "18",  "0",          "5102",
                           "",  "",  "",  "",  "100", "SEM CEBOLA", "2026-03-02 10:05:30.250"}));
}

TEST_F(PermanenciaPedidosAntigos, UpdatesTouchesAndCancels) {
    Clock::Manual clock(at("2026-03-02 10:00:00.000"));
    TInfoPedido p = pedido();
    GravaPedido(1, p);
    TInfoPedidoProduto i = item(p.Codigo);
    GravaPedidoProduto(1, i);

    clock.set(at("2026-03-02 11:00:00.000"));
    p.Status = 8;
    p.Setor = 2;
    p.DataDaEntrega = at("2026-03-02 11:30:00.000");
    GravaPedido(2, p);
    QStringList r = pedidoRow(p.Codigo);
    EXPECT_EQ(r.mid(2, 6), (QStringList{"8", "1", "2", "", "2026-03-02 10:00:00.000",
                                        "2026-03-02 11:30:00.000"}));
    EXPECT_EQ(r.mid(12, 2), (QStringList{"2026-03-02 10:00:00.000", "2026-03-02 11:00:00.000"}));

    // Code 3 only marks the change; code 5 writes every column as code 2 does.
    clock.set(at("2026-03-02 12:00:00.000"));
    TInfoPedido outro = p;
    outro.Status = 16;
    GravaPedido(3, outro);
    r = pedidoRow(p.Codigo);
    EXPECT_EQ(r.at(2), QStringLiteral("8"));
    EXPECT_EQ(r.at(13), QStringLiteral("2026-03-02 12:00:00.000"));
    GravaPedido(5, outro);
    EXPECT_EQ(pedidoRow(p.Codigo).at(2), QStringLiteral("16"));
    // The key includes the sale: the same number under another sale is not this order.
    TInfoPedido alheio = outro;
    alheio.Lancamento = venda + 1;
    alheio.Status = 32;
    GravaPedido(2, alheio);
    EXPECT_EQ(pedidoRow(p.Codigo).at(2), QStringLiteral("16"));

    const QString where = QStringLiteral("PedidoID = ") + QString::number(p.Codigo);
    const QString fields = QStringLiteral("Status, QDE, Fator, Preco, PrecoTotal, Edicao");
    i.QDE = 3;
    i.PrecoTotal = Currency::fromDouble(120);
    GravaPedidoProduto(2, i);
    EXPECT_EQ(row(QStringLiteral("vwPedidosProdutos"), fields, where),
              (QStringList{"0", "3", "1", "40", "120", "2026-03-02 12:00:00.000"}));
    clock.set(at("2026-03-02 13:00:00.000"));
    i.Status = 4;
    GravaPedidoProduto(3, i);
    EXPECT_EQ(row(QStringLiteral("vwPedidosProdutos"), fields, where),
              (QStringList{"1", "0", "0", "40", "120", "2026-03-02 13:00:00.000"}));
}

TEST_F(PermanenciaPedidosAntigos, RefusesUnknownCodesAndMissingKeys) {
    const QString pedidos = QStringLiteral("Procedimento não informado para pedidos.");
    const QString itens = QStringLiteral("Procedimento não informado para pedidos produtos.");
    const QString chave = QStringLiteral("O pedido/item seqüencial não foi informado.");
    TInfoPedido p = pedido();
    TInfoPedidoProduto semPedido = item(0);
    TInfoPedidoProduto semItem = item(10001);
    semItem.Item = 0;
    const struct {
        std::function<void()> write;
        QString message;
    } cases[] = {
        {[&] { GravaPedido(0, p); }, pedidos},
        {[&] { GravaPedido(4, p); }, pedidos},
        {[&] { GravaPedido(2, p); }, QStringLiteral("Pedido não informado")},
        {[&] { GravaPedido(3, p); }, QStringLiteral("Pedido não informado")},
        {[&] { GravaPedidoProduto(4, item(10001)); }, itens},
        {[&] { GravaPedidoProduto(1, semPedido); }, chave},
        {[&] { GravaPedidoProduto(1, semItem); }, chave},
        {[&] { GravaPedidoProduto(3, semItem); }, chave},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.write), c.message);
    EXPECT_EQ(LookupValue(QStringLiteral("vwPedidos"), QStringLiteral("COUNT(*)")).toInt(), 0);
    EXPECT_EQ(LookupValue(QStringLiteral("vwPedidosProdutos"), QStringLiteral("COUNT(*)")).toInt(),
              0);

    // Numbering by the program is refused in a replicated database.
    ExecuteSQL(QStringLiteral("INSERT INTO vwReplicacoes (ReplicacaoID, UnidadeID, Publicacao) "
                              "VALUES ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 1, 1)"));
    ExecuteSQL(QStringLiteral("INSERT INTO vwPublicacoes (ReplicacaoID, ComputadorID) "
                              "VALUES ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 0)"));
    ReplicationInfo(true);
    EXPECT_EQ(errorOf([&] { GravaPedido(1, p); }),
              QStringLiteral("Desculpe, a operação \"auto numeração\" é requerida em um banco de "
                             "dados replicado."));
    ExecuteSQL(QStringLiteral("DELETE FROM vwPublicacoes"));
    ReplicationInfo(true);
}

// Where Pedidos numbers its own rows, the number comes back from the insert and no number
// is reserved.
TEST_F(PermanenciaPedidosAntigos, ATableThatNumbersItsRowsGivesTheNumber) {
    ExecuteSQL(QStringLiteral("DROP VIEW Pedidos"));
    ExecuteSQL(QStringLiteral(
        "CREATE TABLE Pedidos (\"Código\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Lançamento\" "
        "INTEGER, Atendimento INTEGER, Natureza INTEGER, Status INTEGER, Unidade INTEGER, "
        "Setor INTEGER, Ambiente INTEGER, \"DataDaRequisição\" DATETIME, DataDaEntrega DATETIME, "
        "Vendedor INTEGER, \"Comissão\" NUMERIC, Corretor INTEGER, \"Corretor_Comissão\" NUMERIC, "
        "\"DataDaInclusão\" DATETIME, \"DataDeEdição\" DATETIME, \"Conexão\" INTEGER)"));
    ExecuteSQL(QStringLiteral("INSERT INTO Pedidos (\"Código\") VALUES (41)"));
    TInfoPedido p = pedido();
    GravaPedido(1, p);
    EXPECT_EQ(p.Codigo, 42);
    TInfoPedido q = pedido();
    GravaPedido(1, q);
    EXPECT_EQ(q.Codigo, 43);
    EXPECT_EQ(LookupValue(QStringLiteral("Pedidos"), QStringLiteral("\"Conexão\""),
                          QStringLiteral("\"Código\" = 43"))
                  .toInt(),
              77);
    EXPECT_EQ(LookupValue(QStringLiteral("vwSequencias"), QStringLiteral("COUNT(*)")).toInt(), 0);
}
