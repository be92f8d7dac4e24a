#pragma once

#include "Lib/Db/DataSetFilter.h"
#include "Lib/Db/Query.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TTable;
class TDataSource;

// Field names separated by ";" (blanks around them go).
QStringList FieldNameList(const QString& names);
// The values of a key of count fields: a list gives one value per field, a single value
// (or a list of one) is the value of a one-field key.
QVariantList KeyValueList(const QVariant& values, int count);

// What a dataset is doing with its current record.
enum class TDataSetState {
    Inactive,
    Browse,
    Edit,
    Insert,
    SetKey,
    CalcFields,
    Filter,
    NewValue,
    InternalCalc,
};

// Where a field's value comes from: a column of the result, a calculation, a look-up in
// another dataset by key fields, or the dataset's own internal calculation or aggregate.
enum class TFieldKind { Data, Calculated, Lookup, InternalCalc, Aggregate };

// How a field's text is placed in its width (listings, grids).
enum class TAlignment { LeftJustify, RightJustify, Center };

// What a failed save does next (the post-error handler decides): raise the error, end the
// save silently, or try again.
enum class TDataAction { Fail, Abort, Retry };

// A field of an editable dataset: the value of the current record, how it is typed and
// shown, and the handlers the windows and the input rules attach. Values are kept as the
// database hands them back (integers, doubles, texts, date-times, booleans); money is a
// double rounded to 4 decimals.
class TDataField {
public:
    TDataField(TTable* dataSet, QString name, TFieldType type, int size, TFieldKind kind);
    TDataField(const TDataField&) = delete;
    TDataField& operator=(const TDataField&) = delete;

    TTable* dataSet() const { return m_dataSet; }
    const QString& fieldName() const { return m_name; }
    TFieldType dataType() const { return m_type; }
    TFieldKind fieldKind() const { return m_kind; }
    // A field read from the result (not calculated, not looked up).
    bool isData() const { return m_kind == TFieldKind::Data; }
    bool isInteger() const;
    bool isFloat() const { return m_type == TFieldType::Float; }
    // Money and decimal fields.
    bool isBCD() const { return m_type == TFieldType::BCD || m_type == TFieldType::Currency; }
    bool isNumeric() const { return isInteger() || isFloat() || isBCD(); }
    bool isDateTime() const;
    bool isText() const;

    int size = 0;          // characters of a text field
    int decimals = 0;      // decimal places of a decimal field
    bool currency = false; // a money field
    int tag = 0;           // bits of the input rules (1: a zero is kept, 2: wide range)
    bool required = false;
    bool readOnly = false;
    bool visible = true;
    int displayWidth = 0;
    QString displayFormat;
    QString editFormat;
    QString editMask; // "pattern;keep literals;blank", as the field rules write it
    // The characters typing may put into the field; empty: any.
    QString validChars;
    // Value limits of numeric fields; both 0: no limit.
    double minValue = 0;
    double maxValue = 0;

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& label) { m_label = label; }
    // Numbers are right-justified unless told otherwise, everything else left-justified.
    TAlignment alignment() const;
    void setAlignment(TAlignment alignment) { m_alignment = int(alignment); }

    // A look-up field: the value of lookupResultField in the row of lookupDataSet whose
    // lookupKeyFields equal this dataset's keyFields (names separated by ";").
    TDataSet* lookupDataSet = nullptr;
    QString lookupKeyFields;
    QString lookupResultField;
    QString keyFields;
    // A calculated field's value from the current record.
    std::function<QVariant(const TTable&)> calculate;

    // Handlers. OnSetText takes typed text; OnGetText gives the text of a value (display
    // or edit); OnValidate runs before a new value is kept (raising refuses it, the old
    // value comes back); OnChange after it was kept.
    std::function<void(TDataField&, const QString& text)> OnSetText;
    std::function<QString(const TDataField&, const QVariant& value, bool display)> OnGetText;
    std::function<void(TDataField&)> OnValidate;
    std::function<void(TDataField&)> OnChange;

    // The value of the current record (NULL: an invalid or null QVariant).
    QVariant value() const;
    // The value the record was read with, before it went into edit (a new record: NULL).
    QVariant oldValue() const;
    bool isNull() const;
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    Currency asCurrency() const;
    TDateTime asDateTime() const;
    bool asBoolean() const;

    // Stores a value in the record being edited or inserted: converted to the field's type,
    // checked against the limits and the validation handler, then the change handler.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }
    // The standard conversion of a text (Brazilian numbers and dates; "X", "S" or "1" for
    // true); an empty text clears the field.
    void setAsString(const QString& text);
    // Typed text: the text-entry handler, else the standard conversion.
    void setText(const QString& text);
    // The value a text stands for by the standard conversion (raises what setAsString
    // would); an empty text is NULL.
    QVariant valueOfText(const QString& text) const;

    // The text to edit and the text to show of the current value, or of any value.
    QString text() const { return textOf(value(), false); }
    QString displayText() const { return textOf(value(), true); }
    QString textOf(const QVariant& value, bool display) const;

    // The field can take a value now: not read-only, a data field of a dataset that may be
    // written.
    bool canModify() const;
    // Asks the controls bound to this field to take the focus.
    void focusControl();

