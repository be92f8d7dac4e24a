#pragma once

// A station folder whose database holds the demo data (unit 1, rooms 101 and 102, the
// hourly stay product 900 at 40.00 and the daily one 901), and the rows of room sales as the
// ledger writes them. The helpers run on the session connection.

#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Schema.h"
#include "Lib/Seguranca.h"
#include "service/ReservaDePermanencias.h"
#include "tests/support/SessionFixture.h"

#include <QFile>
#include <cmath>

class PermanenciaDemo : public SessionFixture {
protected:
    static TDateTime at(const char* text) { return TDateTime::fromText(QString::fromLatin1(text)); }

    void SetUp() override {
        SessionFixture::SetUp();
        // The station's database again, with the demo data under its administrator.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(databasePath() + QLatin1String(suffix));
        TConnection setup(QStringLiteral("cnPreparo"));
        setup.setCreateScripts(SqliteSchemaScripts(true));
        setup.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + databasePath());
        setup.open();
        SetSessionConnection(&setup);
        ASSERT_TRUE(CreateFirstAdministrator(AdminPassword));
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        SessionInfo() = TSessionInfo();
    }

    // A room sale as the ledger opens it: the sale with its sale and room rows, and an order
    // holding qde of the stay product.
    qint64 abrirVenda(int atendimento, const char* abertura, double qde, qint64 produto = 900) {
        const QString a = QuoteText(QString::fromLatin1(abertura));
        ExecuteSQL(QStringLiteral("INSERT INTO vwLancamentos (Inclusao, Edicao, ConexaoID, Status, "
                                  "Tipo, Atendimento, UnidadeID, HistoricoID, Requisicao) VALUES "
                                  "(%1, %1, %2, 0, 18, %3, 1, '10101', %1)")
                       .arg(a)
                       .arg(conexao)
                       .arg(atendimento));
        const qint64 venda = LastIdentity();
        ExecuteSQL(QStringLiteral("INSERT INTO vwLancamentosVendas (LancamentoID, Inclusao, "
                                  "Edicao, Homens) VALUES (%1, %2, %2, 1)")
                       .arg(venda)
                       .arg(a));
        ExecuteSQL(QStringLiteral("INSERT INTO vwLancamentosApartamentos (LancamentoID, Inclusao, "
                                  "Edicao, Entrada) VALUES (%1, %2, %2, %2)")
                       .arg(venda)
                       .arg(a));
        ExecuteSQL(QStringLiteral("INSERT INTO vwPedidos (Inclusao, Edicao, ConexaoID, "
                                  "LancamentoID, Natureza, UnidadeID, AmbienteID, Requisicao, "
                                  "Entrega) VALUES (%1, %1, %2, %3, -1, 1, 3, %1, %1)")
                       .arg(a)
                       .arg(conexao)
                       .arg(venda));
        const qint64 pedido = LastIdentity();
        ExecuteSQL(QStringLiteral("INSERT INTO vwPedidosProdutos (Inclusao, Edicao, PedidoID, "
                                  "Item, SubItem, ProdutoID, QDE, Fator, SetorID, Preco, "
                                  "PrecoTotal, Tributacao2, ISS) VALUES (%1, %1, %2, 1, 0, %3, "
                                  "%4, 1, 1, 40, %5, 'S', 5)")
                       .arg(a)
                       .arg(pedido)
                       .arg(produto)
                       .arg(qde)
                       .arg(40 * qde));
        return venda;
    }
    static void fecharVenda(qint64 venda) {
        ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Emissao = '2026-01-01 00:00:00.000', "
                                  "EmissaoConexaoID = 1 WHERE LancamentoID = ") +
                   QString::number(venda));
    }
    // What the sale holds of a product, and in how many orders.
    static double total(qint64 venda, qint64 produto = 900) {
        return LookupValue(QStringLiteral("vwPedidosProdutos I JOIN vwPedidos P ON "
                                          "P.PedidoID = I.PedidoID"),
                           QStringLiteral("IFNULL(SUM(I.QDE * I.Fator), 0)"),
                           QStringLiteral("(P.LancamentoID = %1) AND (I.ProdutoID = %2) AND "
                                          "(I.Fator <> 0) AND (P.Natureza = -1)")
                               .arg(venda)
                               .arg(produto))
            .toDouble();
    }
    static int pedidos(qint64 venda) {
        return LookupValue(QStringLiteral("vwPedidos"), QStringLiteral("COUNT(*)"),
                           QStringLiteral("LancamentoID = ") + QString::number(venda))
            .toInt();
    }
    static void regra(int tipo, int intervalo, const char* tolerancia, const char* referencia) {
        const auto texto = [](const char* t) {
            return t ? QuoteText(QString::fromLatin1(t)) : QStringLiteral("NULL");
        };
        ExecuteSQL(QStringLiteral("UPDATE vwProdutos SET PermanenciaTipo = %1, "
                                  "PermanenciaIntervalo = %2, PermanenciaTolerancia = %3, "
                                  "PermanenciaReferencia = %4 WHERE ProdutoID = 900")
                       .arg(tipo)
                       .arg(intervalo)
                       .arg(texto(tolerancia), texto(referencia)));
    }
    // The session that holds the unit's claim (0: none).
    static qint64 dono() {
        return std::llround(ReadComputerConfig(0, QStringLiteral("UNIDADE_01"),
                                               TReservaDePermanencias::Chave(), 0.0));
    }
    static void reservarPara(qint64 sessao) {
        WriteComputerConfig(0, QStringLiteral("UNIDADE_01"), TReservaDePermanencias::Chave(),
                            int(sessao));
    }

    qint64 conexao = 0; // the session the sales are opened in
};
