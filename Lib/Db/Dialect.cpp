/*
 * Builds SQL text for Access, SQL Server and an embedded SQLite database. Each engine has a
 * stateless dialect object that supplies the fragments whose syntax differs, and the base class
 * combines them into bit tests and into literals for dates and variant values. The free builders
 * find the session connection's dialect anew on each call, through session(), Dialect() and
 * DialectFor(), so those that depend on an engine raise when there is no connection. Quoting and
 * plain number text need no engine. Scratch tables are written with Access type names whatever the
 * session dialect is.
 */
#include "Lib/Db/Dialect.h"

#include "Lib/Db/DataSet.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Clock.h"

#include <QRandomGenerator>
#include <charconv>

namespace {

const QString kNull = QStringLiteral("NULL");

// The SrvCast switches end in this call and have no code for an unknown type after it, so it must
// leave by raising; a return would let a cast with no function or type name into the statement.
[[noreturn]] void unsupportedCast() {
    RaiseError(QStringLiteral("Tipo não suportado pela função SrvCast"));
}

// Applies the rule that keeps a literal within the server's datetime precision: above 997
// ms, and at minute and second 59, the milliseconds are 997.
QTime adjustedTime(const QTime& time) {
    // The hour is not tested, so 10:59:59.000 becomes 10:59:59.997 just as 23:59:59.000 becomes
    // 23:59:59.997. SQL Server's DATETIME steps end in 0, 3 or 7 ms, so .999 would round up to the
    // next second, and at the end of a day to the next date; .997 is the last step that stays.
    int ms = time.msec();
    if (ms > 997 || (time.minute() == 59 && time.second() == 59)) ms = 997;
    return QTime(time.hour(), time.minute(), time.second(), ms);
}

// Expressions in Access syntax: conversions are functions named after the target type, and
// conditions use IIf.
class AccessDialect final : public SqlDialect {
public:
    int code() const override { return dlAccess; }
    QString IIfExpr(const QString& c, const QString& a, const QString& b) const override {
        return QStringLiteral("IIf(") + c + QStringLiteral(", ") + a + QStringLiteral(", ") + b +
               QLatin1Char(')');
    }
    QString BoolLiteral(bool value) const override {
        return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    // The length is ignored. There is no case for varDate, so a date cast raises here while the
    // other two dialects accept it; date literals take the CDATE of WrapDate instead.
    QString SrvCast(const QString& expression, int varType, int) const override {
        const char* function = nullptr;
        switch (varType) {
        case varSmallint:
        case varInteger:
        case varByte:
            function = "CINT";
            break;
        case varDouble:
            function = "CDBL";
            break;
        case varCurrency:
            function = "CCUR";
            break;
        case varBoolean:
            function = "CBOOL";
            break;
        case varString:
            function = "CSTR";
            break;
        default:
            unsupportedCast();
        }
        return QLatin1String(function) + QLatin1Char('(') + expression + QLatin1Char(')');
    }
    QString NowExpr() const override { return QStringLiteral("Now()"); }
    // The value is written twice, once for the test and once for the result, so a long expression
    // doubles in the statement.
    QString IsNullExpr(const QString& v, const QString& r) const override {
        return QStringLiteral("IIf(") + v + QStringLiteral(" IS NULL, ") + r +
               QStringLiteral(", ") + v + QLatin1Char(')');
    }
    // The expression comes back unrounded and the number of digits has no effect, so results can
    // carry more decimals here than on the other engines.
    QString RoundExpr(const QString& expression, int) const override { return expression; }
    QString BitAndOp() const override { return QStringLiteral(" AND "); }
    QString BitOrOp() const override { return QStringLiteral(" OR "); }
    QString BitValue(quint64 value) const override { return QString::number(value); }
    QString WrapDate(const QString& quotedText) const override {
        return QStringLiteral("CDATE(") + quotedText + QLatin1Char(')');
    }
};

// Expressions in Transact-SQL. SqliteDialect forwards several of its methods to an object of this
// class, so a change to IIfExpr, BoolLiteral, NowExpr, RoundExpr or the bit operators here changes
// the SQLite text too.
class SqlServerDialect final : public SqlDialect {
public:
    int code() const override { return dlSqlServer; }
    QString IIfExpr(const QString& c, const QString& a, const QString& b) const override {
        return QStringLiteral("CASE WHEN ") + c + QStringLiteral(" THEN ") + a +
               QStringLiteral(" ELSE ") + b + QStringLiteral(" END ");
    }
    // BIT has no TRUE or FALSE literal, so these are values to store or compare and cannot stand
    // alone as a condition; TrueCondition() serves for that.
    QString BoolLiteral(bool value) const override {
        return value ? QStringLiteral("1") : QStringLiteral("0");
    }
    QString SrvCast(const QString& expression, int varType, int length) const override {
        QString type;
        switch (varType) {
        case varSmallint:
        case varInteger:
        case varByte:
            type = QStringLiteral("INT");
            break;
        case varDouble:
            type = QStringLiteral("REAL");
            break;
        case varCurrency:
            type = QStringLiteral("MONEY");
            break;
        case varDate:
            type = QStringLiteral("DATETIME");
            break;
        case varBoolean:
            type = QStringLiteral("BIT");
            break;
        case varString:
            // Only a positive length gives a fixed width: 10 gives CHAR(10), which pads shorter
            // values with blanks.
            type = length <= 0
                       ? QStringLiteral("VARCHAR")
                       : QStringLiteral("CHAR(") + QString::number(length) + QLatin1Char(')');
            break;
        default:
            unsupportedCast();
        }
        // Style 121 is the form yyyy-mm-dd hh:mi:ss.mmm, the same order DateText writes, so
        // conversions between dates and texts do not depend on the server's language. It is added
        // for every target type.
        return QStringLiteral("CONVERT(") + type + QLatin1Char(',') + expression +
               QStringLiteral(", 121)");
    }
    QString NowExpr() const override { return QStringLiteral("GETDATE()"); }
    // ISNULL gives its result the type of the first argument, so a replacement longer than that
    // type is cut.
    QString IsNullExpr(const QString& v, const QString& r) const override {
        return QStringLiteral("ISNULL(") + v + QStringLiteral(", ") + r + QLatin1Char(')');
    }
    // The third argument, when not 0, makes ROUND truncate: with 2 digits, 2.789 gives 2.78 and
    // not 2.79.
    QString RoundExpr(const QString& expression, int digits) const override {
        return QStringLiteral("ROUND(") + expression + QStringLiteral(", ") +
               QString::number(digits) + QStringLiteral(", 1)");
    }
    QString BitAndOp() const override { return QStringLiteral(" & "); }
    QString BitOrOp() const override { return QStringLiteral(" | "); }
    QString BitValue(quint64 value) const override {
        // Above the range of INT the literal is NUMERIC, which & does not take.
        if (value >= 2147483648ULL)
            return QStringLiteral("CONVERT(BIGINT, ") + QString::number(value) + QLatin1Char(')');
        return QString::number(value);
    }
    QString WrapDate(const QString& quotedText) const override {
        return QStringLiteral("CONVERT(DATETIME, ") + quotedText + QStringLiteral(", 121)");
    }
    // The $ prefix makes the constant a MONEY value; without it a number with decimals is read as
    // NUMERIC.
    QString CurrencyLiteral(Currency value) const override {
        return QLatin1Char('$') + SqlDialect::CurrencyLiteral(value);
    }
};

// The embedded database. Its connection registers GETDATE() and the truncating
// three-argument ROUND; date-times are stored as 'yyyy-MM-dd HH:mm:ss.zzz' texts.
class SqliteDialect final : public SqlDialect {
public:
    int code() const override { return dlSqlite; }
    QString IIfExpr(const QString& c, const QString& a, const QString& b) const override {
        return m_server.IIfExpr(c, a, b);
    }
    QString BoolLiteral(bool value) const override { return m_server.BoolLiteral(value); }
    // The length is ignored, since SQLite does not enforce text lengths. Booleans become INTEGER
    // to match the 1 and 0 of BoolLiteral, and dates become TEXT because that is how they are
    // stored.
    QString SrvCast(const QString& expression, int varType, int) const override {
        const char* type = nullptr;
        switch (varType) {
        case varSmallint:
        case varInteger:
        case varByte:
        case varBoolean:
            type = "INTEGER";
            break;
        case varDouble:
            type = "REAL";
            break;
        case varCurrency:
            type = "NUMERIC";
            break;
        case varDate:
        case varString:
            type = "TEXT";
            break;
        default:
            unsupportedCast();
        }
        return QStringLiteral("CAST(") + expression + QStringLiteral(" AS ") + QLatin1String(type) +
               QLatin1Char(')');
    }
    QString NowExpr() const override { return m_server.NowExpr(); }
    QString IsNullExpr(const QString& v, const QString& r) const override {
        return QStringLiteral("IFNULL(") + v + QStringLiteral(", ") + r + QLatin1Char(')');
    }
    QString RoundExpr(const QString& expression, int digits) const override {
        return m_server.RoundExpr(expression, digits);
    }
    QString BitAndOp() const override { return m_server.BitAndOp(); }
    QString BitOrOp() const override { return m_server.BitOrOp(); }
    // SQLite integers have 64 bits, so large masks need no conversion as they do on SQL Server.
    QString BitValue(quint64 value) const override { return QString::number(value); }
    // Dates are stored as texts, so the quoted text is already the literal.
    QString WrapDate(const QString& quotedText) const override { return quotedText; }
    // Always the full text, so that stored values compare as texts.
    QString DateText(TDateTime value) const override {
        // Midnight of 5 March 2024 gives "2024-03-05 00:00:00.000". The shorter "2024-03-05" of
        // the base class would not equal that stored text and would sort before it. A value with
        // only a time keeps its 1899-12-30 date for the same reason.
        const QDateTime dt = value.toQDateTime();
        return QDateTime(dt.date(), adjustedTime(dt.time()))
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }

private:
    // Used only for the syntax the two engines share; it holds no state.
    SqlServerDialect m_server;
};

// Turns whatever a variant holds into a date. Its own date type is tested before the switch
// because the id of a custom metatype is given at run time and cannot be a case label. A QDate
// counts from the start of its day, and types not listed are read as a number, so an untyped null
// arrives as 0.
TDateTime variantDate(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<TDateTime>()) return v.value<TDateTime>();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return TDateTime::fromQDateTime(v.toDateTime());
    case QMetaType::QDate:
        return TDateTime::fromQDateTime(v.toDate().startOfDay());
    case QMetaType::QString:
        return TDateTime::fromText(v.toString());
    default:
        return TDateTime(v.toDouble());
    }
}