private:
    friend class TTable;
    QVariant converted(const QVariant& value) const;
    QVariant lookupValue() const;
    void checkRange(const QVariant& value) const;

    TTable* m_dataSet;
    QString m_name;
    TFieldType m_type;
    TFieldKind m_kind;
    QString m_label;
    int m_alignment = -1; // -1: by the type
    int m_column = -1;    // in the dataset's result; -1: none (not opened, or not a column)
    bool m_persistent = false;
};

// What a control (or a model) of a window keeps of its data source: told when the dataset
// opens or closes, changes state or record, and asked to write what was typed before the
// record is saved.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(TDataSource* source);
    TTable* dataSet() const;

protected:
    friend class TDataSource;
    virtual void activeChanged() {}
    virtual void stateChanged() {}
    // field null: the whole record (opened, moved, saved, cancelled).
    virtual void recordChanged(TDataField* field) { Q_UNUSED(field); }
    // Writes what was typed and not yet stored; raising ends the save.
    virtual void updateData() {}
    // Takes the focus when bound to the field; true when it did.
    virtual bool focusField(TDataField& field) {
        Q_UNUSED(field);
        return false;
    }

private:
    TDataSource* m_dataSource = nullptr;
};

// Ties a dataset to the controls of a window. A window's data sources are its children,
// so the window finds them; the dataset may belong to another window or to a data module
// and outlive them.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr, const QString& name = QString());
    ~TDataSource() override;

    TTable* dataSet() const { return m_dataSet; }
    void setDataSet(TTable* dataSet);

    // A browsing record goes into edit when a bound control is typed into.
    bool autoEdit = true;
    // Bit 1: the window does not open and close this source's dataset by itself.
    int tag = 0;
    // Before the controls write into the record (the save of a record-editing window).
    std::function<void()> OnUpdateData;

    TDataSetState state() const;
    // Editing, inserting or setting a key.
    bool editing() const;
    // Puts a browsing record in edit when the source auto-edits; true when it is editable.
    bool edit();

    const QList<TDataLink*>& links() const { return m_links; }

Q_SIGNALS:
    void stateChange();
    void dataChange(TDataField* field);

private:
    friend class TDataLink;
    friend class TDataField;
    friend class TTable;
    void activeChanged();
    void stateChanged();
    void recordChanged(TDataField* field);
    void updateData();
    bool focusField(TDataField& field);

    TTable* m_dataSet = nullptr;
    QList<TDataLink*> m_links;
};

// A dataset whose records are edited, inserted and deleted: over a table (all its rows),
// over a statement (with parameters; its FROM names the table written), or in memory
// (TMemoryTable). Saving writes the changed fields with bound statements on the dataset's
// connection, by the table's key; new rows come back as the database completed them
// (numbered keys, defaults).
class TTable : public TQuery {
public:
    explicit TTable(TConnection* connection = nullptr);
    ~TTable() override;

    // Over a table: "SELECT * FROM table".
    void setTableName(const QString& table);
    const QString& tableName() const { return m_tableName; }
    // True when the records come from a statement rather than a table.
    bool isQuery() const { return m_tableName.isEmpty(); }
    // The table the records are written to: the table name, or the one table the
    // statement's FROM clause names.
    QString updateTable() const;
    // The key the records are written by; empty: the table's primary key.
    QStringList keyFields;
    // Nothing is written (a lookup list).
    bool readOnly = false;
    // The window or module the dataset belongs to (where its controls are looked for).
    QObject* owner = nullptr;

