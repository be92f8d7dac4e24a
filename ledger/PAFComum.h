#pragma once

#include "Lib/Db/Connection.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TConnection;
class TDataSet;
class TStatement;

// Values bound to the ledger's prepared statements: NULL is an empty QVariant.
namespace PAFValor {
inline QVariant NuloSeZero(qint64 value) {
    return value == 0 ? QVariant() : QVariant(value);
}
inline QVariant NuloSeZero(double value) {
    return value == 0 ? QVariant() : QVariant(value);
}
inline QVariant NuloSeZero(Currency value) {
    return value.units() == 0 ? QVariant() : QVariant::fromValue(value);
}
inline QVariant NuloSeZero(TDateTime value) {
    return value.isZero() ? QVariant() : QVariant::fromValue(value);
}
inline QVariant NuloSeVazio(const QString& value) {
    return value.isEmpty() ? QVariant() : QVariant(value);
}
// Of a card's number only its last four digits are kept ("4111 1111 1111 1234" is "1234"),
// by every writer: the full number is never stored.
inline QString FinalDoCartao(const QString& numero) {
    QString digitos;
    for (QChar c : numero)
        if (c.isDigit()) digitos += c;
    return digitos.right(4);
}
// A text written as a value: an empty one is '', never NULL.
inline QVariant Texto(const QString& value) {
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}
inline QVariant Moeda(Currency value) {
    return QVariant::fromValue(value);
}
inline QVariant Data(TDateTime value) {
    return QVariant::fromValue(value);
}
// A one-character column.
inline QVariant Caractere(QChar value) {
    return QString(value.isNull() ? QChar(u' ') : value);
}
} // namespace PAFValor

// The expression that gives the identity the statement before it inserted, in the same
// batch and scope: never one a trigger inserted elsewhere.
QString IdentidadeInserida(int dialect);

// a ^ b: the bitwise exclusive or, which SQLite writes as (a | b) - (a & b).
QString BitXor(int dialect, const QString& a, const QString& b);

// The statement lines joined as the ledger writes them (one clause per line).
QString Linhas(const QStringList& lines);

// "INSERT INTO tabela", "(c1, c2, ...)", "VALUES", "(v1, v2, ...);": the columns named in
// agora take the server time (GETDATE()), every other one its parameter (":c").
QString TextoDeInsert(const QString& tabela, const QStringList& colunas, const QStringList& agora);
// "UPDATE tabela SET", "Edicao = GETDATE(),", then "c = :c," for each column (the last
// without the comma); the caller adds the WHERE.
QStringList TextoDeUpdate(const QString& tabela, const QStringList& colunas);

// Runs a prepared statement of the ledger. An error of the server comes back with prefixo
// in front of its text (the table's name, "Pedidos : "), or unchanged when prefixo is empty.
void Executa(TStatement& statement, const TNamedValues& values, const QString& prefixo = {});
// The same with the values in the order the statement's markers first appear.
void ExecutaPorPosicao(TStatement& statement, const QVariantList& values,
                       const QString& prefixo = {});
// The first value of the first row the statement returned (Null when none).
QVariant PrimeiroValor(const TStatement& statement);
// Runs a prepared write whose batch ends by selecting the rows it changed, and answers them.
int LinhasAfetadas(TStatement& statement, const TNamedValues& values, const QString& prefixo = {});

// The statement, prepared from its text on first use only.
template <class Text>
TStatement& Preparado(std::unique_ptr<TStatement>& statement, TConnection& connection,
                      Text&& text) {
    if (!statement) statement = std::make_unique<TStatement>(connection, text());
    return *statement;
}

// ---- The sale a number names ------------------------------------------------------------
// A sale id is itself; an attendance number names an open sale of that attendance in this
// unit (see IsLancamento).

// "SELECT LancamentoID FROM vwLancamentos L WHERE" the open sales of the attendance in the
// unit, of the sale kinds (16 to 64) only when somenteVendas.
QString VendasAbertasSQL(qint16 unidadeID, qint64 atendimento, bool somenteVendas);
// The id itself, or the first open sale of the attendance (0: none).
qint64 LancamentoAberto(TConnection& connection, qint64 numero);
// The id itself, or the only open sale (kinds 16 to 64) of the attendance (0: none, or more
// than one).
qint64 UnicaVendaAberta(TConnection& connection, qint64 numero);
// The server runs the batches that need its flow control (DECLARE, IF, cursors) as one
// text; every other engine runs the same logic as single statements from here.
bool NoServidor(const TConnection& connection);
