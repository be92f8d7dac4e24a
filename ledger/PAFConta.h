#pragma once

#include "Lib/Db/Connection.h"
#include "ledger/PAFInfoFinanceiro.h"

#include <memory>

class TConnection;
class TStatement;

// The persistence of one receivable or payable instalment of a sale (vwContas). Its
// statements are prepared on first use and kept until the object goes away; inserts and
// updates run only inside a transaction. ValorTotal is always Valor + Acrescimos - Descontos.
class TPAFConta {
public:
    explicit TPAFConta(TConnection& connection);
    ~TPAFConta();
    TPAFConta(const TPAFConta&) = delete;
    TPAFConta& operator=(const TPAFConta&) = delete;

    qint64 ContaID() const { return m_ContaID; }
    Currency ValorTotal() const { return Valor + Acrescimos - Descontos; }

    TDateTime Inclusao;
    TDateTime Edicao;
    qint16 Status = 0;
    qint64 ConexaoID = 0;
    qint64 LancamentoID = 0;
    qint16 Natureza = 0; // +1 receivable, 0 voided
    TDateTime Vencimento;
    Currency Valor;
    qint32 FormaDePagamentoID = 0;
    TDateTime Recebimento;
    qint64 RecebimentoConexaoID = 0;
    TDateTime Pagamento;
    qint64 PagamentoConexaoID = 0;
    Currency Acrescimos;
    Currency Descontos;
    Currency INSS;
    Currency IR;
    Currency ISS;
    Currency COFINS;
    qint32 ContaCorrenteID = 0;
    qint64 TEFID = 0;
    quint8 SP = 0;
    qint32 Parcela = 0;
    qint32 Parcelas = 0;
    QString Documento;
    qint16 DocumentoBanco = 0;

    void Clear();
    // Loads the account; false (and a cleared object) when there is none.
    bool SelectByConta(qint64 contaID);
    // Inserts the object's fields (requires a transaction); the object gets the new id.
    void Insert();
    // Inserts the record; the record gets the new ContaID.
    void Insert(TPAFInfoConta& conta);
    // Inserts each record in order.
    void Insert(TPAFInfoContas& contas);
    // Writes the object's fields over its row (requires a transaction).
    void Update();

    static QString SelectSQL();
    static QString InsertSQL(int dialect);
    static QString UpdateSQL();

private:
    TNamedValues values() const;

    TConnection& m_connection;
    qint64 m_ContaID = 0;
    std::unique_ptr<TStatement> m_select;
    std::unique_ptr<TStatement> m_insert;
    std::unique_ptr<TStatement> m_update;
};
