#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

// Files the program writes, read back with the system's own tools: PDF files through
// poppler-utils (pdftotext, pdftoppm), spreadsheets through unzip.

// The text of each page of a PDF file, as pdftotext lays it out.
QStringList PdfPages(const QString& path);

// A word of a PDF page and where it stands (in points from the top left corner).
struct TPdfWord {
    int page = 0;
    QString text;
    QRectF box;
};
QList<TPdfWord> PdfWords(const QString& path);

// A page of a PDF file rendered at a resolution (1 = the first).
QImage PdfPageImage(const QString& path, int page, int dpi);
// How many pixels of the region of the image (in points, as PdfWords gives it, at the
// image's dpi) are of the colour: clearly red, for instance.
int PixelsWhere(const QImage& image, const QRectF& points, int dpi,
                const std::function<bool(const QColor&)>& test);

// A member of a zip archive (a .xlsx file), or empty when there is none.
QByteArray ZipMember(const QString& archive, const QString& member);
QStringList ZipMembers(const QString& archive);
