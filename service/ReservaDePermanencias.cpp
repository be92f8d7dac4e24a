/*
 * Keeps the claim in one settings row, changed by SQL whose WHERE clause decides who may write.
 * Tomar makes sure the row exists, tries to put the session's number in it and then reads back
 * whether it is there; Liberar sets it to 0 under the same row condition. The holder is not cached
 * in the object, so each answer comes from the settings.
 */
#include "service/ReservaDePermanencias.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/dm.h"

#include <cmath>

// The number is padded to two digits: unit 7 gives UNIDADE_07, unit 123 gives UNIDADE_123.
TReservaDePermanencias::TReservaDePermanencias(T_dm& sessao, qint16 unidade)
    : m_sessao(sessao), m_secao(QStringLiteral("UNIDADE_") +
                                QStringLiteral("%1").arg(unidade, 2, 10, QLatin1Char('0'))) {}

QString TReservaDePermanencias::condicao() const {
    return QStringLiteral("(ComputadorID = 0) AND (Chave = ") +
           QuoteText(QStringLiteral("\\") + m_secao + QStringLiteral("\\") + Chave()) +
           QStringLiteral(")");
}

// The number is kept as a real, hence the rounding to a whole ConexaoID.
qint64 TReservaDePermanencias::Dono() const {
    return std::llround(ReadComputerConfig(0, m_secao, Chave(), 0.0));
}

bool TReservaDePermanencias::Tomar(qint64 conexao) {
    const QString eu = QString::number(conexao);
    // The entry exists from the first claim on; creating it never overwrites a holder.
    QString cria;
    AddLine(cria, QStringLiteral("INSERT INTO vwComputadoresConfigs"));
    AddLine(cria,
            QStringLiteral("  (ComputadorID, Chave, Edicao, Status, ValorString, ValorReal)"));
    AddLine(cria, QStringLiteral("SELECT 0, ") +
                      QuoteText(QStringLiteral("\\") + m_secao + QStringLiteral("\\") + Chave()) +
                      QStringLiteral(", GETDATE(), 0, '', 0"));
    AddLine(cria, QStringLiteral("WHERE NOT EXISTS (SELECT * FROM vwComputadoresConfigs WHERE ") +
                      condicao() + QStringLiteral(")"));
    ExecuteSQL(cria);

    QString toma;
    AddLine(toma, QStringLiteral("UPDATE vwComputadoresConfigs SET"));
    AddLine(toma, QStringLiteral("  Edicao = GETDATE(),"));
    AddLine(toma, QStringLiteral("  ValorString = '',"));
    AddLine(toma, QStringLiteral("  ValorReal = ") + eu);
    AddLine(toma, QStringLiteral("WHERE"));
    AddLine(toma, QStringLiteral("  ") + condicao() + QStringLiteral(" AND"));
    // For session 12, a row holding 0, null or 12 passes here; one holding 15 passes only by the
    // next test, once 15 is not among the live connections.
    AddLine(toma, QStringLiteral("  ((") +
                      IsNullExpr(QStringLiteral("ValorReal"), QStringLiteral("0")) +
                      QStringLiteral(" IN (0, ") + eu + QStringLiteral(")) OR"));
    AddLine(toma, QStringLiteral("   (ValorReal NOT IN (SELECT ConexaoID FROM (") +
                      m_sessao.LiveConnectionsQuery() + QStringLiteral(") X)))"));
    ExecuteSQL(toma);
    // The update may have matched no row, so the outcome is read back: when a live session holds
    // the claim, its number is still there and the answer is false.
    return RecordExists(QStringLiteral("vwComputadoresConfigs"),
                        condicao() + QStringLiteral(" AND (ValorReal = ") + eu +
                            QStringLiteral(")"));
}

void TReservaDePermanencias::Liberar(qint64 conexao) {
    QString s;
    AddLine(s, QStringLiteral("UPDATE vwComputadoresConfigs SET"));
    AddLine(s, QStringLiteral("  Edicao = GETDATE(),"));
    AddLine(s, QStringLiteral("  ValorString = '',"));
    AddLine(s, QStringLiteral("  ValorReal = 0"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  ") + condicao() + QStringLiteral(" AND"));
    // Without this test, a late release would wipe the claim of a session that had taken over.
    AddLine(s, QStringLiteral("  (ValorReal = ") + QString::number(conexao) + QStringLiteral(")"));
    ExecuteSQL(s);
}
