#pragma once

#include "ledger/PAFLancamento.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

// A fresh demo database (unit 1, its modalities, tables 1-10, products) seen from computer 7
// of that unit, session connection 55, with a sale object over it.
class LedgerTest : public ::testing::Test {
protected:
    static constexpr qint64 Conexao = 55;

    void SetUp() override;
    void TearDown() override;

    TConnection& connection() { return db->connection(); }

    // The first value of a query (Null when there is no row).
    static QVariant scalar(const QString& statement);
    static qint64 count(const QString& table, const QString& condition = QString());
    // The message of the error the function raises (empty when it raises none).
    static QString errorOf(const std::function<void()>& f);

    // A sale record as the order intake fills it for an attendance.
    static TPAFInfoLancamento venda(quint8 tipo, qint32 atendimento);
    // Inserts a record in a transaction of its own and answers its id.
    qint64 insere(TPAFInfoLancamento info);
    // A line of an order.
    static TPAFInfoPedidoProduto item(qint16 numero, quint8 subItem, qint64 produtoID, double qde,
                                      const char* precoTotal, qint16 status = 0);
    // An order for a sale, as the intake fills it.
    static TPAFInfoPedido pedido(qint64 lancamentoID);
    // Writes an order of a waiter with its lines to a sale (no valuing) and answers its id.
    qint64 pedidoCom(qint64 lancamentoID, TPAFInfoPedidoProdutos itens, qint64 vendedorID = 0,
                     double comissao = 0);
    // A sale closed as the cashier closes it, at 2026-03-14 23:00.
    static void fecha(qint64 lancamentoID);
    static Currency money(const char* text);
    // A payment of a sale in a payment form, and a receivable instalment.
    static TPAFInfoLancamentoFormaDePagamento pagamento(quint8 sp, qint16 forma, const char* valor);
    static TPAFInfoConta conta(const char* valor, qint16 forma = 3);

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TPAFLancamento> lancamento;

private:
    int m_computer = 0;
    qint64 m_connectionID = 0;
};
