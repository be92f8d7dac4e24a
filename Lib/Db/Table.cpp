/*
 * Provides an editable, navigable table over a query: typed fields, data sources and links that
 * pass changes on to controls, and the SQL that writes records back. Opening runs fetch() and then
 * bindFields(), which ties fields to result columns by name. An edit goes from
 * TDataField::setValue() into the current row, and post() turns it into an INSERT or UPDATE
 * through writeRecord(), then reloads the row. The state (Inactive, Browse, Edit, Insert) governs
 * what is permitted, and moving, filtering or sorting posts a pending edit first. Sources are told
 * of each stage through activeChanged(), stateChanged() and recordChanged().
 */
#include "Lib/Db/Table.h"

#include "Lib/Db/DialectCode.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/TableInfo.h"
#include "Lib/Db/Text.h"
#include "platform/Formatos.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace {

bool dateVariant(const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate ||
           v.typeId() == qMetaTypeId<TDateTime>();
}

// Two values of a field are the same: numbers as numbers, date-times as instants, texts
// as texts (a partial key compares the beginning).
bool sameValue(const QVariant& a, const QVariant& b, bool caseInsensitive, bool partial) {
    // Two nulls are equal, and a null differs from a value. This lets writeRecord() see a cleared
    // field as a change.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (IsNumericVariant(a) || IsNumericVariant(b)) {
        // A number against a text compares by value when the text parses, so 12 equals "12.0". A
        // text that does not parse falls through to the comparisons below.
        bool okA = true, okB = true;
        const double x = IsNumericVariant(a) ? a.toDouble() : a.toString().toDouble(&okA);
        const double y = IsNumericVariant(b) ? b.toDouble() : b.toString().toDouble(&okB);
        if (okA && okB) return x == y;
    }
    if (dateVariant(a) || dateVariant(b)) return DateTimeOf(a).totalMs() == DateTimeOf(b).totalMs();
    const QString x = a.toString(), y = b.toString();
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The direction matters for a partial key: a is the record's value and b the beginning
    // searched for.
    return partial ? x.startsWith(y, cs) : x.compare(y, cs) == 0;
}

const QString kFormatDate = QStringLiteral("dd/MM/yyyy");

// A date typed in the regional short format ("05/03/2024", "5/3/24"); two-digit years fall
// within fifty years of today.
bool parseDate(const QString& text, QDate& date) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3) return false;
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].trimmed().toInt(&okD);
    const int m = parts[1].trimmed().toInt(&okM);
    int y = parts[2].trimmed().toInt(&okY);
    if (!okD || !okM || !okY || parts[2].trimmed().isEmpty()) return false;
    if (parts[2].trimmed().size() <= 2) {
        const int now = QDate::currentDate().year();
        // The short year is put in the current century, then shifted into the hundred years from
        // now - 49 to now + 50. In 2024, "80" becomes 2080 and then 1980, "75" becomes 1975, and
        // "74" ends as 2074.
        y += now / 100 * 100;
        if (y > now + 49) y -= 100;
        if (y <= now - 50) y += 100;
    }
    date = QDate(y, m, d);
    // QDate does the calendar check, so "31/02/2024" is refused here even though its parts are
    // numbers.
    return date.isValid();
}

bool parseTime(const QString& text, QTime& time) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) return false;
    // Seconds may be left out and stay 0: "8:30" is 08:30:00. QTime rejects values out of range
    // such as "25:00".
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return false;
    }
    time = QTime(values[0], values[1], values[2]);
    return time.isValid();
}

[[noreturn]] void conversionError(const QString& text, const char* what) {
    throw EError(QStringLiteral("'") + text + QStringLiteral("' ") + QString::fromUtf8(what));
}

} // namespace

QStringList FieldNameList(const QString& text) {
    QStringList list;
    for (const QString& n : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty()) list << n.trimmed();
    return list;
}

// Normalizes the argument of a search to a list with one value per key field. A single value
// becomes a list of one; a longer list given for one field is wrapped as that field's value. Other
// mismatches are left for findRecord() to detect by size.
QVariantList KeyValueList(const QVariant& values, int count) {
    if (values.typeId() == QMetaType::QVariantList) {
        const QVariantList list = values.toList();
        if (count != 1 || list.size() == 1) return list;
    }
    return {values};
}

// ---- TDataField -----------------------------------------------------------------------------

TDataField::TDataField(TTable* dataSet, QString name, TFieldType type, int size, TFieldKind kind)
    : size(size), m_dataSet(dataSet), m_name(std::move(name)), m_type(type), m_kind(kind) {}

bool TDataField::isInteger() const {
    switch (m_type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::LargeInt:
    case TFieldType::AutoInc:
        return true;
    default:
        return false;
    }
}

bool TDataField::isDateTime() const {
    return m_type == TFieldType::Date || m_type == TFieldType::Time ||
           m_type == TFieldType::DateTime;
}

// A negative m_alignment means none was set, and then numbers go right and the rest left.
TAlignment TDataField::alignment() const {
    if (m_alignment >= 0) return TAlignment(m_alignment);
    return isNumeric() ? TAlignment::RightJustify : TAlignment::LeftJustify;
}

// Unknown counts as text, so a field whose type could not be found out still shows and accepts
// plain strings.
bool TDataField::isText() const {
    return m_type == TFieldType::String || m_type == TFieldType::WideString ||
           m_type == TFieldType::FixedChar || m_type == TFieldType::Memo ||
           m_type == TFieldType::Unknown;
}

QVariant TDataField::value() const {
    switch (m_kind) {
    case TFieldKind::Data:
        // A data field reads the current record, and gives null while no column is bound to it, as
        // before opening and after closing.
        return m_column >= 0 ? m_dataSet->TDataSet::value(m_column) : QVariant();
    case TFieldKind::Lookup:
        return lookupValue();
    default:
        return calculate ? calculate(*m_dataSet) : QVariant();
    }
}

