/*
 * Keeps a fetched result in memory as raw rows plus m_visible, a list of row numbers that gives
 * the filtered and sorted order. Moving, counting and reading go through that list, while loading
 * fills the raw rows. rebuildView makes the list anew when a filter or sort is set or the data set
 * is activated, and its callers then go back to the first record. A TField holds just the data set
 * and a column number, so it reads whichever record is current at that moment; the free functions
 * turn the stored variants into the type asked for.
 */
#include "Lib/Db/DataSet.h"

#include "platform/Errors.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

// ---- TField ---------------------------------------------------------------------------

const QString& TField::fieldName() const {
    return def().name;
}
// fieldDef uses a checked at(), so a field from findField with index -1 throws std::out_of_range
// here and in fieldName, while its value simply reads as NULL.
const TFieldDef& TField::def() const {
    return m_dataSet->fieldDef(m_index);
}
QVariant TField::value() const {
    return m_dataSet->value(m_index);
}
bool TField::isNull() const {
    return value().isNull();
}
QString TField::asString() const {
    return StringOf(value());
}
int TField::asInteger() const {
    return int(asInt64());
}
qint64 TField::asInt64() const {
    return Int64Of(value());
}
double TField::asFloat() const {
    return value().toDouble();
}
Currency TField::asCurrency() const {
    return Currency::fromVariant(value());
}
bool TField::asBoolean() const {
    return BooleanOf(value());
}
TDateTime TField::asDateTime() const {
    return DateTimeOf(value());
}

bool IsNumericVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

QString StringOf(const QVariant& v) {
    if (v.isNull()) return QString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as 0.3, not
    // 0.30000000000000004.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Doubles and decimal texts are rounded half away from zero: 2.5 gives 3 and -2.5 gives -3. A text
// is tried as an integer first, which keeps digits of large numbers that a double would round; a
// text that is no number gives 0.
qint64 Int64Of(const QVariant& v) {
    if (v.typeId() == QMetaType::LongLong) return *static_cast<const qlonglong*>(v.constData());
    if (v.typeId() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : qint64(std::llround(v.toString().toDouble()));
    }
    return v.toLongLong();
}

bool BooleanOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
    }
    // toBool catches fractions such as 0.4, which toLongLong turns into 0.
    return v.toLongLong() != 0 || v.toBool();
}

TDateTime DateTimeOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return TDateTime::fromQDateTime(v.toDateTime());
    case QMetaType::QDate:
        return TDateTime::fromQDateTime(v.toDate().startOfDay());
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return TDateTime(v.toDouble());
    default:
        return TDateTime::fromText(v.toString());
    }
}

// ---- TDataSet -------------------------------------------------------------------------

TFieldLayout::TFieldLayout(std::vector<TFieldDef> defs) : fields(std::move(defs)) {
    index.reserve(fields.size());
    for (int i = 0; i < int(fields.size()); ++i)
        index.insert(fields[size_t(i)].name, i);
}

namespace {
// One shared layout without columns stands in wherever there is none, so m_layout is never null
// and fieldCount or fieldIndex can use it unchecked.
const std::shared_ptr<const TFieldLayout>& noFields() {
    static const auto empty = std::make_shared<const TFieldLayout>(std::vector<TFieldDef>{});
    return empty;
}
} // namespace

TDataSet::TDataSet() : m_layout(noFields()) {}

void TDataSet::setFields(std::vector<TFieldDef> fields) {
    setLayout(std::make_shared<const TFieldLayout>(std::move(fields)));
}

// Rows hold their values by column position, so a new layout has to drop the old rows. The filter
// and sort stay set.
void TDataSet::setLayout(std::shared_ptr<const TFieldLayout> layout) {
    m_layout = layout ? std::move(layout) : noFields();
    m_rows.clear();
    m_visible.clear();
    m_recNo = 0;
}

void TDataSet::appendRow(QVariantList row) {
    m_rows.push_back(std::move(row));
    // With a filter or sort set, the row's place is not known yet, so it stays out of the view
    // until the next rebuildView, which setActive(true) runs after loading.
    if (!m_filter && m_sort.isEmpty()) m_visible.push_back(int(m_rows.size()) - 1);
}

void TDataSet::clear() {
    m_layout = noFields();
    m_rows.clear();
    m_visible.clear();
    m_recNo = 0;
    m_active = false;
}

// The layout is shared, the rows are moved, and the other data set ends up empty and inactive.
// setActive comes last because it rebuilds the view over the new rows; a kept sort that names a
// field the new layout lacks raises EDatabaseError there.
void TDataSet::takeResult(TDataSet& other) {
    m_layout = other.m_layout;
    m_rows = std::move(other.m_rows);
    other.clear();
    setActive(true);
}

// Deactivating leaves rows and view in place; clear is what drops them.
void TDataSet::setActive(bool active) {
    m_active = active;
    if (active) rebuildView();
    m_recNo = 0;
}

QStringList TDataSet::fieldNames() const {
    QStringList names;
    for (const TFieldDef& f : m_layout->fields)
        names << f.name;
    return names;
}

int TDataSet::fieldIndex(const QString& name) const {
    return m_layout->index.value(name);
}

TField TDataSet::field(int index) const {
    return TField(this, index);
}

TField TDataSet::fieldByName(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(name));
    return TField(this, i);
}

TField TDataSet::findField(const QString& name) const {
    return TField(this, fieldIndex(name));
}

