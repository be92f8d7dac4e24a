#pragma once

#include "platform/DateTime.h"

#include <QString>
#include <QVariant>
#include <vector>

class TConnection;

// A row of the inbox the import refused, as the operator sees it.
struct TLinhaRecusada {
    qint64 LinhaRecusadaID = 0;
    TDateTime Inclusao;
    QVariant Atendimento; // the inbox values as they were written
    QVariant Produto;
    QVariant Qde;
    QString Observacoes;
    QString Descricao; // the product as the order's lines name it
    QString Motivo;
    qint64 PedidoID = 0; // the order that took the other rows of its group (0: none)
};

// The operator's way out for the rows the import refused: they wait in vwLinhasRecusadas
// (Situacao 0) until discarded (1: kept with the operator, the moment and why, never
// deleted here) or sent back to the inbox (2: the row as written goes back into
// Remoto_Pedidos, to be imported again once the reference data was fixed). Every action is
// audited, in one transaction with it; a row already treated is refused.
class TLinhasRecusadas {
public:
    explicit TLinhasRecusadas(TConnection& connection) : m_connection(connection) {}

    // The rows waiting for the operator, oldest first.
    std::vector<TLinhaRecusada> Pendentes();
    void Descartar(qint64 linhaRecusadaID, const QString& justificativa);
    void Reenviar(qint64 linhaRecusadaID);

private:
    // Situacao of the pending row := situacao, in the caller's transaction.
    void tratar(qint64 linhaRecusadaID, int situacao, const QString& justificativa);

    TConnection& m_connection;
};
