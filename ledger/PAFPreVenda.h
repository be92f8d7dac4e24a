#pragma once

#include "Lib/Db/Connection.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <memory>

class TConnection;
class TStatement;

// A pre-sale (PreVendas) as callers fill and pass it: an order recorded before it becomes a
// sale.
struct TPAFInfoPreVenda {
    qint64 PreVendaID = 0;
    TDateTime DataDaInclusao;
    qint64 PreVendaDestino = 0;
    qint64 Lancamento = 0;
    qint32 Natureza = 0;
    qint32 Status = 0; // 16384: awaiting confirmation
    qint32 Setor = 0;
    qint32 Cliente = 0;
    qint32 Fornecedor = 0;
    qint32 Vendedor = 0;
    double Comissao = 0; // percent
    double VendedorComissaoValor = 0;
    Currency Desconto;
    double PercentualDesconto = 0;
    Currency ValorTotal;
};

// The persistence of one pre-sale. Its statements are prepared on first use and kept until
// the object goes away; inserts and updates run only inside a transaction. The commission
// value is the one column VendedorComissaoValor, read and written alike.
class TPAFPreVenda {
public:
    explicit TPAFPreVenda(TConnection& connection);
    ~TPAFPreVenda();
    TPAFPreVenda(const TPAFPreVenda&) = delete;
    TPAFPreVenda& operator=(const TPAFPreVenda&) = delete;

    qint64 PreVendaID() const { return m_PreVendaID; }

    qint64 PreVendaDestino = 0;
    qint64 Lancamento = 0;
    TDateTime DataDaInclusao;
    qint32 Natureza = 0;
    qint32 Status = 0;
    qint32 Setor = 0;
    qint32 Cliente = 0;
    qint32 Fornecedor = 0;
    qint32 Vendedor = 0;
    double Comissao = 0;
    double VendedorComissaoValor = 0;
    double PercentualDesconto = 0;
    Currency Desconto;
    Currency ValorTotal;

    void Clear();
    // Loads the pre-sale; false (and a cleared object) when there is none.
    bool SelectByPreVendaID(qint64 preVendaID);
    // The same, copied into the record (zeroed when not found).
    bool SelectByPreVendaID(qint64 preVendaID, TPAFInfoPreVenda& preVenda);
    // Inserts the object's fields (requires a transaction); the object gets the new id.
    void Insert();
    // Inserts the record; the record gets the new PreVendaID.
    void Insert(TPAFInfoPreVenda& preVenda);
    // Writes the object's fields over its row (requires a transaction).
    void Update();
    // Clears the awaiting-confirmation bit where it is set and makes the pre-sale count.
    void Confirma(qint64 preVendaID);

    static QString SelectSQL();
    static QString InsertSQL(int dialect);
    static QString UpdateSQL();
    static QString ConfirmaSQL(int dialect, qint64 preVendaID);

private:
    TNamedValues values() const;

    TConnection& m_connection;
    qint64 m_PreVendaID = 0;
    std::unique_ptr<TStatement> m_select;
    std::unique_ptr<TStatement> m_insert;
    std::unique_ptr<TStatement> m_update;
};