// During an insert there is no earlier value, so null is returned; during an edit it comes from
// the row edit() saved. Outside both, the current value is the old value. Calculated and lookup
// fields have no column and give null while editing.
QVariant TDataField::oldValue() const {
    const TTable& d = *m_dataSet;
    if (d.state() == TDataSetState::Insert) return QVariant();
    if (d.state() == TDataSetState::Edit)
        return m_column >= 0 && m_column < d.m_oldRow.size() ? d.m_oldRow[m_column] : QVariant();
    return value();
}

// Reads this record's key fields, then walks the lookup data set from its first record and returns
// the result field of the first match. Nothing is cached: each read is a linear scan. A null key,
// a closed lookup set or key lists of different lengths give null.
QVariant TDataField::lookupValue() const {
    if (!lookupDataSet || !lookupDataSet->active()) return QVariant();
    const QStringList mine = FieldNameList(keyFields);
    const QStringList theirs = FieldNameList(lookupKeyFields);
    const int result = lookupDataSet->fieldIndex(lookupResultField);
    if (mine.isEmpty() || mine.size() != theirs.size() || result < 0) return QVariant();
    QVariantList keys;
    for (const QString& k : mine) {
        const QVariant v = m_dataSet->dataFieldByName(k).value();
        // Returned early because sameValue() treats two nulls as equal, which would match a lookup
        // record with an empty key.
        if (v.isNull()) return QVariant();
        keys << v;
    }
    QList<int> columns;
    for (const QString& k : theirs)
        columns << lookupDataSet->fieldIndex(k);
    for (int r = 0; r < lookupDataSet->recordCount(); ++r) {
        bool same = true;
        // Stops comparing at the first key column that differs.
        for (int i = 0; same && i < columns.size(); ++i)
            same = sameValue(lookupDataSet->valueAt(r, columns[i]), keys[i], false, false);
        if (same) return lookupDataSet->valueAt(r, result);
    }
    return QVariant();
}

bool TDataField::isNull() const {
    return value().isNull();
}

QString TDataField::asString() const {
    const QVariant v = value();
    if (v.isNull()) return QString();
    // Text fields return the stored text, bypassing OnGetText; the other types go through textOf()
    // with their editing format.
    if (isText()) return v.toString();
    return textOf(v, false);
}

qint64 TDataField::asInteger() const {
    return Int64Of(value());
}

double TDataField::asFloat() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString) return Currency::fromVariant(v).toDouble();
    return v.toDouble();
}

Currency TDataField::asCurrency() const {
    return Currency::fromVariant(value());
}

TDateTime TDataField::asDateTime() const {
    const QVariant v = value();
    return v.isNull() ? TDateTime() : DateTimeOf(v);
}

bool TDataField::asBoolean() const {
    return BooleanOf(value());
}

// OnGetText takes over entirely and also receives nulls when textOf() is called directly. The
// handler must work from v: for a non-text field, asString() leads back here and would recurse.
QString TDataField::textOf(const QVariant& v, bool display) const {
    if (OnGetText) return OnGetText(*this, v, display);
    if (v.isNull()) return QString();
    const QLocale& locale = RegionalLocale();
    const QString& format = display ? displayFormat : editFormat;
    if (isInteger()) {
        return format.isEmpty() ? QString::number(Int64Of(v))
                                : FormatFloat(format, double(Int64Of(v)));
    }
    if (isFloat() || isBCD()) {
        const double x = isBCD() ? Currency::fromVariant(v).toDouble() : v.toDouble();
        if (!format.isEmpty()) return FormatFloat(format, x);
        return locale.toString(x, 'g', 15);
    }
    if (isDateTime()) {
        const TDateTime t = DateTimeOf(v);
        // Seconds appear in the editing text when the mask has room for them, either at its start
        // or after a blank, as in "99/99/9999 99:99:99". With other masks the time is cut to hours
        // and minutes.
        const bool seconds = editMask.startsWith(QLatin1String("99:99:99")) ||
                             editMask.contains(QLatin1String(" 99:99:99"));
        const QString time = seconds ? QStringLiteral("hh:nn:ss") : QStringLiteral("hh:nn");
        if (display && !displayFormat.isEmpty()) return FormatDateTime(displayFormat, t);
        switch (m_type) {
        case TFieldType::Date:
            return FormatDateTime(kFormatDate, t);
        case TFieldType::Time:
            return FormatDateTime(display ? QStringLiteral("hh:nn:ss") : time, t);
        default:
            // A date-time edited through a date mask is edited as a date.
            if ((display && t.timePart() == 0) ||
                (!display && !editMask.isEmpty() && !editMask.contains(QLatin1Char(':'))))
                return FormatDateTime(kFormatDate, t);
            // Display text for a date-time at midnight has already left above as a bare date, so a
            // time shown here is not 00:00:00 in display mode.
            return FormatDateTime(
                kFormatDate + QLatin1Char(' ') + (display ? QStringLiteral("hh:nn:ss") : time), t);
        }
    }
    if (m_type == TFieldType::Boolean)
        return BooleanOf(v) ? QStringLiteral("Sim") : QStringLiteral("Não");
    if (m_type == TFieldType::Blob || m_type == TFieldType::Bytes || m_type == TFieldType::VarBytes)
        return display ? QStringLiteral("(dados)") : QString();
    return v.toString();
}

