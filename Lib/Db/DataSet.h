#pragma once

#include "Lib/Db/FieldType.h"
#include "Lib/Db/NameIndex.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// The description of one column of a dataset.
struct TFieldDef {
    QString name;
    TFieldType type = TFieldType::Unknown;
    int size = 0;
};

class TDataSet;

// A value that is a number (integers, doubles, booleans).
bool IsNumericVariant(const QVariant& value);
// Reads of a database value as the fields give them (a NULL reads as 0, empty or false).
QString StringOf(const QVariant& value);
qint64 Int64Of(const QVariant& value);
bool BooleanOf(const QVariant& value);
TDateTime DateTimeOf(const QVariant& value);

// The fields of a result and their index by name; results of one statement share it.
struct TFieldLayout {
    explicit TFieldLayout(std::vector<TFieldDef> defs);
    std::vector<TFieldDef> fields;
    TNameIndex index; // name (any case) -> first field of that name
};

// A read view of one value of the current record.
class TField {
public:
    TField(const TDataSet* dataSet, int index) : m_dataSet(dataSet), m_index(index) {}
    const QString& fieldName() const;
    const TFieldDef& def() const;
    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    qint64 asInt64() const;
    double asFloat() const;
    Currency asCurrency() const;
    bool asBoolean() const;
    TDateTime asDateTime() const;

private:
    const TDataSet* m_dataSet;
    int m_index;
};

// A result set fetched completely into memory: fields by name (without regard to case;
// with two columns of one name, the first), a current record, record count, filter and
// sort. The engine's cursor is finished before the data reaches here.
class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet() = default;

    // Loading (the query layer fills it).
    void setFields(std::vector<TFieldDef> fields);
    void setLayout(std::shared_ptr<const TFieldLayout> layout);
    void appendRow(QVariantList row);
    void clear();
    // Takes the fields and rows of another dataset; keeps this one's filter, sort and tag.
    void takeResult(TDataSet& other);

    bool active() const { return m_active; }
    void setActive(bool active);

    int fieldCount() const { return int(m_layout->fields.size()); }
    const TFieldDef& fieldDef(int index) const { return m_layout->fields.at(index); }
    const std::vector<TFieldDef>& fieldDefs() const { return m_layout->fields; }
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // -1 when absent
    TField field(int index) const;
    // Raises "Campo 'X' não encontrado." when the dataset has no such field.
    TField fieldByName(const QString& name) const;
    TField operator[](const QString& name) const { return fieldByName(name); }
    TField findField(const QString& name) const; // index -1 when absent: check with hasField
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Visible records (after the filter), in the current order.
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    void first() { m_recNo = 0; }
    void next() {
        if (m_recNo < recordCount()) ++m_recNo;
    }
    void last() { m_recNo = recordCount() ? recordCount() - 1 : 0; }
    bool eof() const { return m_recNo >= recordCount(); }
    int recNo() const { return m_recNo; }
    void setRecNo(int recNo) { m_recNo = recNo; }
    QVariant value(int field) const;
    QVariant value(const QString& name) const;
    QVariantList rowValues() const;
    // The value of a field of a visible record, without moving to it.
    QVariant valueAt(int recNo, int field) const;

    // Editing (the editable datasets): a value of the current record, a new record after
    // the visible ones (made current), and the removal of the current record.
    void setCurrentValue(int field, const QVariant& value);
    void appendRecord(QVariantList row);
    void removeCurrentRecord();

    // Keeps only the records for which the predicate (reading the current record) holds.
    void setFilter(std::function<bool(const TDataSet&)> predicate);
    void clearFilter();
    bool filtered() const { return bool(m_filter); }
    // Orders the records by fields separated by ";" or ",", each optionally followed by
    // " DESC"; the sort is stable. An empty text restores the order of the result.
    void setSort(const QString& fields);
    const QString& sort() const { return m_sort; }

    // Free use of the owner: counted opens (OpenDataSet) or the pool slot (OpenQuery).
    int tag = 0;
    QString name; // for messages ("owner.name:")
    QString ownerName;

private:
    void rebuildView();
    int rowIndex() const;

    std::shared_ptr<const TFieldLayout> m_layout;
    std::vector<QVariantList> m_rows;
    std::vector<int> m_visible;
    std::function<bool(const TDataSet&)> m_filter;
    QString m_sort;
    int m_recNo = 0;
    bool m_active = false;
    bool m_evaluating = false; // the filter reads raw rows while the view is rebuilt
    int m_evalRow = 0;
};
