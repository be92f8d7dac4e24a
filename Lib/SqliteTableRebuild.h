#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TConnection;

// The definition of an SQLite table (its CREATE TABLE text) taken apart: the column
// definitions and table constraints between the outer parentheses, each kept as written,
// and what follows them (WITHOUT ROWID, STRICT). Quoted texts, quoted names and comments
// are never split.
struct TSqliteTableText {
    struct Part {
        QString text;   // as written, trimmed
        QString column; // the column's name, empty for a table constraint
    };
    std::vector<Part> parts;
    QString tail;

    // False when the text is not a CREATE TABLE with a column list.
    bool parse(const QString& createTable);
    int columnIndex(const QString& name) const; // -1 when absent (any letter case)
    QString text(const QString& tableName) const;
};

// A column definition edited in place: its type replaced, NOT NULL stated or removed, its
// default replaced; COLLATE, CHECK, REFERENCES, GENERATED and the other clauses stay.
QString EditColumnDefinition(const QString& definition, const QString& type, bool notNull,
                             const QString& defaultValue);
// The same without the column's PRIMARY KEY clause.
QString WithoutPrimaryKey(const QString& definition);

// What SQLite's ALTER TABLE cannot change, made by building the table again: a new table
// with the edited definition, the rows copied, the old table dropped and the new one given
// its name, its indexes and triggers made again. Everything in one transaction: a failure
// leaves the table as it was. Views and the triggers of other objects name the table by
// its name and keep working; AUTOINCREMENT numbering continues where it was.
class TSqliteTableRebuild {
public:
    TSqliteTableRebuild(TConnection& connection, QString table);

    // An existing column's new type and nullability; when it becomes NOT NULL its NULLs
    // are replaced by fill as the rows are copied. An empty type or default keeps the
    // column's own.
    void changeColumn(const QString& column, const QString& type, bool notNull, const QString& fill,
                      const QString& defaultValue);
    // A new column; fill gives the value of the existing rows when the column is NOT NULL
    // without a default.
    void addColumn(const QString& column, const QString& definition, const QString& fill);
    // Replaces the primary key; an identity column keeps or gets AUTOINCREMENT.
    void setPrimaryKey(const QStringList& columns, const QString& constraintName,
                       bool autoIncrement);
    void addConstraint(const QString& constraint);

    bool empty() const;
    // The new definition, read from the table's current one.
    QString newDefinition();
    // The statements of the rebuild, as run (for the report).
    const QStringList& statements() const { return m_statements; }
    // Raises with the engine's message; nothing has changed then.
    void run();

private:
    struct Change {
        QString column, type, fill, defaultValue;
        bool notNull = false;
    };
    struct Added {
        QString column, definition, fill;
    };
    QString currentDefinition();
    void exec(const QString& statement);

    TConnection& m_connection;
    QString m_table;
    std::vector<Change> m_changes;
    std::vector<Added> m_added;
    QStringList m_primaryKey;
    QString m_primaryKeyName;
    bool m_autoIncrement = false;
    QStringList m_constraints;
    QStringList m_statements;
};
