#pragma once

#include "Lib/Db/FieldType.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class TDataSet;
class TTable;

// A column of a spreadsheet: its title, the type its values are written as, and how the
// value of a record is read.
struct TSpreadsheetColumn {
    QString title;
    TFieldType type = TFieldType::String;
    std::function<QVariant(int record)> value;
    int width = 0; // in characters; 0: from the title and the type
};

// The columns of a dataset's fields under their names; of a table's visible fields under
// their labels, read as the table shows them (look-up and calculated fields too).
std::vector<TSpreadsheetColumn> SpreadsheetColumns(const TDataSet& data);
std::vector<TSpreadsheetColumn> SpreadsheetColumns(const TTable& table);

// Writes a spreadsheet file (.xlsx) of one sheet: the titles on the first row, under an
// auto-filter, and one row per record, numbers as numbers ("0" for integers, "#,##0.00"
// for the others), dates as dates, booleans as booleans and texts as texts. Only the values
// go into the file: nothing of the connection they were read through. Raises when the file
// cannot be written.
void WriteSpreadsheet(const QString& path, const QString& sheetName,
                      const std::vector<TSpreadsheetColumn>& columns, int records);

// The export of a query to the spreadsheet program: a new file named after it in the
// temporary folder, opened for the user (without a display, its path is logged). Returns
// the file's path.
QString ExportToSpreadsheet(const TDataSet& query, const QString& name);
QString ExportToSpreadsheet(const TTable& table, const QString& name);
