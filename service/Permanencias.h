#pragma once

#include "platform/DateTime.h"
#include "service/RelatoDeFalhas.h"

#include <QtGlobal>
#include <functional>

class T_dm;
class T_dmDefault;
class TDataSet;

// The charging rule of a stay product (the Permanência columns of Produtos).
struct TRegraDePermanencia {
    int Tipo = 0;         // 3: by hours; 7: by days from a reference time; others charge nothing
    int Intervalo = 0;    // hours (rule 3) or days (rule 7) in one charging unit
    TDateTime Tolerancia; // grace period: only its time of day counts
    TDateTime Referencia; // rule 7: reference time of day (only its time of day counts)
};

// The units a stay opened at inicio owes at agora, in whole milliseconds. Rule 3 counts the
// whole intervals elapsed after the grace period. Rule 7 charges one unit at once for a stay
// that opened before the reference time of its day (counting then starts at that time) and
// one more for each interval or part of one that has passed after the grace period.
qint64 PermanenciaDevida(const TRegraDePermanencia& regra, TDateTime inicio, TDateTime agora);

// The stay-time charges: while the program is idle, at most once a minute, every open sale
// of this unit is charged for the time elapsed on each of its stay products, as a new order
// with one item for what is due beyond what the sale already holds. One station per unit
// charges at a time (TReservaDePermanencias). Main thread only.
class TPermanencias {
public:
    // Hooks the job onto the idle event of the session module; importacaoEmCurso answers
    // true while an import cycle runs, which the job then leaves alone.
    void Instalar(T_dmDefault& modulo, std::function<bool()> importacaoEmCurso);
    // The window layer says while a modal window is up (the idle event fires inside its
    // event loop too).
    void SetJanelaModal(bool aberta) { m_janelaModal = aberta; }

    // One idle moment: charges when a minute has passed since the last run, the session is
    // registered, the room modality is active in the unit, no import cycle runs, no
    // transaction is open, no modal window is up and this station holds the unit's claim.
    // An error of one sale does not keep the others from their charges: the first one goes
    // on to the caller at the end of the run, once (TRelatoDeFalhas).
    void LancarPermanencias();

private:
    bool ocupado() const;
    void executar(T_dm& modulo, qint64 conexao);
    void lancar(qint16 unidade, TDateTime agora);
    void cobrar(const TDataSet& linha, qint16 unidade, TDateTime agora);

    std::function<bool()> m_importacaoEmCurso;
    bool m_janelaModal = false;
    TDateTime m_ultimaExecucao;
    TRelatoDeFalhas m_falhas{QStringLiteral("cobrança de permanências")};
};

// The job of the program.
TPermanencias& Permanencias();
