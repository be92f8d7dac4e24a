#pragma once

#include "Lib/Db/Connection.h"
#include "ledger/PAFInfoFinanceiro.h"

#include <memory>

class TConnection;
class TStatement;

// The persistence of one payment form of a sale (vwLancamentosFormasDePagamento). Its
// statements are prepared on first use and kept until the object goes away; inserts run
// only inside a transaction.
class TPAFLancamentoFormaDePagamento {
public:
    explicit TPAFLancamentoFormaDePagamento(TConnection& connection);
    ~TPAFLancamentoFormaDePagamento();
    TPAFLancamentoFormaDePagamento(const TPAFLancamentoFormaDePagamento&) = delete;
    TPAFLancamentoFormaDePagamento& operator=(const TPAFLancamentoFormaDePagamento&) = delete;

    qint64 LancamentoFormaDePagamentoID() const { return m_LancamentoFormaDePagamentoID; }

    TDateTime Inclusao;
    TDateTime Edicao;
    qint16 Status = 0; // 1 cancelled; 16384 set with it by a cancellation
    qint64 ConexaoID = 0;
    qint64 LancamentoID = 0;
    quint8 SP = 0; // payment sequence; 200 and above are left alone by cancellation
    qint32 FormaDePagamentoID = 0;
    Currency Valor;
    qint16 Parcelas = 0;
    qint64 TEFID = 0;
    qint64 LancamentoDevolucao = 0;

    void Clear();
    // Loads the payment of a sale with that sequence; false (and a cleared object) when
    // there is none.
    bool SelectByLancamentoSP(qint64 lancamentoID, qint16 sp);
    // Inserts the object's fields (requires a transaction).
    void Insert();
    void Insert(const TPAFInfoLancamentoFormaDePagamento& pagamento);
    // Inserts each record in order.
    void Insert(const TPAFInfoLancamentoFormasDePagamento& pagamentos);

    static QString SelectSQL();
    static QString InsertSQL();

private:
    TConnection& m_connection;
    qint64 m_LancamentoFormaDePagamentoID = 0;
    std::unique_ptr<TStatement> m_select;
    std::unique_ptr<TStatement> m_insert;
};
