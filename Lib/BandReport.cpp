/*
 * Lays out the records of a table as bands on pages, then paints one page at a time. prepare
 * measures the painter's device and font, walks the records once and keeps in m_pages the place of
 * each band, with the counts and totals of the footers. drawPage paints from that list, but
 * drawBand reads captions and cell texts from the table again. So prepare comes first, and the
 * table, Colunas and CampoDoGrupo must stay unchanged until the last page is drawn. Band heights
 * and page margins are multiples of m_line, which follows the font's height on the device.
 */
#include "Lib/BandReport.h"

#include "Lib/Db/Table.h"
#include "Lib/FormRules.h"
#include "platform/Formatos.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

const QColor kHeaderShade(220, 220, 220);
const QColor kGroupShade(242, 242, 242);
const QColor kNegative(200, 0, 0);

// Sizes are in points, so a denser device gives taller text in pixels and m_line grows with it.
QFont reportFont(int points, bool bold = false, bool italic = false) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

} // namespace

// The report keeps a reference, so the table must outlive it.
TBandReport::TBandReport(TTable& data) : m_data(data) {}

// The limit is strict: 150 gives white, 151 gives grey.
QColor TBandReport::AlternateColorFor(int dpi) {
    return dpi > 150 ? QColor(0xE8, 0xE8, 0xE8) : QColor(Qt::white);
}

int TBandReport::bandHeight(TBand band) const {
    switch (band) {
    case TBand::Title: {
        // Blank lines count here although drawBand skips them, so the reserved height is at least
        // what the text takes. With m_line 20 and a criteria text of two lines the title band is
        // 40 + 40 + 10 = 90 high.
        const int lines = Descricao.isEmpty() ? 0 : int(Descricao.count(QLatin1Char('\n'))) + 1;
        return m_line * 2 + lines * m_line + m_line / 2;
    }
    case TBand::ColumnHeader:
    case TBand::GroupHeader:
    case TBand::GroupFooter:
        // Multiplied before dividing: in whole numbers 6 / 5 alone would be 1 and lose the extra
        // fifth.
        return m_line * 6 / 5;
    case TBand::Summary:
        return m_line * 3 / 2;
    case TBand::Detail:
        break;
    }
    return m_line;
}