// Brings a value to the one form its field type stores: qlonglong, double, QDateTime, bool or
// text. setValue() relies on it for input and reloadRow() for values from the database, so both
// store the same form. Null and invalid values become an invalid QVariant.
QVariant TDataField::converted(const QVariant& v) const {
    if (!v.isValid() || v.isNull()) return QVariant();
    if (isInteger()) {
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            // Integer text must parse whole: " 12 " gives 12, while "12.5" raises instead of being
            // cut.
            const qint64 n = v.toString().trimmed().toLongLong(&ok);
            if (!ok) conversionError(v.toString(), "não é um valor inteiro válido.");
            return qlonglong(n);
        }
        if (v.typeId() == QMetaType::Double && !std::isfinite(v.toDouble()))
            throw EError(
                QStringLiteral("O valor do campo '%1' não é um número.").arg(displayLabel()));
        return qlonglong(Int64Of(v));
    }
    if (isFloat() || isBCD()) {
        double x = 0;
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            // Text is read in the regional format, unlike sameValue(), which parses numbers with a
            // decimal point.
            x = RegionalLocale().toDouble(v.toString().trimmed(), &ok);
            if (!ok) conversionError(v.toString(), "não é um valor de ponto flutuante válido.");
        } else {
            x = v.toDouble();
        }
        if (!std::isfinite(x))
            throw EError(
                QStringLiteral("O valor do campo '%1' não é um número.").arg(displayLabel()));
        // A BCD value passes through Currency, so it is kept with the precision of that type.
        return isBCD() ? Currency::fromDouble(x).toDouble() : x;
    }
    if (isDateTime()) {
        if (v.typeId() == QMetaType::QDateTime) return v;
        if (v.typeId() == qMetaTypeId<TDateTime>()) return v.value<TDateTime>().toQDateTime();
        if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
        // Must come after the date checks: what is left as a number is taken as a TDateTime number
        // and not as a date of its own.
        if (IsNumericVariant(v)) return TDateTime(v.toDouble()).toQDateTime();
        return DateTimeOf(v).toQDateTime();
    }
    if (m_type == TFieldType::Boolean) return BooleanOf(v);
    if (isText() && m_type != TFieldType::Memo) {
        const QString s = v.toString();
        // Longer text is cut silently to the field's size; size 0 means no limit. Memo fields skip
        // this and keep the value as given.
        return size > 0 && s.size() > size ? s.left(size) : s;
    }
    return v;
}

void TDataField::checkRange(const QVariant& v) const {
    // Both limits at 0 mean that no range was set, so a range of exactly zero cannot be expressed.
    // The limits concern float and BCD fields; integers pass unchecked.
    if (v.isNull() || !(isFloat() || isBCD()) || (minValue == 0 && maxValue == 0)) return;
    const double x = v.toDouble();
    if (x >= minValue && x <= maxValue) return;
    const QLocale& l = RegionalLocale();
    constexpr double unbounded = 1e15; // beyond money's range: no limit worth telling
    // A limit that is effectively infinite is not quoted. With 0 and 1e15, entering -5 reports
    // that the value cannot be negative; with 1 and 100, entering 150 quotes both limits.
    QString why;
    if (minValue == 0 && maxValue >= unbounded)
        why = QStringLiteral("o valor não pode ser negativo.");
    else if (maxValue == 0 && minValue <= -unbounded)
        why = QStringLiteral("o valor não pode ser positivo.");
    else
        why = QStringLiteral("o valor deve estar entre %1 e %2.")
                  .arg(l.toString(minValue, 'g', 15), l.toString(maxValue, 'g', 15));
    throw EError(QStringLiteral("'%1' não é um valor válido para o campo '%2': %3")
                     .arg(l.toString(x, 'g', 15), displayLabel(), why));
}

bool TDataField::canModify() const {
    return !readOnly && isData() && m_dataSet && !m_dataSet->readOnly;
}

// Conversion and range check come first, so a refused value leaves the row untouched. The value is
// stored before OnValidate because the handler reads it through the field.
void TDataField::setValue(const QVariant& v) {
    TTable& d = *m_dataSet;
    if (!d.editing())
        throw EDatabaseError(
            QStringLiteral("Desculpe, o registro não está em edição nem em inclusão."));
    if (!canModify() || m_column < 0)
        throw EDatabaseError(
            QStringLiteral("O campo '%1' não pode ser modificado.").arg(displayLabel()));
    const QVariant value = converted(v);
    checkRange(value);
    const QVariant old = this->value();
    d.setCurrentValue(m_column, value);
    if (OnValidate) {
        try {
            OnValidate(*this);
        } catch (...) {
            // The old value goes back before the exception leaves. fieldChanged() has not run yet,
            // so neither m_modified nor the controls have seen the rejected value.
            d.setCurrentValue(m_column, old);
            throw;
        }
    }
    d.fieldChanged(*this);
}

void TDataField::setAsString(const QString& text) {
    setValue(valueOfText(text));
}

// Turns typed text into a value without storing it. Empty text means null, which is how a field is
// cleared. Dates are parsed here, in day/month/year order, while numbers and text go on to
// converted().
QVariant TDataField::valueOfText(const QString& text) const {
    if (text.isEmpty()) return QVariant();
    if (m_type == TFieldType::Boolean) {
        const QString t = text.trimmed().toUpper();
        static const QStringList yes = {QStringLiteral("X"),   QStringLiteral("S"),
                                        QStringLiteral("SIM"), QStringLiteral("1"),
                                        QStringLiteral("V"),   QStringLiteral("TRUE")};
        static const QStringList no = {QStringLiteral("N"),   QStringLiteral("NÃO"),
                                       QStringLiteral("NAO"), QStringLiteral("0"),
                                       QStringLiteral("F"),   QStringLiteral("FALSE")};
        if (yes.contains(t)) return true;
        if (no.contains(t)) return false;
        conversionError(text, "não é um valor lógico válido.");
    }
    if (isDateTime()) {
        const QString t = text.trimmed();
        // A time typed alone is stored on this date.
        QDate date(1899, 12, 30);
        QTime time(0, 0);
        const int space = t.indexOf(QLatin1Char(' '));
        bool ok = false;
        if (m_type == TFieldType::Time) {
            ok = parseTime(t, time);
            if (!ok) conversionError(text, "não é uma hora válida.");
        } else if (space < 0 && !t.contains(QLatin1Char(':'))) {
            ok = parseDate(t, date);
        } else if (space < 0) {
            ok = parseTime(t, time); // a date-time field given a time of day alone
        } else {
            // Splits at the first blank: "05/03/2024 8:30" gives 05/03/2024 and 8:30. Both parts
            // must parse.
            ok = parseDate(t.left(space), date) && parseTime(t.mid(space + 1), time);
        }
        if (!ok)
            conversionError(text, m_type == TFieldType::Date ? "não é uma data válida."
                                                             : "não é uma data e hora válida.");
        return QDateTime(date, time);
    }
    return converted(text);
}

