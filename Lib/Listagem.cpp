/*
 * Draws a table as pages of fixed-pitch characters. TListagem turns line and column numbers into
 * pixels, while TListTabela decides which columns share a line, how many records fit a page and
 * where each part goes. The grid has to be known first: prepare measures it on the painter,
 * setGrid stores it and lays the columns out, and PageCount and drawPage then work from that
 * layout. ListDisplayWidth sets the width of titles and values alike, which keeps them aligned.
 */
#include "Lib/Listagem.h"

#include "Lib/Db/Table.h"
#include "platform/Clock.h"
#include "platform/Formatos.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

const QColor kButtonFace(212, 208, 200);
const QColor kSilver(192, 192, 192);

QString applicationTitle() {
    const QString title = UserInterface::ApplicationTitle();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

} // namespace

// ---- TListagem ---------------------------------------------------------------------------------

TListagem::TListagem(QPainter& canvas) : Canvas(canvas) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(10);
    Canvas.setFont(font);
    Canvas.setPen(Qt::black);
    m_brush = Qt::white;
    Escala(1);
}

void TListagem::Escala(double zoom) {
    TamanhoDaFonte = 10;
    m_baseSize = std::max(1, int(TamanhoDaFonte * zoom));
    QFont font = Canvas.font();
    font.setPointSize(m_baseSize);
    Canvas.setFont(font);
    measure();
}

void TListagem::measure() {
    const QFontMetrics metrics = Canvas.fontMetrics();
    // Both cell sizes are divisors in NumLin, NumCol, Lin and Col, hence the floor of 1.
    pxLin = std::max(1, metrics.height());
    pxCol = std::max(1, metrics.horizontalAdvance(QLatin1Char('X')));
}

int TListagem::NumLin() const {
    const QPaintDevice* d = Canvas.device();
    return d ? d->height() / pxLin : 0;
}

int TListagem::NumCol() const {
    const QPaintDevice* d = Canvas.device();
    return d ? d->width() / pxCol : 0;
}

void TListagem::Posicione(int line, int column) {
    m_pen = QPoint(column * pxCol, line * pxLin);
}