    // Fields. A field added before the dataset opens is persistent: it keeps its properties
    // and handlers across openings; the other columns get fields when the dataset opens,
    // and fieldSetup runs for each of them.
    TDataField& addField(const QString& name, TFieldType type, int size = 0,
                         TFieldKind kind = TFieldKind::Data);
    const std::vector<std::unique_ptr<TDataField>>& fields() const { return m_fields; }
    TDataField* findDataField(const QString& name) const;
    // Raises "Campo 'X' não encontrado." when there is none.
    TDataField& dataFieldByName(const QString& name) const;
    std::function<void(TDataField&)> fieldSetup;

    TDataSetState state() const { return m_state; }
    bool editing() const;
    // A field changed since the record went into edit or insert.
    bool modified() const { return m_modified; }

    void open() override;
    void close() override;
    // Runs the statement again, staying on the record of the same key when it is still there.
    void requery() override;
    void refresh() { requery(); }

    void edit();
    // A new record after the visible ones; OnNewRecord fills it.
    void insert();
    void append() { insert(); }
    void post();
    void cancel();
    void deleteRecord();
    // Saves a record being edited or inserted (before the dataset moves or closes).
    void checkBrowseMode();

    // Moves to the record whose fields (";"-separated) equal the values (one value, or a
    // list); false, staying where it was, when there is none.
    bool locate(const QString& fields, const QVariant& values, bool caseInsensitive = false,
                bool partialKey = false);
    // The visible record with those values, or -1.
    int findRecord(const QString& fields, const QVariant& values, bool caseInsensitive = false,
                   bool partialKey = false) const;
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int recNo);
    bool bof() const { return m_bof; }
    // Keeps only the records for which the predicate holds (reading the current record).
    void applyFilter(std::function<bool(const TDataSet&)> predicate);
    // Keeps only the records the filter lets through (an empty one shows them all); the
    // filter stays with the table until another replaces it.
    void setRecordFilter(const TDataSetFilter& filter);
    const TDataSetFilter& recordFilter() const { return m_recordFilter; }
    // The order of the records: fields separated by ";" (an index of the table), the
    // current record staying current; empty: the order the rows were read in.
    void setIndexFieldNames(const QString& fields);
    const QString& indexFieldNames() const { return sort(); }

    // The rows of the table as it was read, the current one being edited (for the grids).
    QVariant valueAt(int recNo, const TDataField& field) const;

    // Events.
    std::function<void(TTable&)> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    std::function<void(TTable&)> BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    std::function<void(TTable&)> BeforePost, AfterPost, BeforeCancel, AfterCancel;
    std::function<void(TTable&)> BeforeDelete, AfterDelete, OnNewRecord, AfterScroll;
    std::function<void(TTable&, const EDatabaseError&, TDataAction&)> OnPostError;

    // The data sources tied to this dataset.
    const QList<TDataSource*>& dataSources() const { return m_sources; }

protected:
    // Fetches the records (the statement; a memory table has none to fetch).
    virtual void fetch();
    // Writes the record being saved; oldRow holds its values when it went into edit.
    virtual void writeRecord(bool inserting, const QVariantList& oldRow);
    // Removes the current record from the table.
    virtual void removeRecord();

private:
    friend class TDataField;
    friend class TDataSource;
    void bindFields();
    void refineTypes();
    void setState(TDataSetState state);
    void checkActive() const;
    void checkWritable() const;
    void fieldChanged(TDataField& field);
    void notifyRecord(TDataField* field);
    void scrolled();
    void checkRequired();
    QStringList writeKey() const;
    QVariantList keyValues(const QVariantList& row) const;
    void reloadRow(const QStringList& key, const QVariantList& values);

    QString m_tableName;
    std::vector<std::unique_ptr<TDataField>> m_fields;
    QList<TDataSource*> m_sources;
    TDataSetState m_state = TDataSetState::Inactive;
    QVariantList m_oldRow; // the record as it was when it went into edit
    int m_insertFrom = 0;  // the record that was current before an insert
    bool m_modified = false;
    bool m_bof = true;
    bool m_refined = false;   // the declared column types were read
    QStringList m_primaryKey; // read once per table
    TDataSetFilter m_recordFilter;
    bool m_primaryKeyRead = false;
};

// A table that lives in memory only (the parameter tables of the dialogs): its records are
// the ones inserted since it opened, and saving stores them there.
class TMemoryTable : public TTable {
public:
    TMemoryTable() = default;

protected:
    void fetch() override;
    void writeRecord(bool, const QVariantList&) override {}
    void removeRecord() override {}
};