// Writes a number without locale formatting. Null gives 0, since NULL has already been chosen by
// ValueLiteral when the column allows it.
QString variantNumber(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("0");
    if (v.metaType() == QMetaType::fromType<Currency>()) return v.value<Currency>().toText();
    // Integers skip the double path, which is exact only up to 2^53. Unsigned types have their own
    // branch so that values above the signed 64-bit maximum keep their sign; booleans come out as
    // 1 or 0.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::Bool:
        return QString::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
        return QString::number(v.toULongLong());
    default:
        return FloatText(v.toDouble());
    }
}

// Column type for a scratch table built from field definitions. Text sizes are capped at 250, so a
// size of 400 gives TEXT(250), and types without a case become TEXT with no size.
QString fieldDefType(const TFieldDef& f) {
    switch (f.type) {
    case TFieldType::String:
    case TFieldType::WideString:
        return QStringLiteral("TEXT(") + QString::number(std::min(f.size, 250)) + QLatin1Char(')');
    case TFieldType::Smallint:
    case TFieldType::Word:
        return QStringLiteral("SHORT");
    case TFieldType::Integer:
        return QStringLiteral("LONG");
    case TFieldType::Boolean:
        return QStringLiteral("YESNO");
    case TFieldType::Float:
    case TFieldType::BCD:
    case TFieldType::LargeInt:
        return QStringLiteral("DOUBLE");
    case TFieldType::Currency:
        return QStringLiteral("CURRENCY");
    case TFieldType::DateTime:
        return QStringLiteral("DATETIME");
    case TFieldType::Bytes:
    case TFieldType::VarBytes:
        return QStringLiteral("VARBINARY");
    case TFieldType::AutoInc:
        return QStringLiteral("AUTOINCREMENT");
    case TFieldType::Memo:
        return QStringLiteral("LONGTEXT");
    case TFieldType::Guid:
        return QStringLiteral("UNIQUEIDENTIFIER");
    default:
        return QStringLiteral("TEXT");
    }
}

