#pragma once

#include "Lib/Paginas.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <vector>

class QPainter;
class TDataField;
class TTable;

// A drawing surface of characters: the page is a grid of lines and columns of the letter
// "X" of a fixed-pitch font ("Courier New", 10 points), and texts and rules are placed on
// it by line and column.
class TListagem {
public:
    explicit TListagem(QPainter& canvas);

    QPainter& Canvas;
    int pxLin = 1; // height of "X" on the canvas
    int pxCol = 1; // width of "X" on the canvas
    int TamanhoDaFonte = 10;

    // The base size becomes the font size × zoom (truncated).
    void Escala(double zoom);
    // The grid of the canvas's page.
    int NumLin() const;
    int NumCol() const;
    int Lin() const { return m_pen.y() / pxLin; }
    int Col() const { return m_pen.x() / pxCol; }

    void Posicione(int line, int column);
    void PosLis(int line, int column, const QString& text);
    // The text white on the button face, bold; then plain black on white again.
    void PosRet(int line, int column, const QString& text);
    // A rule from the column to the column length, halfway down the line.
    void PosLin(int line, int column, int length);
    void Quadro(int top, int left, int right, int bottom);

    void FonteEstilo(bool bold, bool italic = false);
    void FonteCor(const QColor& colour);
    void PincelCor(const QColor& colour);
    // The font size becomes the base size × times (truncated).
    void FonteTamanho(double times);

private:
    void measure();
    QPoint m_pen;
    QColor m_brush = Qt::white;
    int m_baseSize = 10;
};

// A listed column: a field, and the look-up field that shows the name of its key.
struct TListField {
    TDataField* FField = nullptr;
    TDataField* FFieldLookup = nullptr;

    int width() const;
    QString title() const;
    // The display text of a record's value, aligned to the column.
    QString text(const TTable& table, int record) const;
};

// The characters a field takes in a listing: its display width, else one for its type.
int ListDisplayWidth(const TDataField& field);
// A text placed in a width by the field's alignment: padded, or cut keeping its leftmost
// characters (its rightmost when right-justified).
QString AlignedText(const QString& text, int width, const TDataField& field);

// The listing of a dataset's visible columns on pages of characters: a title block on the
// first page, the column titles, the records, and "Página n de m" on every page.
class TListTabela : public TPaginated {
public:
    TListTabela(TTable& dataSet, QString titulo);

    // The title with " por " and the labels of the index order, when there is one.
    QString title() const override;
    int prepare(QPainter& painter) override;
    void drawPage(QPainter& painter, int page) override;

    // The grid the layout counts on (set by prepare, or by a test).
    void setGrid(int lines, int columns);
    int NumLin() const { return m_lines; }
    int NumCol() const { return m_columns; }
    const std::vector<TListField>& FListFields() const { return m_fields; }
    // The columns of each line of a record: indexes into FListFields.
    const std::vector<std::vector<int>>& RecordLines() const { return m_recordLines; }
    // Records on page p; the page count.
    int RowsPerPage(int page) const;
    int PageCount() const;
    int FPaginaAtual = 0;

private:
    void layOut();
    QString lineText(const std::vector<int>& columns, int record, bool titles) const;

    TTable& m_dataSet;
    QString m_titulo;
    std::vector<TListField> m_fields;
    std::vector<std::vector<int>> m_recordLines;
    int m_lines = 0;
    int m_columns = 0;
};