// Turns the current record into a raw row number. While a filter runs, m_visible is still being
// built, so the row under test is given instead. After the last record, or in an empty view, the
// result is -1 and reads give NULL.
int TDataSet::rowIndex() const {
    if (m_evaluating) return m_evalRow;
    if (m_recNo < 0 || m_recNo >= int(m_visible.size())) return -1;
    return m_visible[m_recNo];
}

QVariant TDataSet::value(int field) const {
    const int row = rowIndex();
    if (row < 0 || field < 0 || field >= fieldCount()) return QVariant();
    const QVariantList& r = m_rows[row];
    return field < r.size() ? r[field] : QVariant();
}

QVariant TDataSet::value(const QString& name) const {
    return fieldByName(name).value();
}

QVariantList TDataSet::rowValues() const {
    const int row = rowIndex();
    return row < 0 ? QVariantList() : m_rows[row];
}

QVariant TDataSet::valueAt(int recNo, int field) const {
    if (recNo < 0 || recNo >= recordCount() || field < 0 || field >= fieldCount())
        return QVariant();
    const QVariantList& r = m_rows[m_visible[recNo]];
    return field < r.size() ? r[field] : QVariant();
}

// The view is not rebuilt, so an edited record keeps its place even when it no longer fits the
// filter or sort.
void TDataSet::setCurrentValue(int field, const QVariant& value) {
    const int row = rowIndex();
    if (row < 0 || field < 0 || field >= fieldCount()) return;
    QVariantList& r = m_rows[row];
    // A row may hold fewer values than there are fields: writing field 4 of a row with two values
    // first pads positions 2 to 4 with NULL.
    while (r.size() <= field)
        r.append(QVariant());
    r[field] = value;
}

// Unlike appendRow, this shows the record at the end whatever the filter and sort say, until the
// next rebuild.
void TDataSet::appendRecord(QVariantList row) {
    m_rows.push_back(std::move(row));
    m_visible.push_back(int(m_rows.size()) - 1);
    m_recNo = int(m_visible.size()) - 1;
}

void TDataSet::removeCurrentRecord() {
    const int row = rowIndex();
    if (row < 0) return;
    m_rows.erase(m_rows.begin() + row);
    m_visible.erase(m_visible.begin() + m_recNo);
    // Raw rows behind the erased one moved up by one, so their numbers must follow: removing row 0
    // from the view {2, 0, 1} leaves {2, 1}, which becomes {1, 0}. m_recNo stays, so the next
    // record becomes current, or the previous one when the last was removed.
    for (int& v : m_visible)
        if (v > row) --v;
    if (m_recNo >= int(m_visible.size()) && m_recNo > 0) m_recNo = int(m_visible.size()) - 1;
}

void TDataSet::setFilter(std::function<bool(const TDataSet&)> predicate) {
    m_filter = std::move(predicate);
    rebuildView();
    m_recNo = 0;
}

void TDataSet::clearFilter() {
    setFilter({});
}

void TDataSet::setSort(const QString& fields) {
    m_sort = fields.trimmed();
    rebuildView();
    m_recNo = 0;
}

namespace {
// Three-way comparison for sorting: NULLs are equal to each other and come before any value, hence
// last in a descending sort.
int compareValues(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // What the engine hands back most: two integers, two texts.
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
        const qint64 x = *static_cast<const qlonglong*>(a.constData());
        const qint64 y = *static_cast<const qlonglong*>(b.constData());
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(*static_cast<const QString*>(a.constData()),
                                *static_cast<const QString*>(b.constData()), Qt::CaseInsensitive);
    if (IsNumericVariant(a) && IsNumericVariant(b)) {
        // Whole numbers are compared as 64-bit integers, because a double is exact only up to
        // 2^53.
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}
} // namespace

void TDataSet::rebuildView() {
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    if (m_filter) {
        // Makes value() read row m_evalRow for the predicate, whatever m_recNo says.
        m_evaluating = true;
        for (int i = 0; i < int(m_rows.size()); ++i) {
            m_evalRow = i;
            if (m_filter(*this)) m_visible.push_back(i);
        }
        m_evaluating = false;
    } else {
        for (int i = 0; i < int(m_rows.size()); ++i)
            m_visible.push_back(i);
    }
    if (m_sort.isEmpty()) return;
    struct Key {
        int field;
        bool descending;
    };
    std::vector<Key> keys;
    // Splits the sort text into keys in order of weight: "Name DESC; Id" gives Name descending,
    // then Id ascending. An unknown field raises EDatabaseError.
    for (QString part :
         m_sort.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool desc = false;
        if (part.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            desc = true;
            part.chop(5);
        } else if (part.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            part.chop(4);
        }
        const int f = fieldIndex(part.trimmed());
        if (f < 0)
            throw EDatabaseError(QStringLiteral("Campo '%1' não encontrado.").arg(part.trimmed()));
        keys.push_back({f, desc});
    }
    // Records equal in every key keep their raw order. A descending key flips the test rather than
    // the finished list, so ties stay in that order there too.
    std::stable_sort(m_visible.begin(), m_visible.end(), [&](int x, int y) {
        for (const Key& k : keys) {
            const QVariantList& rx = m_rows[x];
            const QVariantList& ry = m_rows[y];
            const int c = compareValues(k.field < rx.size() ? rx[k.field] : QVariant(),
                                        k.field < ry.size() ? ry[k.field] : QVariant());
            if (c != 0) return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
}
