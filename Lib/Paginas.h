#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;

// Something printed in pages (a listing, a designed report): laid out for the device it is
// drawn on, since the page size and the resolution decide what fits on a page.
class TPaginated {
public:
    virtual ~TPaginated() = default;
    // The name of the print job and of the saved files.
    virtual QString title() const = 0;
    // Lays the pages out for the painter's device and returns how many there are.
    virtual int prepare(QPainter& painter) = 0;
    // Draws one page (1 = the first) with the painter of the device it was prepared for.
    virtual void drawPage(QPainter& painter, int page) = 0;
};

// A4 portrait with margins of 15 mm: the page of the listings and reports unless the
// printer says otherwise.
QPageLayout DefaultPageLayout();

// Tells each page before it is drawn: its number, its place in the range and the range's
// size; false stops the job.
using TPageStep = std::function<bool(int page, int position, int count)>;

// Draws the pages first..last (0: to the end) of the document on the device, one page of
// the device each; a step may stop it. Returns the pages drawn.
int PrintPages(TPaginated& document, QPagedPaintDevice& device, int first = 1, int last = 0,
               const TPageStep& step = {});

// How many pages the document takes on a page of that layout and resolution (laid out on
// a PDF in memory: nothing is printed).
int PageCountFor(TPaginated& document, const QPageLayout& layout, int resolution);

// Writes the whole document as a PDF file (300 dots per inch); raises when the file cannot
// be written.
void SaveAsPdf(TPaginated& document, const QString& path,
               const QPageLayout& layout = DefaultPageLayout());
