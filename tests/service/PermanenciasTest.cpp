// The stay-time charges on a real station (a session module logged on to an embedded
// database with the demo data: rooms 101 and 102, the hourly stay product 900) with an
// injected clock.
#include "service/Permanencias.h"

#include "ledger/PAFLancamento.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "reference/Referencias.h"
#include "service/DataDeEntrega.h"
#include "service/ImportacaoDePedidos.h"
#include "service/PedidosAntigos.h"
#include "service/ServicoPedidos.h"
#include "service/dmDefault.h"
#include "tests/service/PermanenciaDemo.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace {

class PermanenciaEstacao : public PermanenciaDemo {
protected:
    void SetUp() override {
        PermanenciaDemo::SetUp();
        forget();
        clock = std::make_unique<Clock::Manual>(at("2026-03-02 09:00:00.000"));
        T_dm::Options options;
        options.iniPath = iniPath();
        options.arguments = logonArguments();
        module = std::make_unique<T_dmDefault>(options);
        module->create();
        conexao = SessionInfo().ConnectionID;
        ASSERT_GT(conexao, 0);
    }
    void TearDown() override {
        SessaoDeCaixa() = TSessaoDeCaixa();
        if (module) module->onIdle = nullptr;
        LiberaPAFLancamento(); // the import's sale object
        module.reset();
        clock.reset();
        forget();
        PermanenciaDemo::TearDown();
    }
    static void forget() {
        ForgetReferenceCaches();
        ForgetConfigCache();
        ForgetLegacyOrderWriters();
    }

    void rodar(TPermanencias& job, const char* agora) {
        clock->set(at(agora));
        job.LancarPermanencias();
    }
    // Lets the event loop go idle once.
    static void ocioso() {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Another session row of this same process: alive as long as this process is.
    qint64 outraSessaoViva() {
        ExecuteSQL(QStringLiteral("INSERT INTO vwConexoes (Status, Aplicativo, UsuarioID, "
                                  "ComputadorID, Inicio, SOComputador, SOPrograma, SPID) SELECT "
                                  "Status, Aplicativo, UsuarioID, ComputadorID, Inicio, "
                                  "SOComputador, SOPrograma, SPID FROM vwConexoes WHERE "
                                  "ConexaoID = ") +
                   QString::number(conexao));
        return LastIdentity();
    }
    static QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const EError& e) {
            return e.message();
        }
        return QString();
    }

    std::unique_ptr<Clock::Manual> clock;
    std::unique_ptr<T_dmDefault> module;
};

} // namespace