int TBandReport::prepare(QPainter& painter) {
    const QPaintDevice* device = painter.device();
    m_width = device->width();
    m_height = device->height();
    m_dpi = device->logicalDpiY();
    // The font of the detail rows must be set before measuring, since m_line comes from the
    // painter's current font.
    painter.setFont(reportFont(8));
    // A font 16 pixels high gives lines of 20. The minimum of 1 keeps y moving down the page
    // whatever the metrics say.
    m_line = std::max(1, painter.fontMetrics().height() * 5 / 4);
    m_headerTop = m_line * 3 / 2;
    m_footerTop = m_height - m_line * 3 / 2;
    // Starting again from one empty page lets prepare be repeated, for instance for another
    // device.
    m_pages.assign(1, {});
    m_details = 0;

    const size_t columns = Colunas.size();
    int y = m_headerTop;
    int shade = 0;
    bool fresh = true; // nothing but the column titles on the page yet
    // Puts a band at y, on a new page when it would cross m_footerTop. The reference returned
    // points into the page's vector, so it has to be filled in before the next call, which may
    // reallocate that vector.
    const auto place = [&](TBand band, int record, int keepWith = 0) -> TPlaced& {
        const int h = bandHeight(band);
        // keepWith is room wanted below the band without being used up. With m_line 20 and
        // m_footerTop 970, a group header at y 930 would end at 954, but 930 + 24 + 20 passes 970,
        // so it moves on together with its first record.
        if (y + h + keepWith > m_footerTop && !fresh) {
            m_pages.push_back({});
            y = m_headerTop;
            shade = 0;
            m_pages.back().push_back(
                {TBand::ColumnHeader, -1, y, bandHeight(TBand::ColumnHeader), 0, 0, {}});
            y += bandHeight(TBand::ColumnHeader);
        }
        m_pages.back().push_back({band, record, y, h, 0, 0, {}});
        // Still true after the title, so the first column titles stay on its page even when they
        // don't fit. Every other band clears it. After a page break the band is placed without
        // another test, so a band taller than a page still ends up somewhere.
        fresh = band == TBand::Title;
        y += h;
        return m_pages.back().back();
    };
    place(TBand::Title, -1);
    place(TBand::ColumnHeader, -1);

    const TDataField* group = CampoDoGrupo.isEmpty() ? nullptr : m_data.findDataField(CampoDoGrupo);
    std::vector<double> groupTotals(columns, 0), totals(columns, 0);
    int groupCount = 0;
    QVariant groupValue;
    // Copies the running count and totals into the footer, so it must run before they are reset
    // for the next group.
    const auto closeGroup = [&] {
        TPlaced& footer = place(TBand::GroupFooter, -1);
        footer.count = groupCount;
        footer.totals = groupTotals;
        ++m_details;
    };
    const int records = m_data.recordCount();
    for (int r = 0; r < records; ++r) {
        if (group) {
            const QVariant v = m_data.valueAt(r, *group);
            // Only neighbouring records are compared: a value that comes back later opens a second
            // group, so the table should be sorted by the group field. The test for r == 0 opens
            // the first group even if its value equals the empty groupValue.
            if (r == 0 || v != groupValue) {
                if (r > 0) closeGroup();
                place(TBand::GroupHeader, r, m_line);
                ++m_details;
                groupValue = v;
                groupCount = 0;
                std::fill(groupTotals.begin(), groupTotals.end(), 0);
            }
        }
        TPlaced& detail = place(TBand::Detail, r);
        // Read after place, which sets shade back to 0 on a page break, so the first record of a
        // page is white. A new group on the same page does not restart the alternation.
        detail.shade = shade++ % 2;
        ++m_details;
        ++groupCount;
        for (size_t c = 0; c < columns; ++c) {
            if (!Colunas[c].total) continue;
            // cellText writes x only for a numeric value, so a null or a text adds 0 to the
            // totals.
            double x = 0;
            cellText(Colunas[c], r, &x);
            groupTotals[c] += x;
            totals[c] += x;
        }
    }
    // The loop closes a group only when the next one begins, so the last is closed here. An empty
    // table has none to close and gets just the title, column titles and summary.
    if (group && records > 0) closeGroup();
    TPlaced& summary = place(TBand::Summary, -1);
    summary.count = records;
    summary.totals = totals;
    return PageCount();
}

namespace {
// What f reads with the record as the table's current one, without telling the windows that
// show the table.
template <class F> auto atRecord(const TTable& table, int record, const F& f) {
    // Moving the current record needs a table that is not const. The value is taken before the old
    // position is put back, so callers find the table where it was.
    auto& data = static_cast<TDataSet&>(const_cast<TTable&>(table));
    const int current = data.recNo();
    data.setRecNo(record);
    auto value = f(table);
    data.setRecNo(current);
    return value;
}
} // namespace

// Text of one cell, used by drawBand for display and by prepare for its number. A computed value
// comes before the field's own, but a field named as well still decides whether the value is
// numeric or a date. number is left untouched for a null or non-numeric value, so callers set it
// to 0 first.
QString TBandReport::cellText(const TReportColumn& column, int record, double* number) const {
    QVariant v;
    const TDataField* field = column.field.isEmpty() ? nullptr : m_data.findDataField(column.field);
    if (column.value) {
        v = atRecord(m_data, record, column.value);
    } else if (field) {
        v = m_data.valueAt(record, *field);
    }
    if (v.isNull()) return QString();
    const bool numeric = field ? field->isNumeric() : IsNumericVariant(v);
    const bool date =
        field ? field->isDateTime()
              : v.typeId() == QMetaType::QDateTime || v.typeId() == qMetaTypeId<TDateTime>();
    if (numeric) {
        // BCD values go through Currency before becoming a double; other numbers convert directly.
        const double x =
            field && field->isBCD() ? Currency::fromVariant(v).toDouble() : v.toDouble();
        if (number) *number = x;
        if (!column.format.isEmpty()) return FormatFloat(column.format, x);
        if (field) return field->textOf(v, true);
        // Without a field or a format, a double such as 2.5 is shown with two decimals, and other
        // numeric types are shown as whole numbers.
        return v.typeId() == QMetaType::Double ? FormatFloat(QStringLiteral(",0.00"), x)
                                               : QString::number(Int64Of(v));
    }
    if (date && !column.format.isEmpty()) return FormatDateTime(column.format, DateTimeOf(v));
    return field ? field->textOf(v, true) : StringOf(v);
}