// Column type for a scratch table built from the fields of data. Unlike fieldDefType, it leaves
// the text size uncapped, and wide strings, large integers, GUIDs and bytes have no case of their
// own and become TEXT.
QString dataFieldType(const TFieldDef& f) {
    switch (f.type) {
    case TFieldType::String:
        return QStringLiteral("TEXT(") + QString::number(f.size) + QLatin1Char(')');
    case TFieldType::Smallint:
    case TFieldType::Word:
        return QStringLiteral("SHORT");
    case TFieldType::Integer:
        return QStringLiteral("LONG");
    case TFieldType::Boolean:
        return QStringLiteral("YESNO");
    case TFieldType::Float:
        return QStringLiteral("DOUBLE");
    case TFieldType::Currency:
        return QStringLiteral("CURRENCY");
    case TFieldType::BCD:
        // CURRENCY keeps exactly four decimals, so only a BCD field of size 4 maps to it; other
        // sizes become DOUBLE.
        return f.size == 4 ? QStringLiteral("CURRENCY") : QStringLiteral("DOUBLE");
    case TFieldType::DateTime:
        return QStringLiteral("DATETIME");
    case TFieldType::AutoInc:
        return QStringLiteral("AUTOINCREMENT");
    case TFieldType::Memo:
        return QStringLiteral("LONGTEXT");
    default:
        return QStringLiteral("TEXT");
    }
}

} // namespace

