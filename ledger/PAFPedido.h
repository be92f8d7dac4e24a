#pragma once

#include "Lib/Db/Connection.h"
#include "ledger/PAFInfoPedido.h"

#include <memory>

class TConnection;
class TStatement;

// The persistence of one order (vwPedidos). Its statements are prepared on first use and
// kept until the object goes away. The column LancamentoOrigemID is read and written only
// on a connection other than the session connection.
class TPAFPedido {
public:
    explicit TPAFPedido(TConnection& connection);
    ~TPAFPedido();
    TPAFPedido(const TPAFPedido&) = delete;
    TPAFPedido& operator=(const TPAFPedido&) = delete;

    TConnection& Connection() const { return m_connection; }
    qint64 PedidoID() const { return m_PedidoID; }

    TDateTime Inclusao;
    TDateTime Edicao;
    qint16 Status = 0;
    qint64 ConexaoID = 0;
    qint64 LancamentoID = 0;
    qint64 LancamentoOrigemID = 0;
    qint16 Natureza = 0;
    qint16 UnidadeID = 0;
    quint8 AmbienteID = 0;
    qint16 SetorID = 0;
    TDateTime Requisicao;
    TDateTime Entrega;
    qint64 VendedorID = 0;
    Currency VendedorComissao; // percent
    Currency VendedorComissaoValor;
    qint64 CorretorID = 0;
    Currency CorretorComissao; // percent

    void Clear();
    // Loads the order; false (and a cleared object) when there is none.
    bool SelectByPedidoID(qint64 pedidoID);
    // The same, copied into the record (zeroed when not found).
    bool SelectByPedidoID(qint64 pedidoID, TPAFInfoPedido& pedido);
    // Inserts the object's fields (requires a transaction); the object gets the new id.
    void Insert();
    // Inserts the record; the record gets the new PedidoID.
    void Insert(TPAFInfoPedido& pedido);
    // Writes the object's fields over its row (requires a transaction).
    void Update();
    // Clears the awaiting-confirmation bit where it is set and makes the order count.
    void Confirma(qint64 pedidoID);

    // The statements, as built for a dialect.
    static QString SelectSQL();
    static QString InsertSQL(int dialect, bool comOrigem);
    static QString UpdateSQL(bool comOrigem);
    static QString ConfirmaSQL(int dialect, qint64 pedidoID);

private:
    bool comOrigem() const;
    void assign(const TPAFInfoPedido& pedido);
    TNamedValues values(bool setorNuloSeZero) const;

    TConnection& m_connection;
    qint64 m_PedidoID = 0;
    std::unique_ptr<TStatement> m_select;
    std::unique_ptr<TStatement> m_insert;
    std::unique_ptr<TStatement> m_update;
};

// Marks the order's production tickets printed ("UPDATE vwPedidos SET ... Status = Status |
// 512"): exactly one row must change.
void MarcarPedidoImpresso(TConnection& AConnection, qint64 APedidoID);
