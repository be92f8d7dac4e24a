/*
 * Writes the records of a dataset or a table to an .xlsx file through libxlsxwriter.
 * SpreadsheetColumns describes each field as a title, a type and a function that reads one
 * record's value; WriteSpreadsheet calls these functions column by column and picks the cell kind
 * from the type. The functions refer to the dataset or table itself, which must therefore outlive
 * the columns. ExportToSpreadsheet joins both steps, choosing a file in the temporary folder and
 * opening it afterwards.
 */
#include "Lib/Planilha.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/Table.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <xlsxwriter.h>

namespace {

bool isInteger(TFieldType t) {
    return t == TFieldType::Smallint || t == TFieldType::Integer || t == TFieldType::Word ||
           t == TFieldType::LargeInt || t == TFieldType::AutoInc;
}

bool isReal(TFieldType t) {
    return t == TFieldType::Float || t == TFieldType::BCD || t == TFieldType::Currency;
}

bool isDate(TFieldType t) {
    return t == TFieldType::Date || t == TFieldType::Time || t == TFieldType::DateTime;
}

// A sheet's name: at most 31 characters, none of those the program refuses.
QString sheetNameOf(const QString& name) {
    QString n = name;
    // "Vendas 1/2" becomes "Vendas 1 2". A name made only of refused characters is left empty by
    // the trimming and falls back to "Planilha".
    n.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral(" "));
    n = n.trimmed().left(31);
    return n.isEmpty() ? QStringLiteral("Planilha") : n;
}

// A file name of letters, digits, spaces, "-" and "_".
QString fileNameOf(const QString& name) {
    QString n = name;
    // With the Unicode option \w also covers accented letters, so "Relação 1/2" becomes "Relação
    // 1_2" and keeps its accents.
    n.replace(QRegularExpression(QStringLiteral("[^\\w \\-]"),
                                 QRegularExpression::UseUnicodePropertiesOption),
              QStringLiteral("_"));
    n = n.trimmed();
    return n.isEmpty() ? QStringLiteral("Planilha") : n;
}

// Frees the workbook when WriteSpreadsheet is left by an exception, for instance while a value is
// read. The normal path closes it by hand to get the error code.
struct TWorkbookCloser {
    void operator()(lxw_workbook* w) const {
        if (w) workbook_close(w);
    }
};

[[noreturn]] void failed(const QString& path, const QString& why = QString()) {
    throw EError(QStringLiteral("Desculpe, não foi possível gravar a planilha ") + path +
                 (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why));
}

} // namespace

std::vector<TSpreadsheetColumn> SpreadsheetColumns(const TDataSet& data) {
    std::vector<TSpreadsheetColumn> columns;
    for (int i = 0; i < data.fieldCount(); ++i) {
        const TFieldDef& def = data.fieldDef(i);
        // A field of unknown type is written as text. The index is copied into the function, while
        // the dataset is held by reference.
        columns.push_back({def.name,
                           def.type == TFieldType::Unknown ? TFieldType::String : def.type,
                           [&data, i](int record) { return data.valueAt(record, i); }});
    }
    return columns;
}

std::vector<TSpreadsheetColumn> SpreadsheetColumns(const TTable& table) {
    std::vector<TSpreadsheetColumn> columns;
    for (const auto& f : table.fields()) {
        if (!f->visible) continue;
        const TDataField* field = f.get();
        TFieldType type = field->dataType();
        // A look-up field is written as text whatever its declared type. This comes before the
        // test for binaries, which therefore does not exclude look-ups.
        if (field->fieldKind() == TFieldKind::Lookup) type = TFieldType::String;
        if (type == TFieldType::Blob || type == TFieldType::Bytes || type == TFieldType::VarBytes)
            continue; // pictures and other binaries have no cell
        columns.push_back({field->displayLabel(), type,
                           [&table, field](int record) { return table.valueAt(record, *field); },
                           field->displayWidth});
    }
    return columns;
}

