// The operator's way out for refused inbox rows: listed with their reasons, discarded (kept,
// with who, when and why) or sent back to be imported once the reference data was fixed.
#include "service/LinhasRecusadas.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFLancamento.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "reference/Referencias.h"
#include "service/ImportacaoDePedidos.h"
#include "service/ServicoPedidos.h"
#include "tests/service/ImportFixture.h"

namespace {

class LinhasRecusadasTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        SessionInfo().CurrentUser.ID = QStringLiteral("1");
        SessionInfo().CurrentUser.Name = QStringLiteral("ADMIN");
    }
    static QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const EError& e) {
            return e.message();
        }
        return QString();
    }
};

} // namespace

TEST_F(LinhasRecusadasTest, ARowSentBackAfterTheProductIsRegisteredIsImported) {
    row(5, 777, 2, 1, 1, QStringLiteral("sem cebola")); // a product not registered yet
    row(5, 120, 1);
    cycle();
    TLinhasRecusadas recusadas(Session());
    std::vector<TLinhaRecusada> pendentes = recusadas.Pendentes();
    ASSERT_EQ(pendentes.size(), 1u);
    const TLinhaRecusada& l = pendentes[0];
    EXPECT_EQ(l.Produto.toLongLong(), 777);
    EXPECT_EQ(l.Qde.toDouble(), 2);
    EXPECT_EQ(l.Atendimento.toLongLong(), 5);
    EXPECT_EQ(l.Observacoes, QStringLiteral("sem cebola"));
    EXPECT_FALSE(l.Motivo.isEmpty());
    EXPECT_GT(l.PedidoID, 0); // the other row of its group made the order

    ExecuteSQL(QStringLiteral("INSERT INTO vwProdutos (ProdutoID, ProdutoNome, ProdutoApelido, "
                              "Tipo2, UN, Venda, SetorID, ImpressoraID, ImprimirProducao) VALUES "
                              "(777, 'MANDIOCA FRITA', 'MANDIOCA', 'R', 'UN', 1, 1, 1, 1)"));
    ForgetReferenceCaches();
    recusadas.Reenviar(l.LinhaRecusadaID);
    EXPECT_TRUE(recusadas.Pendentes().empty());
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos"),
                    QStringLiteral("(Produto = 777) AND (Qde = 2) AND (Observacoes = 'sem "
                                   "cebola') AND (Atendimento = 5)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwLinhasRecusadas"),
                    QStringLiteral("(Situacao = 2) AND (UsuarioID = 1)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwAuditorias"), QStringLiteral("Procedimento2 = 'Reenviar'")),
              1);

    cycle();
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos"), QStringLiteral("1 = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("ProdutoID = 777")), 1);
    EXPECT_TRUE(recusadas.Pendentes().empty());
}

TEST_F(LinhasRecusadasTest, ADiscardedRowIsKeptWithWhoWhenAndWhyAndCannotBeTreatedAgain) {
    row(5, 120, -1);
    cycle();
    TLinhasRecusadas recusadas(Session());
    ASSERT_EQ(recusadas.Pendentes().size(), 1u);
    const qint64 id = recusadas.Pendentes()[0].LinhaRecusadaID;
    recusadas.Descartar(id, QStringLiteral("garçom confirmou: erro de digitação"));
    EXPECT_TRUE(recusadas.Pendentes().empty());
    EXPECT_EQ(count(QStringLiteral("vwLinhasRecusadas"),
                    QStringLiteral("(Situacao = 1) AND (UsuarioID = 1) AND (Justificativa = "
                                   "'garçom confirmou: erro de digitação') AND (Edicao IS NOT "
                                   "NULL)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwAuditorias"),
                    QStringLiteral("(Procedimento2 = 'Descartar') AND (Motivo = 'garçom "
                                   "confirmou: erro de digitação')")),
              1);
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos"), QStringLiteral("1 = 1")), 0);

    const QString twice = QStringLiteral("Desculpe, a linha recusada %1 não existe ou já foi "
                                         "tratada.")
                              .arg(id);
    EXPECT_EQ(errorOf([&] { recusadas.Reenviar(id); }), twice);
    EXPECT_EQ(errorOf([&] { recusadas.Descartar(id, QString()); }), twice);
    EXPECT_EQ(count(QStringLiteral("Remoto_Pedidos"), QStringLiteral("1 = 1")), 0);
    EXPECT_FALSE(Session().inTransaction());
}
