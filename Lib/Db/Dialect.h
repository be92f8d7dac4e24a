#pragma once

#include "Lib/Db/DialectCode.h"
#include "Lib/Db/FieldType.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class TConnection;
class TDataSet;
struct TFieldDef;

// Variant type codes understood by SrvCast.
enum TVarType : int {
    varSmallint = 2,
    varInteger = 3,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varBoolean = 11,
    varByte = 17,
    varString = 256,
};

// The expression and literal builders of one dialect.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;
    virtual int code() const = 0;
    virtual QString IIfExpr(const QString& condition, const QString& thenValue,
                            const QString& elseValue) const = 0;
    virtual QString BoolLiteral(bool value) const = 0;
    virtual QString SrvCast(const QString& expression, int varType, int length) const = 0;
    virtual QString NowExpr() const = 0;
    virtual QString IsNullExpr(const QString& value, const QString& replacement) const = 0;
    virtual QString RoundExpr(const QString& expression, int digits) const = 0;
    virtual QString BitAndOp() const = 0;
    virtual QString BitOrOp() const = 0;
    // The bit value as written inside BitTest.
    virtual QString BitValue(quint64 value) const = 0;
    // Wraps the quoted date text ("'2024-01-31 10:00:00.000'").
    virtual QString WrapDate(const QString& quotedText) const = 0;
    // The unquoted date text of a value (after the 997 ms rule).
    virtual QString DateText(TDateTime value) const;
    virtual QString CurrencyLiteral(Currency value) const;

    // Builders written from the ones above.
    QString BitTest(const QString& expression, bool equals, quint64 value) const;
    // Runs the date-literal check first; 0 without allowZero is today.
    QString DateLiteral(bool allowZero, TDateTime value) const;
    QString ValueLiteral(const QVariant& value, TFieldType fieldType, bool nullable) const;
};

// The builders of a dialect; 0 and 255 (and unknown codes) fail with "Condição inválida.".
const SqlDialect& DialectFor(int code);

// The dialect of the session connection (cached; recomputed when the session connection
// object changes). 0 when there is no session connection.
int Dialect();

// Builders on the session connection's dialect.
QString IIfExpr(const QString& condition, const QString& thenValue, const QString& elseValue);
QString BoolLiteral(bool value);
QString TrueCondition();
QString SrvCast(const QString& expression, int varType, int length = 0);
QString NowExpr();
QString IsNullExpr(const QString& value, const QString& replacement);
QString RoundExpr(const QString& expression, int digits);
QString BitAndOp();
QString BitOrOp();
QString BitTest(const QString& expression, bool equals, quint64 value);
QString DateLiteral(bool allowZero, TDateTime value);
// The check every date literal runs first: the session module installs its server clock
// check while it lives; an empty one checks nothing.
void SetDateLiteralCheck(std::function<void()> check);

// Literal builders.
QString QuoteText(const QString& text);
QString FloatText(double value);
QString CurrencyText(Currency value);
QString DateOrNull(TDateTime value, bool nullWhenZero);
QString IntOrNull(qint64 value, bool nullWhenZero);
QString CurrencyOrNull(Currency value, bool nullWhenZero);
QString FloatOrNull(double value, bool nullWhenZero);
QString TextOrNull(const QString& value, bool nullWhenEmpty);
inline QString DateOrNullAlways(TDateTime v) {
    return DateOrNull(v, true);
}
inline QString IntOrNullAlways(qint64 v) {
    return IntOrNull(v, true);
}
inline QString CurrencyOrNullAlways(Currency v) {
    return CurrencyOrNull(v, true);
}
inline QString FloatOrNullAlways(double v) {
    return FloatOrNull(v, true);
}
inline QString TextOrNullAlways(const QString& v) {
    return TextOrNull(v, true);
}
QString ValueLiteral(const QVariant& value, TFieldType fieldType, bool nullable);
TDateTime DateWithTime(TDateTime date, TDateTime time);
QChar LikeWildcard(QChar c);

// The scratch table that mirrors a dataset. With fromFieldDefs the fields are field
// definitions, else data fields (a BCD data field of size 4 is a currency field).
// indexFields names the primary key ("A;B"), empty for none.
QString ScratchTableStatement(const QString& name, const std::vector<TFieldDef>& fields,
                              const QString& indexFields, bool fromFieldDefs);
// A new scratch table name ("temp_" + 9 random characters) for which exists is false.
QString ScratchTableName(const std::function<bool(const QString&)>& exists);
