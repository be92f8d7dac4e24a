/*
 * Lays out a visit sheet from top to bottom as calls on a caller-supplied text printer, ending
 * with the page ejected. Type modes are switched on just before the text that needs them and off
 * right after, and the column count is asked for again at each use instead of being kept. Long
 * texts are wrapped behind their labels, while the client's name and the session header are cut to
 * one line.
 */
#include "printing/FichaDeVisita.h"

#include "platform/Formatos.h"
#include "printing/TextPrinter.h"

#include <QStringList>

namespace {

constexpr int kLabel = 13; // "Requisição.: "
constexpr int kSignature = 30;

// The text behind a label: cut into pieces of at most the room left (also at its own line
// breaks), the first behind the label, the others behind as many spaces.
void labelled(TTextPrinter& p, const QString& label, const QString& text) {
    // At least 1, because the loop below advances by this amount and would never end with 0. With
    // 40 columns it is 27, so a 60-character line gives pieces of 27, 27 and 6.
    const int room = qMax(1, p.ColumnsScaled() - kLabel);
    QStringList pieces;
    for (const QString& line : QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'))) {
        if (line.isEmpty()) continue;
        for (qsizetype i = 0; i < line.size(); i += room)
            pieces << line.mid(i, room);
    }
    // Blank lines were dropped above; an empty text still prints its label.
    if (pieces.isEmpty()) pieces << QString();
    for (int i = 0; i < pieces.size(); ++i)
        p.NewLine((i == 0 ? label : QString(kLabel - 1, QLatin1Char(' '))) + QLatin1Char(' ') +
                  pieces[i]);
}

// Text wider than the width comes back whole, not cut.
QString rightAligned(const QString& text, int width) {
    return QString(qMax<qsizetype>(width - text.size(), 0), QLatin1Char(' ')) + text;
}

} // namespace

void ImprimirFichaDeVisita(TTextPrinter& p, const TFichaDeVisita& f,
                           const TFichaDeVisitaOrigem& o) {
    p.Expand(esWidth);
    p.NewLine(o.Empresa.toUpper(), true);
    p.Expand(esNone);

    p.Compress2(true);
    const QString now = FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn"), o.Agora);
    // Together with right(7) below this gives exactly seven digits: 42 becomes 0000042, and
    // 123456789 keeps 3456789.
    const QString connection = QString::number(o.ConnectionID).rightJustified(7, QLatin1Char('0'));
    // Keeps back the 16 characters of the moment and one space, so a long user name is cut rather
    // than the time.
    const int room = qMax(0, p.ColumnsScaled() - int(now.size()) - 1);
    p.NewLine(FilledText(QStringLiteral("CN: ") + connection.right(7) + QLatin1Char(' ') +
                             o.Usuario + QLatin1Char(' '),
                         room, QLatin1Char('*'))
                  .left(room) +
              QLatin1Char(' ') + now);
    p.Compress2(false);

    p.SingleSep();
    p.Expand(esWidth);
    p.NewLine(CentredText(QStringLiteral("FICHA DE VISITA"), p.ColumnsScaled()));
    p.Expand(esNone);
    p.SingleSep();

    p.NewLine((QStringLiteral("Cliente....: ") + f.Empresa).left(p.ColumnsScaled()));
    labelled(p, QStringLiteral("Requisição.:"), f.Requisicao);
    labelled(p, QStringLiteral("Solução....:"), f.Solucao);
    labelled(p, QStringLiteral("Técnico....:"), f.Tecnico);
    p.NewLine(QStringLiteral("Atendimento: ") +
              FormatDateTime(QStringLiteral("dd/MM/yyyy"), f.Inicio) + QStringLiteral(" de: ") +
              FormatDateTime(QStringLiteral("hh:nn"), f.Inicio) + QStringLiteral(" às: ") +
              FormatDateTime(QStringLiteral("hh:nn"), f.Termino));
    // A negative charge is left out too.
    if (f.Valor && *f.Valor > 0)
        p.NewLine(QStringLiteral("Valor......: ") +
                  rightAligned(
                      QStringLiteral("R$ ") + FormatFloat(QStringLiteral(",0.00"), *f.Valor), 12));

    for (int i = 0; i < 3; ++i)
        p.NewLine();
    p.NewLine(rightAligned(QString(kSignature, QLatin1Char('_')), p.ColumnsScaled()));
    // Centred in a field as wide as the signature line, then pushed right like it, so the name
    // falls beneath it.
    p.NewLine(rightAligned(CentredText(f.Supervisor, kSignature), p.ColumnsScaled()));
    p.DoubleSep();
    p.Eject2(QStringLiteral("Ficha de visita"));
}
