/*
 * Takes a paginated document through its two steps, prepare and then drawPage, on a printer or a
 * PDF. PrintPages does the drawing, SaveAsPdf runs it on a file, and PageCountFor stops after the
 * first step.
 */
#include "Lib/Paginas.h"

#include "platform/Errors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

QPageLayout DefaultPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

int PrintPages(TPaginated& document, QPagedPaintDevice& device, int first, int last,
               const TPageStep& step) {
    QPainter painter;
    if (!painter.begin(&device))
        throw EError(QStringLiteral("Desculpe, não foi possível iniciar a impressão de ") +
                     document.title() + QLatin1Char('.'));
    const int pages = document.prepare(painter);
    first = std::max(first, 1);
    // With 10 pages, first 3 and last 0 draw 3 to 10, and last 99 is cut to 10. A first page
    // beyond the last draws nothing and returns 0.
    last = last <= 0 ? pages : std::min(last, pages);
    int drawn = 0;
    for (int page = first; page <= last; ++page) {
        if (step && !step(page, page - first + 1, last - first + 1)) break;
        // The device starts on a blank page, so a new one is needed only between pages. Asking the
        // step first avoids a blank page when it stops the job.
        if (drawn > 0) device.newPage();
        document.drawPage(painter, page);
        ++drawn;
    }
    painter.end();
    return drawn;
}

int PageCountFor(TPaginated& document, const QPageLayout& layout, int resolution) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(resolution);
    writer.setPageLayout(layout);
    QPainter painter(&writer);
    return document.prepare(painter);
}

void SaveAsPdf(TPaginated& document, const QString& path, const QPageLayout& layout) {
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setPageLayout(layout);
        writer.setTitle(document.title());
        writer.setCreator(QCoreApplication::applicationName());
        PrintPages(document, writer);
    }
    // A file that was never created also has size 0.
    if (QFile(path).size() == 0)
        throw EError(QStringLiteral("Desculpe, não foi possível gravar o arquivo ") + path +
                     QLatin1Char('.'));
}
