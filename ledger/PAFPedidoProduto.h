#pragma once

#include "Lib/Db/Connection.h"
#include "ledger/PAFInfoPedido.h"

#include <memory>

class TConnection;
class TDataSet;
class TStatement;

// The persistence of one order line (vwPedidosProdutos). Its statements are prepared on
// first use and kept until the object goes away.
class TPAFPedidoProduto {
public:
    explicit TPAFPedidoProduto(TConnection& connection);
    ~TPAFPedidoProduto();
    TPAFPedidoProduto(const TPAFPedidoProduto&) = delete;
    TPAFPedidoProduto& operator=(const TPAFPedidoProduto&) = delete;

    TConnection& Connection() const { return m_connection; }
    qint64 PedidoProdutoID() const { return m_PedidoProdutoID; }

    TDateTime Inclusao;
    TDateTime Edicao;
    qint16 Status = 0;
    qint64 PedidoID = 0;
    qint16 Item = 0;
    quint8 SubItem = 0;
    qint64 ProdutoID = 0;
    double QDE = 0;
    double Fator = 0;
    qint16 SetorID = 0;
    Currency Preco;
    Currency Desconto;
    Currency PrecoTotal;
    quint16 Taxa = 0;
    qint16 ECFItem = 0;
    QString Tributacao2;
    double ICMS = 0;
    double ISS = 0;
    qint32 CSTA = 0;
    qint32 CSTB = 0;
    qint32 CFOP = 0;
    qint32 CSOSN = 0;
    qint32 CSTPIS = 0;
    qint32 CSTCOFINS = 0;
    Currency Bonificacao;
    TDateTime BonificacaoConclusao;
    QString Observacoes;
    qint64 ProdutoOrigemID = 0;

    void Clear();
    // Loads the object from the current row of a vwPedidosProdutos dataset.
    void Populate(const TDataSet& dsPedidoProduto);
    // Loads the line; false (and a cleared object) when there is none.
    bool SelectByPedidoProduto(qint64 pedidoProdutoID);
    // Inserts the object's fields (requires a transaction); the object gets the new id.
    void Insert();
    // Inserts a record; the new id stays on the object.
    void Insert(const TPAFInfoPedidoProduto& item);
    // Inserts each record in order (requires a transaction); the last one's id stays on the
    // object (the others are not read back).
    void Insert(const TPAFInfoPedidoProdutos& itens);
    // Writes the object's fields over its row (requires a transaction).
    void Update();
    // Stops the main line of an item and every line under it from counting.
    void CancelaItem(qint64 pedidoID, qint16 item);
    // Clears the awaiting-confirmation bit of the order's live lines where it is set.
    void Confirma(qint64 pedidoID);

    static QString SelectSQL();
    static QString InsertSQL(int dialect);
    static QString UpdateSQL();
    static QString CancelaItemSQL(qint64 pedidoID, qint16 item);
    static QString ConfirmaSQL(int dialect, qint64 pedidoID);

private:
    void assign(const TPAFInfoPedidoProduto& item);
    // The columns' values in the order of colunas(), then the key: the order in which the
    // insert's and the update's markers first appear.
    QVariantList values(bool nulos) const;

    TConnection& m_connection;
    qint64 m_PedidoProdutoID = 0;
    std::unique_ptr<TStatement> m_select;
    std::unique_ptr<TStatement> m_insert;
    std::unique_ptr<TStatement> m_insertLinhas; // without the id
    std::unique_ptr<TStatement> m_update;
};