// The entry point for text that OnSetText may interpret. A handler replaces the assignment, so it
// has to store the value itself, for instance with setAsString().
void TDataField::setText(const QString& text) {
    if (OnSetText)
        OnSetText(*this, text);
    else
        setAsString(text);
}

void TDataField::focusControl() {
    // Stops at the first source with a link that accepts the focus.
    for (TDataSource* s : m_dataSet->dataSources())
        if (s->focusField(*this)) return;
}

// ---- Data links and sources ----------------------------------------------------------------

TDataLink::~TDataLink() {
    // Takes the link off its source's list, which would otherwise keep a pointer to a destroyed
    // link.
    setDataSource(nullptr);
}

void TDataLink::setDataSource(TDataSource* source) {
    if (source == m_dataSource) return;
    // Both sides change together: the link's pointer and the source's list must agree, because the
    // source notifies through the list and its destructor clears the pointers from it.
    if (m_dataSource) m_dataSource->m_links.removeAll(this);
    m_dataSource = source;
    if (m_dataSource) m_dataSource->m_links.append(this);
    activeChanged();
}

TTable* TDataLink::dataSet() const {
    return m_dataSource ? m_dataSource->dataSet() : nullptr;
}

TDataSource::TDataSource(QObject* parent, const QString& name) : QObject(parent) {
    setObjectName(name);
}

TDataSource::~TDataSource() {
    // The data set is dropped first, while the links are still attached, so they hear that the
    // data is gone. Their pointers are then cleared directly, since setDataSource() would remove
    // entries from m_links during this loop.
    setDataSet(nullptr);
    for (TDataLink* link : m_links)
        link->m_dataSource = nullptr;
}

void TDataSource::setDataSet(TTable* dataSet) {
    if (dataSet == m_dataSet) return;
    if (m_dataSet) m_dataSet->m_sources.removeAll(this);
    m_dataSet = dataSet;
    if (m_dataSet) m_dataSet->m_sources.append(this);
    activeChanged();
}

TDataSetState TDataSource::state() const {
    return m_dataSet ? m_dataSet->state() : TDataSetState::Inactive;
}

bool TDataSource::editing() const {
    return m_dataSet && m_dataSet->editing();
}

// Tells a control whether it may change the record, starting an edit if needed. A data set already
// in edit or insert gives true whatever autoEdit says; starting from Browse requires autoEdit. The
// closing check reports the state that edit() and its handlers really left.
bool TDataSource::edit() {
    if (!m_dataSet || !m_dataSet->active() || m_dataSet->readOnly) return false;
    if (m_dataSet->editing()) return true;
    if (!autoEdit || m_dataSet->state() != TDataSetState::Browse) return false;
    m_dataSet->edit();
    return m_dataSet->editing();
}

void TDataSource::activeChanged() {
    // The loop runs over a copy, so a link that attaches or detaches in its handler does not
    // disturb the iteration. The other notifications do the same.
    for (TDataLink* link : QList<TDataLink*>(m_links))
        link->activeChanged();
    Q_EMIT stateChange();
    // A null field stands for the whole record rather than one field.
    Q_EMIT dataChange(nullptr);
}

void TDataSource::stateChanged() {
    for (TDataLink* link : QList<TDataLink*>(m_links))
        link->stateChanged();
    Q_EMIT stateChange();
}

void TDataSource::recordChanged(TDataField* field) {
    for (TDataLink* link : QList<TDataLink*>(m_links))
        link->recordChanged(field);
    Q_EMIT dataChange(field);
}

void TDataSource::updateData() {
    // The source's own handler runs before the links write their pending input into the record.
    if (OnUpdateData) OnUpdateData();
    for (TDataLink* link : QList<TDataLink*>(m_links))
        link->updateData();
}

bool TDataSource::focusField(TDataField& field) {
    for (TDataLink* link : QList<TDataLink*>(m_links))
        if (link->focusField(field)) return true;
    return false;
}

// ---- TTable ---------------------------------------------------------------------------------

TTable::TTable(TConnection* connection) : TQuery(connection) {}

TTable::~TTable() {
    // setDataSet(nullptr) removes the source from m_sources, hence the copy. It also tells the
    // links that the data set is gone.
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->setDataSet(nullptr);
}

void TTable::setTableName(const QString& table) {
    if (table == m_tableName) return;
    // Closed under the old name, so a pending edit is cancelled before the table changes. The
    // cached primary key belongs to the old table and is read again on demand.
    close();
    m_tableName = table;
    m_refined = false;
    m_primaryKeyRead = false;
}

QString TTable::updateTable() const {
    if (!m_tableName.isEmpty()) return m_tableName;
    const QString from = FromTables(sql()).trimmed();
    // Keeps the first word, ending at a blank or comma: "Pedidos P, Itens I" gives "Pedidos".
    // Writes on a joined query go to that table.
    return from.section(QRegularExpression(QStringLiteral("[\\s,]")), 0, 0);
}

// A field declared this way is persistent: refineTypes() leaves its type alone, and opening fails
// if a data field has no column in the result. The returned reference stays valid when m_fields
// grows or is sorted, because the vector holds pointers.
TDataField& TTable::addField(const QString& name, TFieldType type, int size, TFieldKind kind) {
    m_fields.push_back(std::make_unique<TDataField>(this, name, type, size, kind));
    m_fields.back()->m_persistent = true;
    return *m_fields.back();
}

