/*
 * Writes the export and import lists as text only; no database is touched. Both use the same
 * entries, each with one ? where the sale's id belongs; Linhas turns them into lines and
 * SubstituiLancamento then fills in the id throughout. The import list differs by one extra line
 * at the top, which gathers session ids with eight selects.
 */
#include "ledger/PAFListas.h"

#include "ledger/PAFComum.h"

#include <QStringList>

namespace {

// Order lines are found through the orders of the sale and vwTEFs through its payments, so one
// sale id is enough for every entry. A new entry needs its own ?, and its place matters because
// both lists keep this order.
QStringList entradas() {
    return {
        QStringLiteral("vwTEFs;TEFID IN (SELECT TEFID FROM vwLancamentosFormasDePagamento "
                       "WHERE LancamentoID = ?)"),
        QStringLiteral("vwDocumentosFiscais;DocumentoFiscalID IN (SELECT DocumentoFiscalID FROM "
                       "vwLancamentos WHERE LancamentoID = ?)"),
        QStringLiteral("vwClientes;ClienteID IN (SELECT ClienteID FROM vwLancamentos WHERE "
                       "LancamentoID = ?)"),
        QStringLiteral("vwLancamentos;LancamentoID = ?"),
        QStringLiteral("vwLancamentosVendas;LancamentoID = ?"),
        QStringLiteral("vwLancamentosFormasDePagamento;LancamentoID = ?"),
        QStringLiteral("vwPedidos;LancamentoID = ?"),
        QStringLiteral("vwPedidosProdutos;PedidoID IN (SELECT PedidoID FROM vwPedidos WHERE "
                       "LancamentoID = ?)"),
        QStringLiteral("vwContas;LancamentoID = ?")};
}

// One select of a session column, its lines joined by blanks.
QString conexao(const QString& coluna, const QString& tabela, const QString& condicao) {
    // The blank at the end matters: the selects are joined with UNION and a blank after it only,
    // so this one keeps the word apart from the closing bracket.
    return QStringList{QStringLiteral("SELECT ") + coluna + QLatin1Char(' '),
                       QStringLiteral("FROM ") + tabela + QLatin1Char(' '),
                       QStringLiteral("WHERE "), condicao + QStringLiteral(" AND "),
                       QStringLiteral("(") + coluna + QStringLiteral(" IS NOT NULL) ")}
        .join(QLatin1Char(' '));
}

} // namespace

QString SubstituiLancamento(const QString& lista, const QString& id) {
    if (id.contains(QLatin1Char('?'))) return lista;
    QString s = lista;
    s.replace(QLatin1Char('?'), id);
    return s;
}

QString ListaDeExportacao(qint64 lancamentoID) {
    // QString::number writes bare digits without thousands separators, so sale 10000 gives
    // LancamentoID = 10000. It never contains a ?, so the early return is not taken from here.
    return SubstituiLancamento(Linhas(entradas()), QString::number(lancamentoID));
}

QString ListaDeImportacao(qint64 lancamentoID) {
    const QString daVenda = QStringLiteral("(LancamentoID = ?)");
    const QStringList selects{
        conexao(QStringLiteral("ConexaoID"), QStringLiteral("vwLancamentos"), daVenda),
        conexao(QStringLiteral("EmissaoConexaoID"), QStringLiteral("vwLancamentos"), daVenda),
        conexao(QStringLiteral("ConexaoID"), QStringLiteral("vwPedidos"), daVenda),
        conexao(QStringLiteral("ConexaoID"), QStringLiteral("vwContas"), daVenda),
        conexao(QStringLiteral("RecebimentoConexaoID"), QStringLiteral("vwContas"), daVenda),
        conexao(QStringLiteral("PagamentoConexaoID"), QStringLiteral("vwContas"), daVenda),
        conexao(QStringLiteral("ConexaoID"), QStringLiteral("vwLancamentosConferencias"), daVenda),
        conexao(QStringLiteral("ConexaoID"), QStringLiteral("vwDocumentosFiscais"),
                QStringLiteral("(DocumentoFiscalID IN (SELECT DocumentoFiscalID FROM vwLancamentos "
                               "WHERE LancamentoID = ?))"))};
    const QStringList lista =
        QStringList{QStringLiteral("vwConexoes;ConexaoID IN (") +
                    selects.join(QStringLiteral("UNION ")) + QLatin1Char(')')} +
        entradas();
    return SubstituiLancamento(Linhas(lista), QString::number(lancamentoID));
}
