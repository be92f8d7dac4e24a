#pragma once

#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

// The criteria of the security reports, and the statements and descriptions they give.
// Every choice is a quoted literal of the session's dialect; "(Todos)" is no condition.

inline const QString TodosFiltro = QStringLiteral("(Todos)");
inline const QString TodasFiltro = QStringLiteral("(Todas)");

// The default period of the reports: from the first day of the month of now at 00:00 to
// today at 23:59:59.997.
TDateTime PeriodStart(TDateTime now);
TDateTime PeriodEnd(TDateTime now);

// The audit trail: who did what, where and when. Audit rows written without a session or
// by a user no longer registered are listed too (their user or computer empty).
struct TAuditoriaFiltro {
    bool periodo = true;
    TDateTime de, ate;
    QString unidade = TodosFiltro;
    QString usuario = TodosFiltro;
    QString computador = TodosFiltro;
    QString tabela = TodasFiltro;
    // The procedures chosen; all of them when todosProcedimentos.
    bool todosProcedimentos = true;
    QStringList procedimentos;
    QString texto; // the message contains it

    QString Statement() const;
    // The choices made, for the report's subtitle ("Período: ...; Usuário: ...").
    QString Descricao() const;
};

// The sessions of the users: when each began and ended, grouped as chosen.
struct TConexoesFiltro {
    enum class TGrupo { Nenhum, Data, Usuario, Computador };
    static const QStringList& Grupos(); // the captions, in the order of TGrupo

    bool periodo = true;
    TDateTime de, ate;
    QString usuario = TodosFiltro;
    QString computador = TodosFiltro;
    TGrupo grupo = TGrupo::Nenhum;

    QString Statement() const;
    QString Descricao() const;
};
