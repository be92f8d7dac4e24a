#pragma once

#include "platform/DateTime.h"

#include <QString>
#include <optional>

class TTextPrinter;

// A technician's record of a visit, printed on a character printer for the client to sign.
struct TFichaDeVisita {
    QString Empresa;    // the client
    QString Requisicao; // what was asked for
    TDateTime Inicio;   // when the visit began (date and time)
    TDateTime Termino;  // when it ended (the time of day)
    QString Tecnico;
    QString Solucao; // what was done
    QString Supervisor;
    std::optional<double> Valor; // the visit's charge; none or 0: not charged
};

// Who prints it, and when: the header of the sheet.
struct TFichaDeVisitaOrigem {
    QString Empresa; // the company of the program
    qint64 ConnectionID = 0;
    QString Usuario;
    TDateTime Agora;
};

// Composes the sheet on the printer and ejects the page: the company in wide type; the
// session, the user and the moment in condensed type; the title; the client; the request,
// the solution and the technician cut to the width behind their labels; the time of the
// visit; the charge when there is one; the supervisor's signature line.
void ImprimirFichaDeVisita(TTextPrinter& printer, const TFichaDeVisita& ficha,
                           const TFichaDeVisitaOrigem& origem);