// What is due beyond what the sale holds, run after run, by the rules of the product.
TEST_F(PermanenciaEstacao, ChargesWhatIsDueBeyondWhatTheSaleHolds) {
    struct Passo {
        const char* agora;
        double total; // what the sale holds afterwards
        int pedidos;  // in how many orders
    };
    struct Caso {
        const char* nome;
        int tipo, intervalo;
        const char* tolerancia;
        const char* referencia;
        const char* abertura;
        double inicial;
        std::vector<Passo> passos;
    };
    const Caso casos[] = {
        {"por hora: a unidade vence com a hora cheia depois da tolerância",
         3,
         1,
         "1899-12-30 00:15:00.000",
         nullptr,
         "2026-03-02 10:00:00.000",
         0,
         {{"2026-03-02 11:14:00.000", 0, 1},
          {"2026-03-02 11:14:59.999", 0, 1},
          {"2026-03-02 11:15:00.000", 1, 2},
          {"2026-03-02 11:15:01.000", 1, 2},
          {"2026-03-02 13:20:00.000", 3, 3}}},
        {"por hora: o limite exato já vale a unidade",
         3,
         1,
         "1899-12-30 00:15:00.000",
         nullptr,
         "2026-03-02 11:00:00.000",
         0,
         {{"2026-03-02 12:14:59.999", 0, 1},
          {"2026-03-02 12:15:00.000", 1, 2},
          {"2026-03-02 14:14:59.999", 2, 3},
          {"2026-03-02 14:15:00.000", 3, 4}}},
        {"por hora: a venda com 1 recebe um pedido de 2",
         3,
         1,
         "1899-12-30 00:15:00.000",
         nullptr,
         "2026-03-02 10:00:00.000",
         1,
         {{"2026-03-02 11:15:01.000", 1, 1}, {"2026-03-02 13:20:00.000", 3, 2}}},
        {"por hora: só a hora da tolerância conta, não a sua data",
         3,
         2,
         "1900-01-07 00:30:00.000",
         nullptr,
         "2026-03-02 10:00:00.000",
         0,
         {{"2026-03-02 12:29:59.999", 0, 1}, {"2026-03-02 12:30:00.000", 1, 2}}},
        {"por dia: antes da referência, uma de imediato e outra depois da referência",
         7,
         1,
         "1899-12-30 01:00:00.000",
         "1899-12-30 12:00:00.000",
         "2026-03-02 09:00:00.000",
         0,
         {{"2026-03-02 09:01:00.000", 1, 2},
          {"2026-03-02 13:00:00.000", 1, 2},
          {"2026-03-02 13:00:00.001", 2, 3},
          {"2026-03-03 13:00:00.000", 2, 3},
          {"2026-03-03 13:00:00.001", 3, 4},
          {"2026-03-05 13:00:00.001", 5, 5}}},
        {"por dia: depois da referência, nada de imediato",
         7,
         1,
         "1899-12-30 01:00:00.000",
         "2026-01-01 12:00:00.000",
         "2026-03-02 14:00:00.000",
         0,
         {{"2026-03-02 14:30:00.000", 0, 1},
          {"2026-03-02 15:00:00.000", 0, 1},
          {"2026-03-02 15:00:00.001", 1, 2}}},
        {"a venda com mais do que o devido não recebe nada",
         3,
         1,
         "1899-12-30 00:15:00.000",
         nullptr,
         "2026-03-02 10:00:00.000",
         5,
         {{"2026-03-02 13:20:00.000", 5, 1}}},
        {"outra regra não cobra",
         5,
         1,
         nullptr,
         nullptr,
         "2026-03-01 10:00:00.000",
         0,
         {{"2026-03-02 13:20:00.000", 0, 1}}},
        {"sem intervalo não cobra",
         3,
         0,
         nullptr,
         nullptr,
         "2026-03-01 10:00:00.000",
         0,
         {{"2026-03-02 13:20:00.000", 0, 1}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        regra(c.tipo, c.intervalo, c.tolerancia, c.referencia);
        const qint64 venda = abrirVenda(101, c.abertura, c.inicial);
        for (const Passo& p : c.passos) {
            SCOPED_TRACE(p.agora);
            TPermanencias job; // each step is a run of its own, however close in time
            rodar(job, p.agora);
            EXPECT_DOUBLE_EQ(total(venda), p.total);
            EXPECT_EQ(pedidos(venda), p.pedidos);
        }
        fecharVenda(venda);
    }
    EXPECT_EQ(dono(), 0);
}

// The charge as the ledger reads the sale back: a room sale opened with one unit of the stay
// product, charged for the two more hours it owes.
TEST_F(PermanenciaEstacao, TheLedgerReadsTheChargeAsAnOrderOfTheSale) {
    const qint64 venda = abrirVenda(101, "2026-03-02 10:00:00.000", 1);
    TPermanencias job;
    rodar(job, "2026-03-02 13:20:00.000");

    TPAFLancamento lancamento(module->cnDefault);
    TPAFInfoLancamento info;
    ASSERT_TRUE(lancamento.GetPAFInfoLancamento(venda, info));
    ASSERT_EQ(info.APAFInfoPedido.size(), 2u);
    const TPAFInfoPedido& pedido = info.APAFInfoPedido[1];
    EXPECT_EQ(pedido.PedidoID, 10001);
    EXPECT_EQ(pedido.LancamentoID, venda);
    EXPECT_EQ(pedido.Natureza, -1);
    EXPECT_EQ(pedido.Status, 0);
    EXPECT_EQ(pedido.UnidadeID, 1);
    EXPECT_EQ(pedido.AmbienteID, 0);
    EXPECT_EQ(pedido.Requisicao.toText(), QStringLiteral("2026-03-02 13:20:00.000"));
    EXPECT_EQ(pedido.Entrega.toText(), QStringLiteral("2026-03-02 13:20:00.000"));
    EXPECT_EQ(pedido.Inclusao.toText(), QStringLiteral("2026-03-02 13:20:00.000"));
    EXPECT_EQ(pedido.ConexaoID, conexao);
    ASSERT_EQ(pedido.APAFInfoPedidoProduto.size(), 1u);
    const TPAFInfoPedidoProduto& item = pedido.APAFInfoPedidoProduto[0];
    EXPECT_EQ(item.Item, 1);
    EXPECT_EQ(item.SubItem, 0);
    EXPECT_EQ(item.Status, 0);
    EXPECT_EQ(item.ProdutoID, 900);
    EXPECT_DOUBLE_EQ(item.QDE, 2);
    EXPECT_DOUBLE_EQ(item.Fator, 1);
    EXPECT_EQ(item.Preco, Currency::fromDouble(40));
    EXPECT_EQ(item.PrecoTotal, Currency::fromDouble(80));
    EXPECT_EQ(item.SetorID, 1); // no sector of its own: the first sector of the system
    EXPECT_EQ(item.Tributacao2, QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(item.ICMS, 0);
    EXPECT_DOUBLE_EQ(item.ISS, 5);
    // The empty columns of the order are NULL.
    EXPECT_EQ(LookupValue(QStringLiteral("vwPedidos"), QStringLiteral("COUNT(*)"),
                          QStringLiteral("(PedidoID = 10001) AND (SetorID IS NULL) AND "
                                         "(VendedorID IS NULL) AND (CorretorID IS NULL)"))
                  .toInt(),
              1);
}

// A room's sale as the handheld import opens it (the stay product posted at check-in) is
// charged by the job, and the ledger reads the charge back.
TEST_F(PermanenciaEstacao, ASaleOpenedByTheImportIsCharged) {
    struct Lista : TListaPedidos {
        void AddLine(int, const QString&, const QStringList&, qint64) override {}
    } lista;
    TServicoPedidos servico([](TServicoPedidos&) {}, lista);
    clock->set(at("2026-03-02 10:00:00.000"));
    ExecuteSQL(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, "
                              "Vendedor) VALUES (101, 1, 900, 1, 1)"));
    TImportacaoDePedidos importacao;
    importacao.Importar(servico);
    const qint64 venda =
        LookupValue(QStringLiteral("vwLancamentos"), QStringLiteral("LancamentoID"),
                    QStringLiteral("(Atendimento = 101) AND (Tipo = 18) AND (Emissao IS NULL)"))
            .toLongLong();
    ASSERT_GT(venda, 0) << "a importação não abriu a venda do apartamento";
    ASSERT_DOUBLE_EQ(total(venda), 1);

    TPermanencias job;
    rodar(job, "2026-03-02 13:20:00.000");
    TPAFLancamento lancamento(module->cnDefault);
    TPAFInfoLancamento info;
    ASSERT_TRUE(lancamento.GetPAFInfoLancamento(venda, info));
    ASSERT_EQ(info.APAFInfoPedido.size(), 2u);
    const TPAFInfoPedido& pedido = info.APAFInfoPedido[1];
    EXPECT_EQ(pedido.ConexaoID, conexao);
    ASSERT_EQ(pedido.APAFInfoPedidoProduto.size(), 1u);
    const TPAFInfoPedidoProduto& item = pedido.APAFInfoPedidoProduto[0];
    EXPECT_EQ(item.ProdutoID, 900);
    EXPECT_DOUBLE_EQ(item.QDE, 2);
    EXPECT_EQ(item.Preco, Currency::fromDouble(40));
    EXPECT_EQ(item.PrecoTotal, Currency::fromDouble(80));
}

// With rooms inactive in the unit nothing is read; this computer's own setting does not count.
TEST_F(PermanenciaEstacao, RoomsInactiveInTheUnitNeverQueryTheSales) {
    const qint64 venda = abrirVenda(101, "2026-03-02 10:00:00.000", 0);
    ExecuteSQL(QStringLiteral("UPDATE vwUnidadesModalidades SET Ativo = 0 WHERE (UnidadeID = 1) "
                              "AND (ModalidadeID = 18)"));
    ForgetReferenceCaches();
    QStringList statements;
    const auto trace = module->cnDefault.willExecute;
    module->cnDefault.willExecute = [&](const QString& s) {
        statements << s;
        if (trace) trace(s);
    };
    TPermanencias job;
    rodar(job, "2026-03-02 13:20:00.000");
    module->cnDefault.willExecute = trace;
    EXPECT_FALSE(statements.isEmpty());
    for (const QString& s : statements) {
        EXPECT_FALSE(s.contains(QStringLiteral("Lançamentos L"))) << s.toStdString();
        EXPECT_FALSE(s.contains(QStringLiteral("vwComputadoresConfigs"))) << s.toStdString();
    }
    EXPECT_DOUBLE_EQ(total(venda), 0);

    ExecuteSQL(QStringLiteral("UPDATE vwUnidadesModalidades SET Ativo = 1 WHERE (UnidadeID = 1) "
                              "AND (ModalidadeID = 18)"));
    ExecuteSQL(QStringLiteral("INSERT INTO vwComputadoresModalidades (ComputadorID, ModalidadeID, "
                              "Ativo) VALUES (%1, 18, 0)")
                   .arg(SessionInfo().ComputerID));
    ForgetReferenceCaches();
    rodar(job, "2026-03-02 13:21:00.000");
    EXPECT_DOUBLE_EQ(total(venda), 3);
}

// Installed on the idle event, the job waits while an import cycle runs, a modal window is up
// or a transaction is open, and runs at most once a minute (either way of the clock).
TEST_F(PermanenciaEstacao, RunsOnTheIdleEventOnlyWhenNothingElseGoesOn) {
    bool importando = true;
    TPermanencias job;
    job.Instalar(*module, [&] { return importando; });
    clock->set(at("2026-03-02 13:20:00.000"));
    const qint64 primeira = abrirVenda(101, "2026-03-02 10:00:00.000", 0);
    ocioso();
    EXPECT_DOUBLE_EQ(total(primeira), 0) << "durante a importação";
    importando = false;
    job.SetJanelaModal(true);
    ocioso();
    EXPECT_DOUBLE_EQ(total(primeira), 0) << "com uma janela modal";
    job.SetJanelaModal(false);
    module->cnDefault.beginTrans();
    ocioso();
    module->cnDefault.rollbackTrans();
    EXPECT_DOUBLE_EQ(total(primeira), 0) << "com uma transação aberta";
    ocioso();
    EXPECT_DOUBLE_EQ(total(primeira), 3);

    const qint64 segunda = abrirVenda(102, "2026-03-02 10:00:00.000", 0);
    clock->advanceMs(59999);
    ocioso();
    EXPECT_DOUBLE_EQ(total(segunda), 0) << "antes de um minuto";
    clock->advanceMs(1);
    ocioso();
    EXPECT_DOUBLE_EQ(total(segunda), 3);

    const qint64 terceira = abrirVenda(101, "2026-03-02 10:00:00.000", 0);
    clock->set(at("2026-03-02 13:20:30.000"));
    ocioso();
    EXPECT_DOUBLE_EQ(total(terceira), 0) << "o relógio voltou meio minuto";
    clock->set(at("2026-03-02 13:20:00.000"));
    ocioso();
    EXPECT_DOUBLE_EQ(total(terceira), 3);
}

// The claim of the unit: a live holder keeps others out, a dead one's claim is taken over,
// this session's own leftover claim is its own, and the claim is given up after the run.
TEST_F(PermanenciaEstacao, ChargesOnlyWithTheClaimOfTheUnit) {
    const qint64 venda = abrirVenda(101, "2026-03-02 10:00:00.000", 0);
    const qint64 outra = outraSessaoViva();
    reservarPara(outra);
    TPermanencias job;
    rodar(job, "2026-03-02 11:30:00.000");
    EXPECT_DOUBLE_EQ(total(venda), 0);
    EXPECT_EQ(dono(), outra);

    // The other session ends without giving the claim up.
    ExecuteSQL(QStringLiteral("UPDATE vwConexoes SET SPID = 0 WHERE ConexaoID = ") +
               QString::number(outra));
    rodar(job, "2026-03-02 11:31:00.000");
    EXPECT_DOUBLE_EQ(total(venda), 1);
    EXPECT_EQ(dono(), 0);

    reservarPara(conexao);
    rodar(job, "2026-03-02 12:31:00.000");
    EXPECT_DOUBLE_EQ(total(venda), 2);
    EXPECT_EQ(dono(), 0);
}

TEST_F(PermanenciaEstacao, TheClaimIsTakenOnlyWhenFreeAndGivenUpOnlyByItsHolder) {
    TReservaDePermanencias reserva(*module, 1);
    EXPECT_EQ(reserva.Secao(), QStringLiteral("UNIDADE_01"));
    EXPECT_EQ(TReservaDePermanencias(*module, 12).Secao(), QStringLiteral("UNIDADE_12"));
    const qint64 outra = outraSessaoViva();

    EXPECT_TRUE(reserva.Tomar(conexao)); // no entry yet
    EXPECT_EQ(reserva.Dono(), conexao);
    EXPECT_FALSE(reserva.Tomar(outra));
    EXPECT_EQ(reserva.Dono(), conexao);
    // Another station took the claim over meanwhile: giving ours up leaves theirs.
    reservarPara(outra);
    reserva.Liberar(conexao);
    EXPECT_EQ(reserva.Dono(), outra);
    EXPECT_FALSE(reserva.Tomar(conexao));
    reserva.Liberar(outra);
    EXPECT_EQ(reserva.Dono(), 0);
    // A session that no longer runs holds nothing.
    reservarPara(987654);
    EXPECT_TRUE(reserva.Tomar(conexao));
    EXPECT_EQ(LookupValue(QStringLiteral("vwComputadoresConfigs"), QStringLiteral("COUNT(*)"),
                          QStringLiteral("Chave LIKE '%UNIDADE_01%'"))
                  .toInt(),
              1);
}

// A claim that cannot be written ends the run without a word; the next run charges.
TEST_F(PermanenciaEstacao, AFailedClaimEndsTheRunSilently) {
    const qint64 venda = abrirVenda(101, "2026-03-02 10:00:00.000", 0);
    for (const char* event : {"INSERT", "UPDATE"})
        ExecuteSQL(QStringLiteral("CREATE TRIGGER TR_Bloqueio_%1 BEFORE %1 ON "
                                  "vwComputadoresConfigs WHEN NEW.Chave LIKE '%UNIDADE%' BEGIN "
                                  "SELECT RAISE(ABORT, 'reserva bloqueada'); END")
                       .arg(QLatin1String(event)));
    TPermanencias job;
    EXPECT_EQ(errorOf([&] { rodar(job, "2026-03-02 11:30:00.000"); }), QString());
    EXPECT_DOUBLE_EQ(total(venda), 0);
    ExecuteSQL(QStringLiteral("DROP TRIGGER TR_Bloqueio_INSERT"));
    ExecuteSQL(QStringLiteral("DROP TRIGGER TR_Bloqueio_UPDATE"));
    rodar(job, "2026-03-02 11:31:00.000");
    EXPECT_DOUBLE_EQ(total(venda), 1);
}

// The order and its item are one write: when the item fails no order stays behind, the claim
// is given up, and the next run charges once.
TEST_F(PermanenciaEstacao, AFailedItemLeavesNoOrderBehind) {
    const qint64 venda = abrirVenda(101, "2026-03-02 10:00:00.000", 0);
    ExecuteSQL(QStringLiteral("CREATE TRIGGER TR_FalhaDoItem BEFORE INSERT ON vwPedidosProdutos "
                              "WHEN NEW.ProdutoID = 900 BEGIN SELECT RAISE(ABORT, 'falha do "
                              "item'); END"));
    TPermanencias job;
    EXPECT_NE(errorOf([&] { rodar(job, "2026-03-02 13:20:00.000"); }), QString());
    EXPECT_EQ(pedidos(venda), 1);
    EXPECT_EQ(dono(), 0);
    EXPECT_FALSE(module->cnDefault.inTransaction());

    ExecuteSQL(QStringLiteral("DROP TRIGGER TR_FalhaDoItem"));
    rodar(job, "2026-03-02 13:20:59.999");
    EXPECT_EQ(pedidos(venda), 1) << "a falha conta como a execução do minuto";
    rodar(job, "2026-03-02 13:21:00.000");
    EXPECT_EQ(pedidos(venda), 2);
    EXPECT_DOUBLE_EQ(total(venda), 3);
}

// A sale that cannot be charged does not keep the others from theirs; its error comes out.
TEST_F(PermanenciaEstacao, OneSaleInErrorDoesNotStopTheOthers) {
    const qint64 perdida = abrirVenda(150, "2026-03-02 10:00:00.000", 0);
    const qint64 venda = abrirVenda(101, "2026-03-02 10:00:00.000", 0);
    TPermanencias job;
    EXPECT_EQ(errorOf([&] { rodar(job, "2026-03-02 13:20:00.000"); }),
              QStringLiteral("Desculpe, atendimento 150 não cadastrado."));
    EXPECT_DOUBLE_EQ(total(perdida), 0);
    EXPECT_DOUBLE_EQ(total(venda), 3);
    EXPECT_EQ(dono(), 0);
}

// The business date of new orders, with and without a cash-register session.
TEST_F(PermanenciaEstacao, DeliveryDateOfNewOrders) {
    UserInterface::Answer resposta = UserInterface::Answer::Yes;
    UserInterface::SetBoxHandler([&](const UserInterface::Box& box) {
        boxes << box.text;
        return resposta;
    });
    const auto data = [&](const char* agora, bool perguntar) {
        clock->set(at(agora));
        return DataDeEntregaPedidos(perguntar).toText().toStdString();
    };
    // No session: the request time rule.
    EXPECT_EQ(data("2026-03-02 10:00:00.000", true), "2026-03-02 10:00:00.000");
    EXPECT_EQ(data("2026-03-02 06:59:59.000", true), "2026-03-01 23:59:00.000");
    EXPECT_EQ(data("2026-03-02 23:59:30.000", true), "2026-03-02 23:59:00.000");

    // A session opened yesterday: never past its day, asked once the next business day began.
    SessaoDeCaixa() = {7, at("2026-03-01 18:00:00.000")};
    ExecuteSQL(QStringLiteral("UPDATE vwConexoes SET SessaoID = 7 WHERE ConexaoID = ") +
               QString::number(conexao));
    EXPECT_EQ(data("2026-03-01 20:00:00.000", true), "2026-03-01 20:00:00.000");
    EXPECT_EQ(data("2026-03-02 06:00:00.000", true), "2026-03-01 23:59:00.000");
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(data("2026-03-02 08:00:00.000", true), "2026-03-01 23:59:00.000");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first(), QStringLiteral("Os pedidos terão a data de entrega em 01/03/2026 "
                                            "23:59.\r\n\r\nContinuar?"));
    resposta = UserInterface::Answer::No;
    EXPECT_THROW(data("2026-03-02 08:00:00.000", true), EAbort);
    // An unattended caller is not asked.
    EXPECT_EQ(data("2026-03-02 08:00:00.000", false), "2026-03-01 23:59:00.000");
    EXPECT_EQ(boxes.size(), 2);

    // A session no longer open for this connection, or no daily closing: the rule again.
    ExecuteSQL(QStringLiteral("UPDATE vwConexoes SET SessaoID = 8 WHERE ConexaoID = ") +
               QString::number(conexao));
    EXPECT_EQ(data("2026-03-02 08:00:00.000", true), "2026-03-02 08:00:00.000");
    ExecuteSQL(QStringLiteral("UPDATE vwConexoes SET SessaoID = 7 WHERE ConexaoID = ") +
               QString::number(conexao));
    WriteComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"),
                        QStringLiteral("FechamentoDeCaixaDiário"), 0);
    ForgetReferenceCaches();
    EXPECT_EQ(data("2026-03-02 08:00:00.000", true), "2026-03-02 08:00:00.000");
    EXPECT_EQ(boxes.size(), 2);
}
