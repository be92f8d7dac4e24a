/*
 * Prints a sample page of the styles a printer configuration offers and registers that routine as
 * the program's test page. One TTextPrinter carries the whole page: the title, the block of styles
 * in normal print, the same block in condensed print, and the eject that ends it. Styles are
 * switches that stay on until turned off, and the width of a line is asked of the printer after
 * its style is set, so a style change has to come before the line it applies to.
 */
#include "printing/PaginaDeTeste.h"

#include "Lib/ConfigImpressora.h"
#include "printing/TextPrinter.h"

namespace {

// An odd space goes to the right: 7 characters in a width of 10 get 1 space before and 2 after. A
// text wider than the line gets none and is returned whole.
QString centrado(const QString& text, int width) {
    const qsizetype room = qMax<qsizetype>(width - text.size(), 0);
    return QString(room / 2, QLatin1Char(' ')) + text + QString(room - room / 2, QLatin1Char(' '));
}

// The caption followed by digits up to the width, so that the page shows where a line ends.
QString preenchido(const QString& caption, int width) {
    QString line = caption;
    for (int digit = 1; line.size() < width; ++digit)
        line += QChar(u'0' + digit % 10);
    // The lower bound keeps a caption longer than the line from being cut.
    return line.left(qMax(width, int(caption.size())));
}

void estilos(TTextPrinter& p, const QString& base) {
    p.NewLine(preenchido(base + QLatin1Char(' '), p.ColumnsScaled()));
    p.Bold(true);
    p.NewLine(preenchido(base + QStringLiteral(" Negrito "), p.ColumnsScaled()));
    p.Bold(false);
    p.Italic(true);
    p.NewLine(preenchido(base + QStringLiteral(" Itálico "), p.ColumnsScaled()));
    p.Italic(false);
    p.Expand(esWidth);
    p.NewLine(preenchido(base + QStringLiteral(" Expandido "), p.ColumnsScaled()));
    p.Expand(esNone);
}

} // namespace

void ImprimirPaginaDeTeste(const QString& configuracao) {
    TTextPrinter p(configuracao);
    p.Expand(esDouble);
    p.NewLine(centrado(QStringLiteral("TESTE DE IMPRESSÃO"), p.ColumnsScaled()));
    p.Expand(esNone);
    p.SingleSep();
    estilos(p, QStringLiteral("Normal"));
    p.SingleSep();
    p.Compress2(true);
    estilos(p, QStringLiteral("Comprimido"));
    p.Compress2(false);
    p.DoubleSep();
    p.Eject2(QStringLiteral("Teste de impressão"));
}

void InstalarImpressaoDeTeste() {
    SetImpressaoDeTeste(&ImprimirPaginaDeTeste);
}
