#pragma once

#include "Lib/Paginas.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class QPainter;
class TDataField;
class TTable;

// A column of a designed report: a field of the report's data or a value computed from the
// record, its title and its share of the page's width.
struct TReportColumn {
    TReportColumn(QString caption, QString field, double width = 1, bool total = false,
                  QString format = QString())
        : caption(std::move(caption)), field(std::move(field)), width(width),
          format(std::move(format)), total(total) {}
    QString caption;
    QString field;
    // A computed value instead of a field (the record is the table's current one).
    std::function<QVariant(const TTable&)> value;
    double width = 1;
    // Numbers by FormatFloat, date-times by FormatDateTime; empty: the field's display.
    QString format;
    // Summed in the group footers and in the summary.
    bool total = false;
};

// The band layout of a designed report over a dataset: a page header with two texts on
// every page, the title and the criteria on the first page, the column titles on every
// page, a group header and footer each time the group field changes, the records (their
// rows in alternating colours, starting white on every page), the summary with the totals,
// and a page footer with the page text. Negative numbers are drawn red.
class TBandReport : public TPaginated {
public:
    explicit TBandReport(TTable& data);

    QString Titulo;
    QString Descricao; // the criteria, under the title
    QString CabecalhoEsquerda;
    QString CabecalhoDireita;
    std::vector<TReportColumn> Colunas;
    // The records are grouped by this field (empty: no groups); the header reads the
    // caption (default: the field's display text).
    QString CampoDoGrupo;
    std::function<QString(const TTable&)> TituloDoGrupo;
    bool AlternateColor = true;
    // How the group footers and the summary count the records (a text for PluralText).
    QString Contagem = QStringLiteral("%c registro*s");
    // The text of the page footer (default: "Página n" and "." on the last page, ">" on
    // the others).
    std::function<QString(int page, bool last)> TextoDaPagina;

    // The grey of the alternate rows on a device: light grey above 150 dots per inch (a
    // printer), white on a screen.
    static QColor AlternateColorFor(int dpi);

    QString title() const override { return Titulo; }
    int prepare(QPainter& painter) override;
    void drawPage(QPainter& painter, int page) override;

    int PageCount() const { return int(m_pages.size()); }
    // Record and group bands laid out (the report's row counter).
    int DetailCount() const { return m_details; }

private:
    enum class TBand { Title, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary };
    struct TPlaced {
        TBand band;
        int record = -1;
        int y = 0;
        int height = 0;
        int shade = 0;              // detail rows: 0 white, 1 alternate
        int count = 0;              // footers: records of the group or report
        std::vector<double> totals; // footers: one per column
    };
    int bandHeight(TBand band) const;
    QString cellText(const TReportColumn& column, int record, double* number) const;
    void drawBand(QPainter& painter, const TPlaced& placed);
    QList<QRect> cells(int y, int height) const;

    TTable& m_data;
    std::vector<std::vector<TPlaced>> m_pages;
    int m_details = 0;
    int m_width = 0;
    int m_height = 0;
    int m_line = 1;      // height of a line of the detail font
    int m_headerTop = 0; // where the bands of a page start
    int m_footerTop = 0; // where the page footer starts
    int m_dpi = 96;
};