// ---- SqlDialect -------------------------------------------------------------------------

QString SqlDialect::DateText(TDateTime value) const {
    // Leaves out the part that carries no information. 5 March 2024 at midnight gives
    // "2024-03-05", and at 14:30 it gives "2024-03-05 14:30:00.000". The date 1899-12-30 is day
    // zero and means that there is no date, so 08:00 on it gives "08:00:00.000" and a zero value
    // gives "00:00:00.000", never an empty text.
    const QDateTime dt = value.toQDateTime();
    const bool hasDate = dt.date() != QDate(1899, 12, 30);
    QString text;
    if (hasDate) text = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (dt.time() != QTime(0, 0) || !hasDate) {
        if (hasDate) text += QLatin1Char(' ');
        text += adjustedTime(dt.time()).toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    return text;
}

QString SqlDialect::CurrencyLiteral(Currency value) const {
    return CurrencyText(value);
}

// With equals, all the bits of the value must be set; without it, one shared bit is enough. For
// the value 6, a field holding 2 fails the first test (2 & 6 is 2, not 6) and passes the second.
// The parentheses are needed because operator precedence between & and = differs among engines.
QString SqlDialect::BitTest(const QString& expression, bool equals, quint64 value) const {
    const QString test = QLatin1Char('(') + expression + QLatin1Char(' ') + BitAndOp() +
                         QLatin1Char(' ') + BitValue(value) + QLatin1Char(')');
    if (equals)
        return QLatin1Char('(') + test + QStringLiteral(" = ") + QString::number(value) +
               QLatin1Char(')');
    return QLatin1Char('(') + test + QStringLiteral(" > 0)");
}

namespace {
// Held in a function so that it is constructed on first use and can be set or read during the
// start-up of other static objects.
std::function<void()>& dateLiteralCheck() {
    static std::function<void()> check;
    return check;
}
} // namespace

// Replaces the previous check; an empty function turns the checking off.
void SetDateLiteralCheck(std::function<void()> check) {
    dateLiteralCheck() = std::move(check);
}

// The check runs first, before the value is looked at, and can stop the literal by raising. A zero
// value becomes today's date without a time unless allowZero is set. The text is then quoted and
// wrapped: SQL Server gets CONVERT(DATETIME, '2024-03-05', 121), Access CDATE('2024-03-05').
QString SqlDialect::DateLiteral(bool allowZero, TDateTime value) const {
    if (const auto& check = dateLiteralCheck()) check();
    if (value.isZero() && !allowZero) value = TDateTime(Clock::Now().datePart());
    return WrapDate(QuoteText(DateText(value)));
}

// Null becomes NULL only when nullable. Otherwise it takes the type's plain value: 0 for numbers,
// '' for texts, the false literal for booleans, and today for an untyped null in a date field,
// through the zero rule of DateLiteral.
QString SqlDialect::ValueLiteral(const QVariant& value, TFieldType fieldType, bool nullable) const {
    if (nullable && value.isNull()) return kNull;
    if (IsNumericFieldType(fieldType)) return variantNumber(value);
    switch (fieldType) {
    case TFieldType::Unknown:
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::FixedChar:
    case TFieldType::WideString:
        return QuoteText(value.toString());
    case TFieldType::Boolean:
        return BoolLiteral(value.toBool());
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return DateLiteral(false, variantDate(value));
    case TFieldType::Guid:
        // A GUID has no neutral value to fall back on, so null stays NULL even when nullable is
        // false.
        return value.isNull() ? kNull : QuoteText(value.toString());
    default:
        return value.toString();
    }
}

// ---- Dialect choice ---------------------------------------------------------------------

const SqlDialect& DialectFor(int code) {
    static const AccessDialect access;
    static const SqlServerDialect sqlServer;
    static const SqliteDialect sqlite;
    switch (code) {
    case dlAccess:
        return access;
    case dlSqlServer:
        return sqlServer;
    case dlSqlite:
        return sqlite;
    default:
        RaiseAssertion(QStringLiteral("Condição inválida."));
    }
}

int Dialect() {
    // Kept per connection object; what the object learns on opening (the engine behind an
    // ODBC data source) or a new provider also count as a change.
    static const TConnection* cachedConnection = nullptr;
    static TEngine cachedEngine = TEngine::None;
    static QString cachedProvider;
    static int cachedDialect = dlNone;
    const TConnection* connection = SessionConnection();
    // Returns before the cache is touched, so a session that comes back with the same connection
    // finds its dialect still there.
    if (!connection) return dlNone;
    // The remembered pointer is only compared and never followed, so it may outlast its
    // connection.
    if (connection != cachedConnection || connection->engine() != cachedEngine ||
        connection->provider() != cachedProvider) {
        cachedConnection = connection;
        cachedEngine = connection->engine();
        cachedProvider = connection->provider();
        cachedDialect = connection->dialect();
    }
    return cachedDialect;
}

// ---- Builders on the session connection's dialect ---------------------------------------

namespace {
// The reference is not kept between calls, so the next expression follows a change of connection
// at once.
const SqlDialect& session() {
    return DialectFor(Dialect());
}
} // namespace

QString IIfExpr(const QString& condition, const QString& thenValue, const QString& elseValue) {
    return session().IIfExpr(condition, thenValue, elseValue);
}
QString BoolLiteral(bool value) {
    return session().BoolLiteral(value);
}
// Written as a comparison because SQL Server accepts no bare boolean value as a condition.
QString TrueCondition() {
    return QStringLiteral("1 = 1");
}
QString SrvCast(const QString& expression, int varType, int length) {
    return session().SrvCast(expression, varType, length);
}
QString NowExpr() {
    return session().NowExpr();
}
QString IsNullExpr(const QString& value, const QString& replacement) {
    return session().IsNullExpr(value, replacement);
}
QString RoundExpr(const QString& expression, int digits) {
    return session().RoundExpr(expression, digits);
}
QString BitAndOp() {
    return session().BitAndOp();
}
QString BitOrOp() {
    return session().BitOrOp();
}
QString BitTest(const QString& expression, bool equals, quint64 value) {
    return session().BitTest(expression, equals, value);
}
QString DateLiteral(bool allowZero, TDateTime value) {
    return session().DateLiteral(allowZero, value);
}

// ---- Literal builders -------------------------------------------------------------------

QString QuoteText(const QString& text) {
    QString quoted = text;
    // Doubling has to come before the outer quotes are added, or they would be doubled too: D'Arc
    // becomes 'D''Arc'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString FloatText(double value) {
    char buffer[32];
    // Gives the shortest text that reads back as the same double, with a point as separator in any
    // locale: 0.1 gives "0.1". The longest such text has 24 characters, so the buffer suffices. No
    // terminating zero is written, hence the explicit length.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString CurrencyText(Currency value) {
    return value.toText();
}

// A zero date gives NULL when nullWhenZero is set and otherwise today's date, because DateLiteral
// is called with allowZero off.
QString DateOrNull(TDateTime value, bool nullWhenZero) {
    if (nullWhenZero && value.isZero()) return kNull;
    return DateLiteral(false, value);
}

QString IntOrNull(qint64 value, bool nullWhenZero) {
    if (nullWhenZero && value == 0) return kNull;
    return QString::number(value);
}

QString CurrencyOrNull(Currency value, bool nullWhenZero) {
    if (nullWhenZero && value.units() == 0) return kNull;
    // Goes through the dialect, so SQL Server gets its $ prefix; CurrencyText alone would give the
    // bare number.
    return session().CurrencyLiteral(value);
}

QString FloatOrNull(double value, bool nullWhenZero) {
    if (nullWhenZero && value == 0) return kNull;
    return FloatText(value);
}

// With nullWhenEmpty off, an empty or null string gives '' and not NULL.
QString TextOrNull(const QString& value, bool nullWhenEmpty) {
    if (nullWhenEmpty && value.isEmpty()) return kNull;
    return QuoteText(value);
}

QString ValueLiteral(const QVariant& value, TFieldType fieldType, bool nullable) {
    return session().ValueLiteral(value, fieldType, nullable);
}

// Takes the day of the first value and the time of the second: 5 March 10:00 with a time of 08:30
// gives 5 March 08:30.
TDateTime DateWithTime(TDateTime date, TDateTime time) {
    return TDateTime(date.datePart() + time.timePart());
}

// Maps one character to one character, so a pattern keeps its length: "Jo?o*" becomes "Jo_o%".
QChar LikeWildcard(QChar c) {
    if (c == QLatin1Char('*')) return QLatin1Char('%');
    if (c == QLatin1Char('?')) return QLatin1Char('_');
    return c;
}

// ---- Scratch tables ---------------------------------------------------------------------

QString ScratchTableStatement(const QString& name, const std::vector<TFieldDef>& fields,
                              const QString& indexFields, bool fromFieldDefs) {
    QStringList columns;
    for (const TFieldDef& f : fields)
        columns << QLatin1Char('[') + f.name + QStringLiteral("] ") +
                       (fromFieldDefs ? fieldDefType(f) : dataFieldType(f));
    QString statement = QStringLiteral("CREATE TABLE [") + name + QStringLiteral("] (") +
                        columns.join(QStringLiteral(", "));
    if (!indexFields.isEmpty()) {
        QString key = indexFields;
        key.replace(QLatin1Char(';'), QLatin1Char(','));
        statement += QStringLiteral(", CONSTRAINT PK_") + name + QStringLiteral(" PRIMARY KEY (") +
                     key + QLatin1Char(')');
    }
    return statement + QLatin1Char(')');
}

// Draws "temp_" and nine random characters until exists() answers false, so the callback must be
// set and must report the names in use. The name is not reserved; it is taken only once the caller
// creates the table. Vowels occur several times in the alphabet and so come up more often than
// most consonants.
QString ScratchTableName(const std::function<bool(const QString&)>& exists) {
    // Every character but the last of the source text.
    static const QString alphabet =
        QStringLiteral("abe1cid2ofu4gah5eji6kol7uma8nep9iqo0rus1ate2viw3oxu4yaz5").left(55);
    QString name;
    do {
        name = QStringLiteral("temp_");
        for (int i = 0; i < 9; ++i)
            name += alphabet.at(int(QRandomGenerator::global()->bounded(alphabet.size())));
    } while (exists(name));
    return name;
}