// Shares m_width among the columns by weight. Negative widths count as 0, and if no weight is left
// all boxes are 0 wide. The left edge is rounded from the exact running sum, so errors don't pile
// up: three equal columns over 100 pixels start at 0, 33 and 67.
QList<QRect> TBandReport::cells(int y, int height) const {
    double weights = 0;
    for (const TReportColumn& c : Colunas)
        weights += std::max(0.0, c.width);
    QList<QRect> list;
    double x = 0;
    for (const TReportColumn& c : Colunas) {
        const double w = weights > 0 ? m_width * std::max(0.0, c.width) / weights : 0;
        list << QRect(int(std::round(x)), y, int(std::round(w)), height);
        x += w;
    }
    return list;
}

void TBandReport::drawBand(QPainter& p, const TPlaced& b) {
    const int pad = std::max(1, m_line / 4);
    const QList<QRect> boxes = cells(b.y, b.height);
    // The field's alignment wins. A column without a field goes right only when it is totalled,
    // which lines its cells up with the sums below.
    const auto alignmentOf = [&](size_t c) {
        const TDataField* f =
            Colunas[c].field.isEmpty() ? nullptr : m_data.findDataField(Colunas[c].field);
        if (f)
            return f->alignment() == TAlignment::RightJustify ? Qt::AlignRight
                   : f->alignment() == TAlignment::Center     ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
        return Colunas[c].total ? Qt::AlignRight : Qt::AlignLeft;
    };
    // Elides with the painter's current font, so each band sets its font before writing.
    const auto write = [&](const QRect& box, const QString& text, Qt::Alignment alignment) {
        const QRect inner = box.adjusted(pad, 0, -pad, 0);
        p.drawText(inner, int(alignment | Qt::AlignVCenter),
                   p.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    };
    const auto totalsRow = [&](const QString& caption) {
        for (size_t c = 0; c < Colunas.size() && c < size_t(boxes.size()); ++c) {
            if (!Colunas[c].total) continue;
            // totals has one entry for each column Colunas had in prepare; at throws if columns
            // were added since.
            const double x = b.totals.at(c);
            p.setPen(x < 0 ? kNegative : QColor(Qt::black));
            write(boxes[int(c)],
                  FormatFloat(
                      Colunas[c].format.isEmpty() ? QStringLiteral(",0.00") : Colunas[c].format, x),
                  Qt::AlignRight);
        }
        // The last sum may have left the pen red, and the caption must be black.
        p.setPen(Qt::black);
        write(QRect(0, b.y, m_width / 2, b.height), caption, Qt::AlignLeft);
    };
    switch (b.band) {
    case TBand::Title: {
        p.setFont(reportFont(14, true));
        p.setPen(Qt::black);
        p.drawText(QRect(0, b.y, m_width, m_line * 2), Qt::AlignLeft | Qt::AlignVCenter, Titulo);
        p.setFont(reportFont(8, false, true));
        int y = b.y + m_line * 2;
        for (const QString& line : Descricao.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            p.drawText(QRect(0, y, m_width, m_line), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += m_line;
        }
        break;
    }
    case TBand::ColumnHeader:
        p.fillRect(QRect(0, b.y, m_width, b.height), kHeaderShade);
        p.setFont(reportFont(8, true));
        p.setPen(Qt::black);
        for (size_t c = 0; c < Colunas.size(); ++c)
            write(boxes[int(c)], Colunas[c].caption, alignmentOf(c));
        break;
    case TBand::GroupHeader: {
        p.fillRect(QRect(0, b.y, m_width, b.height), kGroupShade);
        p.setFont(reportFont(8, true));
        p.setPen(Qt::black);
        // Looked up again because prepare keeps only the record number in the band; that record is
        // the first of the group and supplies the caption.
        const TDataField* group = m_data.findDataField(CampoDoGrupo);
        QString caption;
        if (TituloDoGrupo) {
            caption = atRecord(m_data, b.record, TituloDoGrupo);
        } else if (group) {
            caption = group->displayLabel() + QStringLiteral(": ") +
                      group->textOf(m_data.valueAt(b.record, *group), true);
        }
        write(QRect(0, b.y, m_width, b.height), caption, Qt::AlignLeft);
        break;
    }
    case TBand::Detail: {
        if (AlternateColor && b.shade == 1) {
            const QColor grey = AlternateColorFor(m_dpi);
            if (grey != Qt::white) p.fillRect(QRect(0, b.y, m_width, b.height), grey);
        }
        p.setFont(reportFont(8));
        for (size_t c = 0; c < Colunas.size(); ++c) {
            // Stays 0 for texts and nulls, so only negative numbers turn red.
            double x = 0;
            const QString text = cellText(Colunas[c], b.record, &x);
            p.setPen(x < 0 ? kNegative : QColor(Qt::black));
            write(boxes[int(c)], text, alignmentOf(c));
        }
        p.setPen(Qt::black);
        break;
    }
    case TBand::GroupFooter:
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(0, b.y, m_width, b.y);
        p.setFont(reportFont(8, true));
        totalsRow(PluralText(Contagem, b.count));
        break;
    case TBand::Summary:
        // The line thickens with the device: m_line 20 gives 2 pixels, and anything below 20 gives
        // 1.
        p.setPen(QPen(Qt::black, std::max(1, m_line / 10)));
        p.drawLine(0, b.y + 1, m_width, b.y + 1);
        p.setFont(reportFont(8, true));
        totalsRow(QStringLiteral("Total: ") + PluralText(Contagem, b.count));
        break;
    }
}

// Pages count from 1, and a number outside the range draws nothing, as does any number before
// prepare. The bands hold their own positions, so pages can be drawn in any order or more than
// once, on a device of the size prepare measured.
void TBandReport::drawPage(QPainter& p, int page) {
    if (page < 1 || page > PageCount()) return;
    // Page header: the two texts over a rule.
    p.setFont(reportFont(7));
    p.setPen(QColor(80, 80, 80));
    // The text takes one line, the rule lies at a line and a quarter, and the bands begin at
    // m_headerTop, a line and a half down.
    const QRect header(0, 0, m_width, m_line);
    p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, CabecalhoEsquerda);
    p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, CabecalhoDireita);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, m_line + m_line / 4, m_width, m_line + m_line / 4);
    for (const TPlaced& b : m_pages[size_t(page - 1)])
        drawBand(p, b);
    // Page footer: a rule, the title and the page text.
    const bool last = page == PageCount();
    const QString text = TextoDaPagina
                             ? TextoDaPagina(page, last)
                             : QStringLiteral("Página ") + FormatFloat(QStringLiteral(",0"), page) +
                                   (last ? QStringLiteral(".") : QStringLiteral(">"));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, m_footerTop + m_line / 4, m_width, m_footerTop + m_line / 4);
    p.setFont(reportFont(7));
    // m_footerTop is a line and a half above the bottom, so this box ends at the page's edge.
    const QRect footer(0, m_footerTop + m_line / 2, m_width, m_line);
    p.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, Titulo);
    p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, text);
}