TDataField* TTable::findDataField(const QString& name) const {
    for (const auto& f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

TDataField& TTable::dataFieldByName(const QString& name) const {
    if (TDataField* f = findDataField(name)) return *f;
    throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
}

bool TTable::editing() const {
    return m_state == TDataSetState::Edit || m_state == TDataSetState::Insert ||
           m_state == TDataSetState::SetKey;
}

void TTable::fetch() {
    // The statement is rebuilt from the table name on each fetch, so SQL set by hand is replaced
    // when a name is set.
    if (!m_tableName.isEmpty()) setSQL(QStringLiteral("SELECT * FROM ") + m_tableName);
    TQuery::requery();
}

// Ties the fields to the columns of the new result and creates fields for columns that have none.
// Bindings are cleared first, because a column may have moved or vanished since the last fetch.
// Fields created on an earlier opening are found by name and keep their settings.
void TTable::bindFields() {
    for (auto& f : m_fields)
        f->m_column = -1;
    std::vector<TDataField*> created;
    for (int i = 0; i < fieldCount(); ++i) {
        const TFieldDef& def = fieldDef(i);
        TDataField* f = findDataField(def.name);
        if (!f) {
            const TFieldType type = def.type == TFieldType::Unknown ? TFieldType::String : def.type;
            m_fields.push_back(
                std::make_unique<TDataField>(this, def.name, type, def.size, TFieldKind::Data));
            f = m_fields.back().get();
            created.push_back(f);
        }
        // A calculated or lookup field that shares a column's name stays unbound. When two columns
        // share a name, the later one wins.
        if (f->isData()) f->m_column = i;
    }
    for (const auto& f : m_fields)
        if (f->m_persistent && f->isData() && f->m_column < 0)
            throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(f->fieldName()));
    // The fields in the order of the result; calculated and looked-up ones after them.
    std::stable_sort(m_fields.begin(), m_fields.end(), [](const auto& a, const auto& b) {
        // Unbound fields sort as INT_MAX and so land at the end; the stable sort keeps their order
        // of declaration.
        const int x = a->m_column < 0 ? INT_MAX : a->m_column;
        const int y = b->m_column < 0 ? INT_MAX : b->m_column;
        return x < y;
    });
    // The declared types are read before fieldSetup runs, so the hook sees them and its own
    // settings are not overwritten here.
    if (!created.empty()) refineTypes();
    if (fieldSetup)
        for (TDataField* f : created)
            fieldSetup(*f);
}

// The result gives only broad types: the table's declaration says which columns are dates,
// money, keys the database numbers, and which are required.
void TTable::refineTypes() {
    const QString table = updateTable();
    if (table.isEmpty() || !connection()) return;
    const std::vector<TColumnInfo> columns = TableColumns(*connection(), table);
    bool autoIncrement = false;
    if (connection()->dialect() == dlSqlite) {
        // The column list does not tell whether SQLite numbers the key, so the table's CREATE text
        // is searched for the AUTOINCREMENT keyword.
        TStatement s(*connection(), QStringLiteral("SELECT sql FROM sqlite_master WHERE (type = "
                                                   "'table') AND (name = :T COLLATE NOCASE)"));
        s.execute({table});
        autoIncrement = s.result().active() && !s.result().isEmpty() &&
                        s.result().field(0).asString().contains(QLatin1String("AUTOINCREMENT"),
                                                                Qt::CaseInsensitive);
    }
    const QStringList key = writeKey();
    for (const TColumnInfo& c : columns) {
        TDataField* f = findDataField(c.name);
        if (!f || f->m_persistent) continue;
        if (c.type != TFieldType::Unknown) f->m_type = c.type;
        f->size = c.size;
        f->decimals = c.scale;
        f->currency = c.currency;
        f->required = c.required;
        if (autoIncrement && key.size() == 1 && key[0].compare(c.name, Qt::CaseInsensitive) == 0 &&
            f->isInteger()) {
            // Being read-only keeps setValue() from assigning the key, and not being required lets
            // an insert pass checkRequired() with it empty. writeRecord() fills it in afterwards
            // through setCurrentValue(), which bypasses the check.
            f->m_type = TFieldType::AutoInc;
            f->required = false;
            f->readOnly = true;
        }
    }
}

void TTable::open() {
    if (active()) return;
    if (BeforeOpen) BeforeOpen(*this);
    // The fields must be bound after the fetch and before the sources are told, since controls
    // read through them at once. BeforeOpen runs ahead of the fetch and can still change the
    // query.
    fetch();
    bindFields();
    m_bof = true;
    m_modified = false;
    m_state = TDataSetState::Browse;
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->activeChanged();
    if (AfterOpen) AfterOpen(*this);
}

void TTable::close() {
    if (!active()) return;
    if (BeforeClose) BeforeClose(*this);
    // An unfinished edit is discarded here, whereas requery() and the movements post it. It must
    // happen while the rows are still held, because cancel() writes the old values back.
    if (editing()) cancel();
    TQuery::close();
    for (auto& f : m_fields)
        f->m_column = -1;
    m_state = TDataSetState::Inactive;
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->activeChanged();
    if (AfterClose) AfterClose(*this);
}

void TTable::requery() {
    if (!active()) return open();
    checkBrowseMode();
    const QStringList key = writeKey();
    // The key values identify the record across the new fetch, where its position may differ.
    // Without a key the list is empty and no search is made; a record that no longer exists leaves
    // the position the fetch gave.
    const QVariantList current = isEmpty() || eof() ? QVariantList() : keyValues(rowValues());
    fetch();
    bindFields();
    if (!current.isEmpty()) {
        const int at = findRecord(key.join(QLatin1Char(';')), QVariant(current));
        if (at >= 0) TDataSet::setRecNo(at);
    }
    m_bof = true;
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->activeChanged();
    if (AfterScroll) AfterScroll(*this);
}

void TTable::setState(TDataSetState state) {
    if (state == m_state) return;
    m_state = state;
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->stateChanged();
}

void TTable::fieldChanged(TDataField& field) {
    m_modified = true;
    // OnChange runs before the sources are told, so what it sets in other fields is in place when
    // controls refresh.
    if (field.OnChange) field.OnChange(field);
    notifyRecord(&field);
}

void TTable::notifyRecord(TDataField* field) {
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->recordChanged(field);
}

void TTable::scrolled() {
    notifyRecord(nullptr);
    if (AfterScroll) AfterScroll(*this);
}

void TTable::checkActive() const {
    if (!active()) throw EDatabaseError(QStringLiteral("Desculpe, os dados não estão abertos."));
}

void TTable::checkWritable() const {
    if (readOnly)
        throw EDatabaseError(QStringLiteral("Desculpe, estes dados não podem ser alterados."));
}

// Does nothing during an edit or insert. With no current record it starts an insert instead, so
// callers must not assume that the state becomes Edit.
void TTable::edit() {
    checkActive();
    if (editing()) return;
    checkWritable();
    if (isEmpty() || eof()) return insert();
    if (BeforeEdit) BeforeEdit(*this);
    // The snapshot is what cancel() restores, what writeRecord() compares against and where its
    // WHERE clause takes the key, so it is taken before a field can change.
    m_oldRow = rowValues();
    m_modified = false;
    setState(TDataSetState::Edit);
    notifyRecord(nullptr);
    if (AfterEdit) AfterEdit(*this);
}

void TTable::insert() {
    checkActive();
    checkWritable();
    checkBrowseMode();
    if (BeforeInsert) BeforeInsert(*this);
    // Remembered so that cancel() can return here; the new record is appended at the end whatever
    // the current position.
    m_insertFrom = recNo();
    QVariantList empty;
    for (int i = 0; i < fieldCount(); ++i)
        empty.append(QVariant());
    appendRecord(empty);
    m_oldRow.clear();
    // Set directly, without telling the sources: OnNewRecord needs the insert state to assign
    // fields, and controls should see the record only once its defaults are in place.
    m_state = TDataSetState::Insert;
    if (OnNewRecord) {
        try {
            OnNewRecord(*this);
        } catch (...) {
            // The sources have not heard of the insert, so the row, position and state are put
            // back without notifying them.
            removeCurrentRecord();
            TDataSet::setRecNo(m_insertFrom);
            m_state = TDataSetState::Browse;
            throw;
        }
    }
    // Defaults assigned by OnNewRecord do not count as changes made by the user.
    m_modified = false;
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->stateChanged();
    notifyRecord(nullptr);
    if (AfterInsert) AfterInsert(*this);
}

void TTable::checkRequired() {
    // Reports the first empty field and puts the focus on it. Read-only fields are skipped,
    // because the user could not fill them.
    for (const auto& f : m_fields)
        if (f->isData() && f->required && !f->readOnly && f->isNull()) {
            f->focusControl();
            throw EDatabaseError(
                QStringLiteral("O campo '%1' deve ser preenchido").arg(f->displayLabel()));
        }
}

void TTable::post() {
    if (!editing()) return;
    // Controls may hold typed text that has not reached the record; it is collected first so that
    // BeforePost and checkRequired() see it.
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->updateData();
    if (BeforePost) BeforePost(*this);
    checkRequired();
    // Repeats while OnPostError answers Retry. Abort leaves as EAbort, and other answers rethrow
    // the database error. In those cases the state stays Edit or Insert, so the user's input
    // survives.
    for (;;) {
        try {
            writeRecord(m_state == TDataSetState::Insert, m_oldRow);
            break;
        } catch (const EDatabaseError& e) {
            if (!OnPostError) throw;
            TDataAction action = TDataAction::Fail;
            OnPostError(*this, e, action);
            if (action == TDataAction::Abort) throw EAbort();
            if (action == TDataAction::Retry) continue;
            throw;
        }
    }
    m_oldRow.clear();
    m_modified = false;
    setState(TDataSetState::Browse);
    notifyRecord(nullptr);
    if (AfterPost) AfterPost(*this);
}

void TTable::cancel() {
    if (!editing()) return;
    if (BeforeCancel) BeforeCancel(*this);
    if (m_state == TDataSetState::Insert) {
        removeCurrentRecord();
        // Example: an insert started past the end of 3 records has m_insertFrom 3, and after the
        // removal min(3, 2) selects the last one. An emptied set gives 0.
        TDataSet::setRecNo(std::min(m_insertFrom, std::max(recordCount() - 1, 0)));
    } else {
        // The values go straight into the row, without conversion, validation or OnChange, since
        // they were there before.
        for (int i = 0; i < m_oldRow.size(); ++i)
            setCurrentValue(i, m_oldRow[i]);
    }
    m_oldRow.clear();
    m_modified = false;
    setState(TDataSetState::Browse);
    notifyRecord(nullptr);
    if (AfterCancel) AfterCancel(*this);
}

void TTable::deleteRecord() {
    checkActive();
    // A record being inserted is not in the database yet, so deleting it amounts to cancelling.
    if (m_state == TDataSetState::Insert) return cancel();
    if (isEmpty() || eof())
        throw EDatabaseError(QStringLiteral("Desculpe, não há registro para excluir."));
    checkWritable();
    // Restores the stored key, which removeRecord() takes from the current row; an edited key
    // would miss the record.
    if (m_state == TDataSetState::Edit) cancel();
    if (BeforeDelete) BeforeDelete(*this);
    // The database goes first: if it refuses, the exception leaves the row in memory.
    removeRecord();
    removeCurrentRecord();
    notifyRecord(nullptr);
    if (AfterDelete) AfterDelete(*this);
}

void TTable::checkBrowseMode() {
    if (editing()) post();
}

int TTable::findRecord(const QString& fields, const QVariant& values, bool caseInsensitive,
                       bool partialKey) const {
    const QStringList list = FieldNameList(fields);
    const QVariantList wanted = KeyValueList(values, int(list.size()));
    // An empty field list or the wrong number of values finds nothing. An unknown field name, in
    // contrast, raises from dataFieldByName().
    if (list.isEmpty() || wanted.size() != list.size()) return -1;
    std::vector<const TDataField*> keys;
    for (const QString& n : list)
        keys.push_back(&dataFieldByName(n));
    for (int r = 0; r < recordCount(); ++r) {
        bool same = true;
        for (size_t i = 0; same && i < keys.size(); ++i)
            same = sameValue(valueAt(r, *keys[i]), wanted[int(i)], caseInsensitive, partialKey);
        if (same) return r;
    }
    return -1;
}

bool TTable::locate(const QString& fields, const QVariant& values, bool caseInsensitive,
                    bool partialKey) {
    // A pending edit is posted even when the search then finds nothing; the current record stays
    // put in that case.
    checkBrowseMode();
    const int at = findRecord(fields, values, caseInsensitive, partialKey);
    if (at < 0) return false;
    moveTo(at);
    return true;
}

void TTable::moveTo(int recNo) {
    checkBrowseMode();
    m_bof = recNo < 0;
    // The upper bound is the record count itself, the position past the last record. With 3
    // records, -1 gives 0 with m_bof set, and 10 gives 3.
    TDataSet::setRecNo(std::clamp(recNo, 0, std::max(recordCount(), 0)));
    scrolled();
}

void TTable::first() {
    moveTo(0);
    // moveTo(0) clears m_bof, so it is set again afterwards.
    m_bof = true;
}

void TTable::last() {
    moveTo(std::max(recordCount() - 1, 0));
}

void TTable::next() {
    checkBrowseMode();
    TDataSet::next();
    m_bof = false;
    scrolled();
}

void TTable::prior() {
    checkBrowseMode();
    // True just when the move had nowhere to go: from record 1 it lands on 0 with m_bof false, and
    // another call sets it.
    m_bof = recNo() == 0;
    if (recNo() > 0) TDataSet::setRecNo(recNo() - 1);
    scrolled();
}

void TTable::applyFilter(std::function<bool(const TDataSet&)> predicate) {
    checkBrowseMode();
    // A bare predicate replaces a filter given by conditions, so the stored conditions would no
    // longer describe what is shown.
    m_recordFilter = TDataSetFilter();
    TDataSet::setFilter(std::move(predicate));
    m_bof = true;
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->activeChanged();
}

void TTable::setRecordFilter(const TDataSetFilter& filter) {
    std::function<bool(const TDataSet&)> predicate;
    if (!filter.isEmpty()) predicate = filter.predicate(*this);
    applyFilter(std::move(predicate));
    // Stored after applyFilter(), which clears it.
    m_recordFilter = filter;
}

void TTable::setIndexFieldNames(const QString& fields) {
    checkBrowseMode();
    const QStringList key = writeKey();
    const QVariantList current = isEmpty() || eof() ? QVariantList() : keyValues(rowValues());
    // Blanks and empty entries are dropped: " Nome ; ;Data" becomes "Nome;Data". The current
    // record is then found again by key, as its position changes with the order.
    TDataSet::setSort(FieldNameList(fields).join(QLatin1Char(';')));
    if (!current.isEmpty()) {
        const int at = findRecord(key.join(QLatin1Char(';')), QVariant(current));
        if (at >= 0) TDataSet::setRecNo(at);
    }
    m_bof = false;
    for (TDataSource* s : QList<TDataSource*>(m_sources))
        s->activeChanged();
    if (AfterScroll) AfterScroll(*this);
}

QVariant TTable::valueAt(int recNo, const TDataField& field) const {
    if (field.isData()) return TDataSet::valueAt(recNo, field.m_column);
    if (recNo == this->recNo()) return field.value();
    // A calculated or looked-up value reads the record it belongs to.
    auto* self = const_cast<TTable*>(this);
    const int current = this->recNo();
    // Moves through the base class, so neither the sources nor AfterScroll notice the detour.
    self->TDataSet::setRecNo(recNo);
    const QVariant v = field.value();
    self->TDataSet::setRecNo(current);
    return v;
}

// ---- Writing --------------------------------------------------------------------------------

QStringList TTable::writeKey() const {
    // Key fields set by hand take precedence over the primary key, which suits tables without one.
    if (!keyFields.isEmpty()) return keyFields;
    auto* self = const_cast<TTable*>(this);
    if (!m_primaryKeyRead && connection() && !updateTable().isEmpty()) {
        for (const TIndexDef& i : UniqueIndexes(*connection(), updateTable()))
            if (i.primary) self->m_primaryKey = i.fields;
        // Set even when no primary key was found, so the index list is not queried again for the
        // same table.
        self->m_primaryKeyRead = true;
    }
    return m_primaryKey;
}

QVariantList TTable::keyValues(const QVariantList& row) const {
    QVariantList values;
    for (const QString& k : writeKey()) {
        const TDataField* f = findDataField(k);
        // A key field absent from the result gives null, keeping the values in step with
        // writeKey().
        values << (f && f->m_column >= 0 && f->m_column < row.size() ? row[f->m_column]
                                                                     : QVariant());
    }
    return values;
}

// Inserts the non-null fields, or updates those that differ from oldRow, and then reloads the row.
// An update in which nothing differs sends no SQL at all.
void TTable::writeRecord(bool inserting, const QVariantList& oldRow) {
    const QString table = updateTable();
    if (table.isEmpty() || !connection())
        throw EDatabaseError(QStringLiteral("Desculpe, não há uma tabela onde gravar os dados."));
    checkWritable();
    TConnection& c = *connection();
    const QStringList key = writeKey();
    QStringList columns;
    QVariantList values;
    // Returns the marker of the value just added, so call order fixes the numbering: two changed
    // columns and one key give :p1, :p2 and :p3.
    const auto parameter = [&](const QVariant& v) {
        values << v;
        return QStringLiteral(":p%1").arg(values.size());
    };
    if (inserting) {
        QStringList markers;
        for (const auto& f : m_fields)
            if (f->isData() && f->m_column >= 0 && !f->isNull()) {
                columns << f->fieldName();
                markers << parameter(f->value());
            }
        QString text = columns.isEmpty()
                           ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                           : QStringLiteral("INSERT INTO %1 (%2)\nVALUES (%3)")
                                 .arg(table, columns.join(QStringLiteral(", ")),
                                      markers.join(QStringLiteral(", ")));
        const bool server = c.dialect() == dlSqlServer;
        // Sent in the same batch as the INSERT, since SCOPE_IDENTITY() covers just its own scope.
        if (server) text += QStringLiteral("\nSELECT SCOPE_IDENTITY()");
        TStatement s(c, text);
        s.execute(values);
        QVariantList keys = keyValues(rowValues());
        // A key the database numbered comes back from it.
        if (key.size() == 1 && keys.value(0).isNull()) {
            QVariant id;
            if (server && s.returnedRows() && !s.result().isEmpty())
                id = s.result().field(0).value();
            else if (sqlite3* h = c.sqliteHandle(); h && sqlite3_changes(h) > 0)
                id = qlonglong(sqlite3_last_insert_rowid(h));
            if (!id.isNull()) {
                keys[0] = qlonglong(Int64Of(id));
                // Stored in the row as well, because later updates and deletes take their WHERE
                // clause from it.
                setCurrentValue(dataFieldByName(key[0]).m_column, keys[0]);
            }
        }
        reloadRow(key, keys);
        return;
    }
    QStringList sets;
    bool changed = false;
    for (const auto& f : m_fields) {
        if (!f->isData() || f->m_column < 0 || f->m_column >= oldRow.size()) continue;
        if (sameValue(f->value(), oldRow[f->m_column], false, false)) continue;
        sets << f->fieldName() + QStringLiteral(" = ") + parameter(f->value());
        changed = true;
    }
    if (!changed) return;
    // Every write tells when it was made.
    if (TDataField* edicao = findDataField(QStringLiteral("Edicao"));
        edicao && edicao->isData() && edicao->m_column >= 0 &&
        sameValue(edicao->value(), oldRow.value(edicao->m_column), false, false))
        sets << QStringLiteral("Edicao = GETDATE()");
    if (key.isEmpty())
        throw EDatabaseError(QStringLiteral("Desculpe, a tabela %1 não tem chave primária: o "
                                            "registro não pode ser gravado.")
                                 .arg(table));
    QStringList where;
    // The WHERE clause uses the key as it was before the edit, so changing a key field still finds
    // its record. Null parts need IS NULL, because "= NULL" matches nothing.
    const QVariantList oldKeys = keyValues(oldRow);
    for (int i = 0; i < key.size(); ++i)
        where << (oldKeys[i].isNull()
                      ? QStringLiteral("(%1 IS NULL)").arg(key[i])
                      : QStringLiteral("(%1 = %2)").arg(key[i], parameter(oldKeys[i])));
    TStatement s(c, QStringLiteral("UPDATE %1 SET\n  %2\nWHERE %3")
                        .arg(table, sets.join(QStringLiteral(",\n  ")),
                             where.join(QStringLiteral(" AND "))));
    s.execute(values);
    // No row affected means that the old key matches no record any longer, for example after a
    // deletion elsewhere.
    if (s.rowsAffected() == 0) RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
    reloadRow(key, keyValues(rowValues()));
}

void TTable::removeRecord() {
    const QString table = updateTable();
    if (table.isEmpty() || !connection())
        throw EDatabaseError(QStringLiteral("Desculpe, não há uma tabela onde gravar os dados."));
    const QStringList key = writeKey();
    if (key.isEmpty())
        throw EDatabaseError(QStringLiteral("Desculpe, a tabela %1 não tem chave primária: o "
                                            "registro não pode ser excluído.")
                                 .arg(table));
    QStringList where;
    QVariantList values;
    const QVariantList keys = keyValues(rowValues());
    for (int i = 0; i < key.size(); ++i) {
        if (keys[i].isNull()) {
            where << QStringLiteral("(%1 IS NULL)").arg(key[i]);
            continue;
        }
        // Numbered by the values added so far, not by i: with a null first key part, the second
        // one is :p1.
        values << keys[i];
        where << QStringLiteral("(%1 = :p%2)").arg(key[i]).arg(values.size());
    }
    TStatement s(
        *connection(),
        QStringLiteral("DELETE FROM %1\nWHERE %2").arg(table, where.join(QStringLiteral(" AND "))));
    s.execute(values);
    if (s.rowsAffected() == 0) RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
}

// The row as the database completed it (numbered keys, defaults, triggers).
void TTable::reloadRow(const QStringList& key, const QVariantList& values) {
    if (key.isEmpty() || values.size() != key.size()) return;
    // A null key part cannot match with "=", so the row is left as it was written.
    for (const QVariant& v : values)
        if (v.isNull()) return;
    QStringList where;
    for (int i = 0; i < key.size(); ++i)
        where << QStringLiteral("(%1 = :p%2)").arg(key[i]).arg(i + 1);
    TStatement s(*connection(), QStringLiteral("SELECT * FROM %1\nWHERE %2")
                                    .arg(updateTable(), where.join(QStringLiteral(" AND "))));
    s.execute(values);
    const TDataSet& r = s.result();
    if (!r.active() || r.isEmpty()) return;
    for (const auto& f : m_fields) {
        if (!f->isData() || f->m_column < 0) continue;
        const int column = r.fieldIndex(f->fieldName());
        // Columns that the reloaded row lacks keep their values, and converted() gives the rest
        // the form of their fields.
        if (column >= 0) setCurrentValue(f->m_column, f->converted(r.field(column).value()));
    }
}

// ---- TMemoryTable ---------------------------------------------------------------------------

void TMemoryTable::fetch() {
    if (active()) return; // its records are the ones it holds
    // On first opening, the layout comes from the declared data fields, which bindFields() then
    // ties to these columns by name. Calculated and lookup fields need no storage.
    std::vector<TFieldDef> defs;
    for (const auto& f : fields())
        if (f->isData()) defs.push_back({f->fieldName(), f->dataType(), f->size});
    setFields(std::move(defs));
    setActive(true);
}
