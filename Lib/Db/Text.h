#pragma once

#include <QString>
#include <QVariantList>

// Text helpers of the query layer: statements built line by line, key=value texts.

// Appends a line: text becomes line when empty, else text + LF + line.
void AddLine(QString& text, const QString& line);
// Formats with printf-style directives ("%s", "%d", "%u", "%f", "%%") and appends.
void AddLineFmt(QString& text, const char* format, const QVariantList& arguments);
// item alone when text is empty, else text + separator + item.
QString AppendSep(const QString& text, const QString& item, const QString& separator);
// The value of key in "key=value;key=value" (case-insensitive key; quoted values keep ";").
QString GetParam(const QString& text, const QString& key, const QString& defaultValue = QString());
// The text from position to the next separator outside quotes, without enclosing double
// quotes; position moves one past the separator. False when position is past the end.
bool NextToken(const QString& text, int& position, QChar separator, QString& token);
QString SelectStatement(const QString& fields, const QString& table,
                        const QString& condition = QString(), const QString& order = QString());
// The text of a statement's clause ("WHERE", "ORDER BY", ...), up to the next clause.
QString ExtractClause(const QString& statement, const QString& clause);
// The tables a statement's FROM clause names.
QString FromTables(const QString& statement);