// The position comes from the base grid but the box from the current font, so text enlarged by
// FonteTamanho starts on its line and spreads over the lines below. A white brush paints no
// background and leaves what is already there.
void TListagem::PosLis(int line, int column, const QString& text) {
    Posicione(line, column);
    const QFontMetrics metrics = Canvas.fontMetrics();
    const QRect box(m_pen, QSize(metrics.horizontalAdvance(text) + pxCol, metrics.height()));
    if (m_brush != Qt::white) Canvas.fillRect(box, m_brush);
    Canvas.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

// Ends with fixed settings, not the caller's: an italic style, text colour or brush set before the
// call is lost.
void TListagem::PosRet(int line, int column, const QString& text) {
    FonteEstilo(true);
    FonteCor(Qt::white);
    PincelCor(kButtonFace);
    PosLis(line, column, text);
    FonteEstilo(false);
    FonteCor(Qt::black);
    PincelCor(Qt::white);
}

// The rule is a fifth of a line thick, 3 pixels for a line of 17. The pen is put back because it
// also holds the text colour.
void TListagem::PosLin(int line, int column, int length) {
    const QPen old = Canvas.pen();
    Canvas.setPen(QPen(kButtonFace, std::max(1, pxLin / 5)));
    const int y = line * pxLin + pxLin / 2;
    Canvas.drawLine(column * pxCol, y, length * pxCol, y);
    Canvas.setPen(old);
}

void TListagem::Quadro(int top, int left, int right, int bottom) {
    Canvas.fillRect(
        QRect(QPoint(left * pxCol, top * pxLin), QPoint(right * pxCol - 1, bottom * pxLin - 1)),
        m_brush);
}

void TListagem::FonteEstilo(bool bold, bool italic) {
    QFont font = Canvas.font();
    font.setBold(bold);
    font.setItalic(italic);
    Canvas.setFont(font);
}

void TListagem::FonteCor(const QColor& colour) {
    Canvas.setPen(colour);
}

void TListagem::PincelCor(const QColor& colour) {
    m_brush = colour;
}

// Works from the base size, so calls do not compound and 1 restores normal text. The grid is not
// measured again: pxLin and pxCol keep the base font's cell.
void TListagem::FonteTamanho(double times) {
    QFont font = Canvas.font();
    font.setPointSize(std::max(1, int(m_baseSize * times)));
    Canvas.setFont(font);
}

// ---- Columns ------------------------------------------------------------------------------------

int ListDisplayWidth(const TDataField& f) {
    if (f.displayWidth > 0) return f.displayWidth;
    switch (f.dataType()) {
    case TFieldType::Smallint:
    case TFieldType::Word:
        return 6;
    case TFieldType::Integer:
    case TFieldType::AutoInc:
        return 10;
    case TFieldType::LargeInt:
        return 15;
    case TFieldType::Float:
    case TFieldType::BCD:
    case TFieldType::Currency:
        return 12;
    case TFieldType::Date:
        return 10;
    case TFieldType::Time:
        return 8;
    case TFieldType::DateTime:
        return 19;
    case TFieldType::Boolean:
        return 3;
    case TFieldType::Memo:
        return 30;
    default:
        return f.size > 0 ? std::min(f.size, 60) : 20;
    }
}

QString AlignedText(const QString& text, int width, const TDataField& field) {
    const TAlignment alignment = field.alignment();
    // Cutting comes first, so the padding below sees text that fits. In a width of 5, 1234567
    // becomes 34567 right-justified and 12345 otherwise.
    if (text.size() > width)
        return alignment == TAlignment::RightJustify ? text.right(width) : text.left(width);
    switch (alignment) {
    case TAlignment::RightJustify:
        return text.rightJustified(width);
    case TAlignment::Center: {
        // An odd spare space goes to the right: 5 characters in a width of 8 get 1 space before
        // and 2 after.
        const int left = int(width - text.size()) / 2;
        return (QString(left, QLatin1Char(' ')) + text).leftJustified(width);
    }
    default:
        return text.leftJustified(width);
    }
}

int TListField::width() const {
    // The extra 1 is the space that text() puts between the key and the looked-up value.
    return ListDisplayWidth(*FField) + (FFieldLookup ? 1 + ListDisplayWidth(*FFieldLookup) : 0);
}

QString TListField::title() const {
    return FField->displayLabel().leftJustified(width(), QLatin1Char(' '), true);
}

QString TListField::text(const TTable& table, int record) const {
    QString text = AlignedText(FField->textOf(table.valueAt(record, *FField), true),
                               ListDisplayWidth(*FField), *FField);
    if (FFieldLookup)
        text += QLatin1Char(' ') +
                AlignedText(FFieldLookup->textOf(table.valueAt(record, *FFieldLookup), true),
                            ListDisplayWidth(*FFieldLookup), *FFieldLookup);
    return text;
}

// ---- TListTabela --------------------------------------------------------------------------------

TListTabela::TListTabela(TTable& dataSet, QString titulo)
    : m_dataSet(dataSet), m_titulo(std::move(titulo)) {
    // A lookup field gets no column of its own but joins the column of its key field. If several
    // lookups name the same key, the last one is kept. The columns hold bare pointers to the
    // dataset's fields, which must outlive them.
    for (const auto& f : m_dataSet.fields()) {
        if (!f->visible ||
            (f->fieldKind() != TFieldKind::Data && f->fieldKind() != TFieldKind::Calculated))
            continue;
        TListField column{f.get(), nullptr};
        for (const auto& l : m_dataSet.fields())
            if (l->fieldKind() == TFieldKind::Lookup &&
                l->keyFields.compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                column.FFieldLookup = l.get();
        m_fields.push_back(column);
    }
}

QString TListTabela::title() const {
    const QStringList index = FieldNameList(m_dataSet.indexFieldNames());
    if (index.isEmpty()) return m_titulo;
    QStringList labels;
    for (const QString& name : index) {
        const TDataField* f = m_dataSet.findDataField(name);
        labels << (f ? f->displayLabel() : name);
    }
    return m_titulo + QStringLiteral(" por ") + labels.join(QLatin1Char(';'));
}

void TListTabela::setGrid(int lines, int columns) {
    m_lines = lines;
    m_columns = columns;
    layOut();
}

int TListTabela::prepare(QPainter& painter) {
    const TListagem listagem(painter);
    setGrid(listagem.NumLin(), listagem.NumCol());
    return PageCount();
}

// The columns fill lines of at most NumCol - 2 characters, one space apart; a column that
// would cross the limit starts the next line.
void TListTabela::layOut() {
    // With 40 grid columns the limit is 38: widths 10 and 20 share a line (10 + 1 + 20 = 31), and
    // a further 15 would make 47, so it starts the next. A column wider than the limit still gets
    // a line, which lineText cuts.
    m_recordLines.clear();
    const int limit = std::max(1, m_columns - 2);
    std::vector<int> line;
    int used = 0;
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const int w = m_fields[size_t(i)].width();
        const int needed = line.empty() ? w : used + 1 + w;
        if (!line.empty() && needed > limit) {
            m_recordLines.push_back(line);
            line.clear();
            used = w;
        } else {
            used = needed;
        }
        line.push_back(i);
    }
    if (!line.empty() || m_recordLines.empty()) m_recordLines.push_back(line);
}

// Page 1 gives 3 lines to the title block; 6 go to margins, rules, column titles and footer.
// Records of one line share one title line per page, but records of g lines repeat a title above
// each line, hence 2g. With 60 lines, one-line records fit 51 on page 1 and 54 later; two-line
// records fit 12 and 13. The loops in drawPage depend on this count.
int TListTabela::RowsPerPage(int page) const {
    const int g = std::max(1, int(m_recordLines.size()));
    const int h = page == 1 ? 3 : 0;
    const int d = g == 1 ? 1 : 2;
    return std::max(1, (m_lines - h - 6) / (d * g));
}

int TListTabela::PageCount() const {
    const int records = m_dataSet.recordCount();
    const int first = RowsPerPage(1);
    if (records <= first) return 1;
    const int others = RowsPerPage(2);
    // Rounds up: 120 records, with 51 on the first page and 54 on the others, leave 69, so 1 + 122
    // / 54 = 3 pages.
    return 1 + (records - first + others - 1) / others;
}

QString TListTabela::lineText(const std::vector<int>& columns, int record, bool titles) const {
    QStringList parts;
    for (const int c : columns)
        parts << (titles ? m_fields[size_t(c)].title()
                         : m_fields[size_t(c)].text(m_dataSet, record));
    return parts.join(QLatin1Char(' ')).left(std::max(0, m_columns - 2));
}

void TListTabela::drawPage(QPainter& painter, int page) {
    TListagem l(painter);
    const int pages = PageCount();
    int line;
    if (page == 1) {
        l.FonteEstilo(true);
        l.FonteTamanho(2);
        l.PosLis(1, 1, applicationTitle());
        l.FonteEstilo(false);
        l.FonteTamanho(1.5);
        l.PosLis(3, 1, title());
        // Back to the base size, or the records would not fit the grid lines. From here on, line
        // is the last line used, and the loop steps past it before drawing.
        l.FonteTamanho(1);
        l.PosLin(4, 1, m_columns - 2);
        line = 4;
    } else {
        l.PosLin(1, 1, m_columns - 2);
        line = 1;
    }
    // With 51 records on page 1 and 54 on page 2, page 3 starts at record 51 + 54 = 105, counted
    // from 0.
    const int first = page == 1 ? 0 : RowsPerPage(1) + RowsPerPage(2) * (page - 2);
    const int count = RowsPerPage(page);
    const bool multiLine = m_recordLines.size() > 1;
    for (int record = first; record < first + count && record < m_dataSet.recordCount(); ++record) {
        for (const std::vector<int>& columns : m_recordLines) {
            if (record == first || multiLine) {
                l.FonteEstilo(true);
                l.FonteCor(kSilver);
                l.PosLis(++line, 1, lineText(columns, record, true));
                l.FonteEstilo(false);
                l.FonteCor(Qt::black);
            }
            l.PosLis(++line, 1, lineText(columns, record, false));
        }
        if (multiLine) {
            const QPen old = painter.pen();
            painter.setPen(QPen(kSilver, 1));
            // The separator lies on the bottom edge of the record's last line, so it takes no grid
            // line of its own and RowsPerPage need not count it.
            const int y = (line + 1) * l.pxLin;
            painter.drawLine(l.pxCol, y, (m_columns - 2) * l.pxCol, y);
            painter.setPen(old);
        }
    }
    // The footer is placed from the bottom of the grid, so a last page with few records keeps it
    // in the same place.
    l.PosLin(m_lines - 3, 1, m_columns - 2);
    if (page == 1) {
        l.FonteEstilo(false, true);
        l.PosLis(m_lines - 2, 1,
                 RegionalLocale().toString(Clock::Now().toQDateTime(),
                                           QStringLiteral("ddd, dd/MMM/yyyy hh:mm")));
        l.FonteEstilo(false);
    }
    const QString counter = QStringLiteral("Página %1 de %2").arg(page).arg(pages);
    // Right-aligned with the rule: a counter of 13 characters on 80 columns starts at column 65
    // and ends at 77.
    l.PosLis(m_lines - 2, m_columns - 2 - int(counter.size()), counter);
    FPaginaAtual = page;
}
