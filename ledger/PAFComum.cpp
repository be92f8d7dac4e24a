/*
 * Builds the SQL text shared by the ledger's writers, runs their prepared statements and resolves
 * a number to an open sale. Text builders work on plain strings and touch no connection; where the
 * engines differ, the dialect picks the expression. Both ways of running a statement go through
 * one wrapper, so errors are reported and prefixed alike, and results are read from the statement
 * afterwards. The sale lookups query only for attendance numbers, within the current unit.
 */
#include "ledger/PAFComum.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCodigos.h"
#include "platform/Errors.h"
#include "reference/Referencias.h"

QString IdentidadeInserida(int dialect) {
    // SQLite's last id of the connection reverts to the statement's own row once a
    // trigger program ends, which is what SCOPE_IDENTITY() gives on the server.
    return dialect == dlSqlite ? QStringLiteral("last_insert_rowid()")
                               : QStringLiteral("SCOPE_IDENTITY()");
}

QString BitXor(int dialect, const QString& a, const QString& b) {
    // With 6 and 3: (6 | 3) is 7, (6 & 3) is 2, and 7 - 2 gives 5, which is 6 ^ 3. Each operand
    // appears twice in the text.
    if (dialect == dlSqlite) return QStringLiteral("((%1 | %2) - (%1 & %2))").arg(a, b);
    return a + QStringLiteral(" ^ ") + b;
}

QString Linhas(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

QString TextoDeInsert(const QString& tabela, const QStringList& colunas, const QStringList& agora) {
    QStringList valores;
    // Values follow the order of colunas; a name found only in agora adds nothing.
    for (const QString& coluna : colunas)
        valores << (agora.contains(coluna) ? QStringLiteral("GETDATE()")
                                           : QLatin1Char(':') + coluna);
    return Linhas({QStringLiteral("INSERT INTO ") + tabela,
                   QLatin1Char('(') + colunas.join(QStringLiteral(", ")) + QLatin1Char(')'),
                   QStringLiteral("VALUES"),
                   QLatin1Char('(') + valores.join(QStringLiteral(", ")) + QStringLiteral(");")});
}

// Needs at least one column, since the Edicao line already ends in a comma, and Edicao itself must
// not be among them.
QStringList TextoDeUpdate(const QString& tabela, const QStringList& colunas) {
    QStringList linhas{QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET"),
                       QStringLiteral("Edicao = GETDATE(),")};
    for (int i = 0; i < colunas.size(); ++i)
        linhas << colunas[i] + QStringLiteral(" = :") + colunas[i] +
                      (i + 1 < colunas.size() ? QStringLiteral(",") : QString());
    return linhas;
}

namespace {
template <class Run> void executa(TStatement& statement, const QString& prefixo, Run&& run) {
    try {
        run();
    } catch (const EError& e) {
        ShowStatementDiagnostics(e.message(), statement.text());
        // The bare throw keeps the exception's original type; with a prefix, callers receive an
        // EDatabaseError instead.
        if (prefixo.isEmpty()) throw;
        throw EDatabaseError(prefixo + e.message());
    }
}
} // namespace

void Executa(TStatement& statement, const TNamedValues& values, const QString& prefixo) {
    executa(statement, prefixo, [&] { statement.executeNamed(values); });
}

void ExecutaPorPosicao(TStatement& statement, const QVariantList& values, const QString& prefixo) {
    executa(statement, prefixo, [&] { statement.execute(values); });
}

QVariant PrimeiroValor(const TStatement& statement) {
    const TDataSet& result = statement.result();
    // These checks come before value(0), so a statement that returned no rows yields a null
    // QVariant.
    if (!result.active() || result.isEmpty() || result.fieldCount() == 0) return QVariant();
    return result.value(0);
}

int LinhasAfetadas(TStatement& statement, const TNamedValues& values, const QString& prefixo) {
    Executa(statement, values, prefixo);
    // A null converts to 0, so a batch that returns no row counts as zero rows changed.
    return PrimeiroValor(statement).toInt();
}

QString VendasAbertasSQL(qint16 unidadeID, qint64 atendimento, bool somenteVendas) {
    QStringList s{QStringLiteral("SELECT LancamentoID"), QStringLiteral("FROM vwLancamentos L"),
                  QStringLiteral("WHERE"), QStringLiteral("(L.Emissao IS NULL) AND"),
                  QStringLiteral("(L.UnidadeID = %1) AND").arg(unidadeID)};
    if (somenteVendas)
        s << QStringLiteral("(L.Atendimento = %1) AND").arg(atendimento)
          << QStringLiteral("(L.Tipo BETWEEN 16 AND 64);");
    else
        s << QStringLiteral("(L.Atendimento = %1)").arg(atendimento)
          << QStringLiteral("ORDER BY L.LancamentoID;");
    return Linhas(s);
}

// A sale id comes back without a query, so it is not proof that the sale exists or is open. Among
// several open entries the lowest LancamentoID wins.
qint64 LancamentoAberto(TConnection& connection, qint64 numero) {
    if (IsLancamento(numero)) return numero;
    TOneOffQuery vendas(connection, VendasAbertasSQL(GetUnidadeID(), numero, false));
    return vendas.empty() ? 0 : vendas->field(0).asInt64();
}

qint64 UnicaVendaAberta(TConnection& connection, qint64 numero) {
    if (IsLancamento(numero)) return numero;
    TOneOffQuery vendas(connection, VendasAbertasSQL(GetUnidadeID(), numero, true));
    // Two open sales on one attendance are ambiguous, so the answer is 0, as for none.
    if (vendas.empty() || vendas->recordCount() != 1) return 0;
    return vendas->field(0).asInt64();
}

bool NoServidor(const TConnection& connection) {
    return connection.dialect() == dlSqlServer;
}