void WriteSpreadsheet(const QString& path, const QString& sheetName,
                      const std::vector<TSpreadsheetColumn>& columns, int records) {
    // The result is ignored, since usually there is no earlier file to remove; a file that cannot
    // be replaced shows up as an error when the workbook is closed.
    QFile::remove(path);
    std::unique_ptr<lxw_workbook, TWorkbookCloser> book(workbook_new(path.toUtf8().constData()));
    if (!book) failed(path);
    lxw_worksheet* sheet =
        workbook_add_worksheet(book.get(), sheetNameOf(sheetName).toUtf8().constData());
    if (!sheet) failed(path);
    // The formats belong to the workbook and are freed with it.
    lxw_format* title = workbook_add_format(book.get());
    format_set_bold(title);
    lxw_format* integer = workbook_add_format(book.get());
    format_set_num_format(integer, "0");
    lxw_format* real = workbook_add_format(book.get());
    format_set_num_format(real, "#,##0.00");
    lxw_format* date = workbook_add_format(book.get());
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(book.get());
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_format* time = workbook_add_format(book.get());
    format_set_num_format(time, "hh:mm:ss");

    // Going down one column at a time works because the workbook is not opened in the library's
    // constant-memory mode, which requires cells in row order.
    for (size_t c = 0; c < columns.size(); ++c) {
        const TSpreadsheetColumn& column = columns[c];
        const lxw_col_t col = lxw_col_t(c);
        worksheet_write_string(sheet, 0, col, column.title.toUtf8().constData(), title);
        // Texts and booleans keep the null format, which is the default one.
        lxw_format* format = nullptr;
        int width = column.width;
        if (isInteger(column.type)) {
            format = integer;
            width = width > 0 ? width : 10;
        } else if (isReal(column.type)) {
            format = real;
            width = width > 0 ? width : 14;
        } else if (column.type == TFieldType::Date) {
            format = date;
            // Dates and times have fixed widths that replace the column's own, as their formats
            // have a known length.
            width = 12;
        } else if (column.type == TFieldType::Time) {
            format = time;
            width = 10;
        } else if (column.type == TFieldType::DateTime) {
            format = dateTime;
            width = 20;
        }
        // The title gets four characters of room. An integer column without a width, titled
        // "Quantidade", starts at 10 and becomes max(10, 10 + 4) = 14; a text column of width 100
        // is cut to 60.
        width = std::clamp(std::max(width > 0 ? width : 20, int(column.title.size()) + 4), 6, 60);
        worksheet_set_column(sheet, col, col, width, format);
        for (int r = 0; r < records; ++r) {
            const QVariant v = column.value(r);
            // A null leaves the cell empty, which keeps it distinct from zero, false or an empty
            // text.
            if (v.isNull()) continue;
            // Row 0 holds the titles, so record 0 goes to row 1.
            const lxw_row_t row = lxw_row_t(r + 1);
            if (isInteger(column.type)) {
                // Numeric cells hold doubles, so integers beyond 2^53 may lose their last digits.
                worksheet_write_number(sheet, row, col, double(Int64Of(v)), integer);
            } else if (isReal(column.type)) {
                // Only Float is taken directly as a double; BCD and Currency values pass through
                // Currency first.
                worksheet_write_number(sheet, row, col,
                                       column.type == TFieldType::Float
                                           ? v.toDouble()
                                           : Currency::fromVariant(v).toDouble(),
                                       real);
            } else if (isDate(column.type)) {
                // The day count of the date-times is the spreadsheet's own.
                worksheet_write_number(sheet, row, col, DateTimeOf(v).value, format);
            } else if (column.type == TFieldType::Boolean) {
                worksheet_write_boolean(sheet, row, col, BooleanOf(v), nullptr);
            } else {
                worksheet_write_string(sheet, row, col, StringOf(v).toUtf8().constData(), nullptr);
            }
        }
    }
    // Without columns, size() - 1 would wrap round to a huge column number.
    if (!columns.empty()) {
        // The last row is inclusive: 5 records give rows 0 to 5, titles included. A negative count
        // is raised to 0 before it becomes unsigned.
        worksheet_autofilter(sheet, 0, 0, lxw_row_t(std::max(records, 0)),
                             lxw_col_t(columns.size() - 1));
        worksheet_freeze_panes(sheet, 1, 0);
    }
    // The property below points into this byte array, which must stay alive until the properties
    // have been set.
    const QByteArray name = sheetName.toUtf8();
    lxw_doc_properties properties = {};
    properties.title = const_cast<char*>(name.constData());
    workbook_set_properties(book.get(), &properties);
    // Closing is what writes the file, so most write errors appear only here. The release keeps
    // the smart pointer from closing the same workbook twice.
    const lxw_error error = workbook_close(book.release());
    if (error != LXW_NO_ERROR) failed(path, QString::fromUtf8(lxw_strerror(error)));
}

namespace {

QString exportTo(const QString& name, const std::vector<TSpreadsheetColumn>& columns, int records) {
    // The time down to the millisecond keeps repeated exports of the same name in separate files,
    // even while an earlier one is still open.
    const QString path =
        QDir(TempFolder())
            .filePath(fileNameOf(name) + QLatin1Char('_') +
                      Clock::Now().toQDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")) +
                      QStringLiteral(".xlsx"));
    {
        // The block ends the wait cursor before the document is opened.
        const TWaitCursor hourglass;
        WriteSpreadsheet(path, name, columns, records);
    }
    UserInterface::OpenDocument(path);
    return path;
}

} // namespace

QString ExportToSpreadsheet(const TDataSet& query, const QString& name) {
    return exportTo(name, SpreadsheetColumns(query), query.recordCount());
}

QString ExportToSpreadsheet(const TTable& table, const QString& name) {
    return exportTo(name, SpreadsheetColumns(table), table.recordCount());
}
