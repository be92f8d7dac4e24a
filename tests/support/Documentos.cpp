/*
 * Runs the system's command-line tools on a finished file and turns their output into text, words,
 * images or bytes a test can compare. Every reader goes through run, which reports a tool's
 * failure to the running test and returns nothing, so callers get an empty result instead of an
 * exception. PixelsWhere starts no tool: it counts in an image already rendered, taking regions in
 * the points that PdfWords returns.
 */
#include "tests/support/Documentos.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // A tool that is not installed also ends here, because waitForFinished returns false for a
    // process that never started.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

QStringList PdfPages(const QString& path) {
    QStringList pages = QString::fromUtf8(run(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                               QStringLiteral("UTF-8"), path, QStringLiteral("-")}))
                            .split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so "a\fb\f" splits into three parts and the last
    // is no page. Only one part is dropped, which keeps a blank final page in the count.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QList<TPdfWord> PdfWords(const QString& path) {
    QList<TPdfWord> words;
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), path, QStringLiteral("-")}));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("page")) ++page;
        if (xml.name() != QLatin1String("word")) continue;
        const auto a = xml.attributes();
        TPdfWord w;
        w.page = page;
        // The box is read before the text, as readElementText moves the reader on to the closing
        // tag.
        const double x0 = a.value(QLatin1String("xMin")).toDouble();
        const double y0 = a.value(QLatin1String("yMin")).toDouble();
        const double x1 = a.value(QLatin1String("xMax")).toDouble();
        const double y1 = a.value(QLatin1String("yMax")).toDouble();
        w.box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
        w.text = xml.readElementText();
        words << w;
    }
    return words;
}

QImage PdfPageImage(const QString& path, int page, int dpi) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("pagina"));
    // With -singlefile the output name is the base plus .png, without a page number. The image is
    // loaded before dir goes out of scope and deletes it.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), path, base});
    return QImage(base + QStringLiteral(".png"));
}

int PixelsWhere(const QImage& image, const QRectF& points, int dpi,
                const std::function<bool(const QColor&)>& test) {
    // A point is 1/72 inch: at 144 dpi the scale is 2, and a region from 10.2 to 20.3 covers
    // pixels 20 to 40, partly covered ones included.
    const double scale = dpi / 72.0;
    const QRect r = QRectF(points.topLeft() * scale, points.bottomRight() * scale).toAlignedRect();
    int n = 0;
    // The region is clamped to the image, and the bounds are inclusive because QRect's bottom and
    // right are its last pixels.
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
            if (test(image.pixelColor(x, y))) ++n;
    return n;
}

QByteArray ZipMember(const QString& archive, const QString& member) {
    QString literal = member; // unzip reads wildcards in member names
    literal.replace(QLatin1Char('['), QStringLiteral("\\["))
        .replace(QLatin1Char(']'), QStringLiteral("\\]"));
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, literal});
}

QStringList ZipMembers(const QString& archive) {
    const QString list =
        QString::fromUtf8(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}));
    return list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
