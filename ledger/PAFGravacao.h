#pragma once

#include "Lib/Db/Connection.h"
#include "ledger/PAFLancamentoCampos.h"

class TConnection;

// The upsert of a sale: the values of an object written over the open sale it names, or a
// new sale with its sales row. Which sale: the given id; else for tables, rooms, services
// and card tabs (Tipo 17, 18, 20, 21) the first open sale of the attendance in the object's
// unit; else (counter sales, deliveries, pre-orders and any other kind) always a new one.
// Values are bound, never written into the statement; a text longer than its column is
// refused before anything is written; the card's security code is never stored and of its
// number only the last four digits are. One transaction (the caller's when one is active):
// a sale closed or gone between the lookup and the update fails before any further write.
class TPAFGravacaoDaVenda {
public:
    explicit TPAFGravacaoDaVenda(TConnection& connection) : m_connection(connection) {}

    // Answers the sale's id.
    qint64 Grava(const TPAFLancamentoCampos& venda, qint64 lancamentoID);

    // The values the statements bind, by name.
    static TNamedValues Valores(const TPAFLancamentoCampos& venda, qint64 lancamentoID);
    // The batch as the server runs it, for a kind of sale; it answers LancamentoID and
    // Gravado (0 when the sale it chose was closed or gone meanwhile).
    static QString ServidorSQL(quint8 tipo, bool porID, bool comCliente);
    // The statements the other engines run one by one ("@" marks the batch's variables on
    // the server, ":" a parameter here).
    static QString InsertSQL(int dialect, QChar marca);
    static QString InsertVendaSQL(quint8 tipo, QChar marca);
    static QString UpdateSQL(bool comCliente, QChar marca);
    static QString UpdateVendaSQL(quint8 tipo, QChar marca);

private:
    qint64 escolhe(const TPAFLancamentoCampos& venda, qint64 lancamentoID);

    TConnection& m_connection;
};
