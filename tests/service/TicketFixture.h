#pragma once

// Production tickets of orders posted by the import, on printers that are sockets on
// loopback: the demo database (kitchen printer 1 for sector 1, bar printer 2 for sector 2),
// the import with the ticket hook installed, and a clock that moves only when told.

#include "tests/printing/PrintingTestSupport.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFLancamento.h"
#include "platform/Clock.h"
#include "printing/EntregasPendentes.h"
#include "printing/PedidoProducao.h"
#include "reference/Referencias.h"
#include "service/ImportacaoDePedidos.h"
#include "service/ServicoPedidos.h"
#include "tests/service/EstacaoCaixa.h"
#include "tests/support/TestDatabase.h"

#include <memory>

class TicketTest : public ::testing::Test {
protected:
    static constexpr qint16 Cozinha = 1;
    static constexpr qint16 Bar = 2;

    class Lista : public TListaPedidos {
    public:
        void AddLine(int, const QString&, const QStringList&, qint64) override {}
    };

    void SetUp() override {
        db = EstacaoCaixa();
        start();
    }
    void TearDown() override {
        stop();
        if (restarted) {
            SetSessionConnection(&db->connection());
            ForgetConnection(restarted.get());
            restarted.reset();
        }
        db.reset();
        ForgetReferenceCaches();
        SessionInfo() = TSessionInfo();
    }

    // The program as it starts: its importer with the ticket hook, its service.
    void start() {
        importacao = std::make_unique<TImportacaoDePedidos>();
        importacao->setImprimeProducao(true);
        servico = std::make_unique<TServicoPedidos>([](TServicoPedidos&) {}, lista);
    }
    void stop() {
        servico.reset();
        importacao.reset();
        LiberaPAFLancamento();
    }
    // The program stops and starts again: a new connection, nothing cached.
    void restart() {
        stop();
        ForgetReferenceCaches();
        auto next = db->openSecond(QStringLiteral("cnReiniciado"));
        SetSessionConnection(next.get());
        if (restarted) ForgetConnection(restarted.get());
        restarted = std::move(next);
        start();
    }

    // A printer's configuration, as the operator would store it (read again from now on).
    static void configura(qint16 impressora, const QString& configuracao) {
        ExecuteWithParams(QStringLiteral("UPDATE vwImpressoras SET Configuracao = :C WHERE "
                                         "ImpressoraID = :I"),
                          QVariantList{configuracao, impressora});
        ForgetReferenceCaches();
    }
    static QString socket(quint16 port, const QString& options = QStringLiteral("COLUNAS=40")) {
        return QStringLiteral("socket://127.0.0.1:%1;").arg(port) + options;
    }
    // A loopback port where nothing listens: a printer that refuses connections.
    static quint16 portaFechada() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    static void pedido(qint64 atendimento, qint64 produto, double qde,
                       const QVariant& observacoes = QVariant()) {
        ExecuteWithParams(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, "
                                         "Qde, Vendedor, Observacoes) VALUES (:A, 1, :P, :Q, 1, "
                                         ":O)"),
                          QVariantList{atendimento, produto, qde, observacoes});
    }
    // One import cycle as the service runs it.
    void ciclo() {
        importacao->Importar(*servico);
        EntregarPendentes();
    }

    static qint64 ultimoPedido() {
        return LookupValue(QStringLiteral("SELECT MAX(PedidoID) FROM vwPedidos")).toLongLong();
    }
    static bool impresso(qint64 pedidoID) {
        return LookupValue(QStringLiteral("SELECT Status & 512 FROM vwPedidos WHERE PedidoID = ") +
                           QString::number(pedidoID))
                   .toInt() == 512;
    }
    static void sql(const QString& statement) { ExecuteSQL(statement); }

    // The documents that have arrived at a printer, once it has had time to read them.
    static QList<QByteArray> recebidos(RawPrinterListener& printer, qsizetype esperados) {
        printer.waitFor(esperados, 3000);
        pumpEvents(50);
        return printer.documents();
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TConnection> restarted;
    Lista lista;
    std::unique_ptr<TImportacaoDePedidos> importacao;
    std::unique_ptr<TServicoPedidos> servico;
    Clock::Manual clock{TDateTime(TDateTime::fromDate(2026, 12, 21).value + 0.5)};
};
