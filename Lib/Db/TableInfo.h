#pragma once

#include "Lib/Db/FieldType.h"

#include <QString>
#include <QStringList>
#include <vector>

class TConnection;

// A column of a table or view as the database declares it.
struct TColumnInfo {
    QString name;
    TFieldType type = TFieldType::Unknown;
    int size = 0;          // characters of a text column
    int scale = 0;         // decimal places of a decimal column
    bool currency = false; // a money column
    bool required = false; // NOT NULL
};

// An index of a table: its fields in order; the primary key is one of the unique ones.
struct TIndexDef {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = true;
};

// The field type of a declared column type ("VARCHAR(60)", "NUMERIC", "DATETIME"), with
// the size and scale the declaration gives.
TFieldType DeclaredFieldType(const QString& declared, int* size = nullptr, int* scale = nullptr);

// The columns of a table or view, in order; empty when the database does not know it.
std::vector<TColumnInfo> TableColumns(TConnection& connection, const QString& table);

// The unique indexes of a table: the primary key first, then by name without regard to
// case. A table whose key is its row id (SQLite) has that key as its primary index.
std::vector<TIndexDef> UniqueIndexes(TConnection& connection, const QString& table);
// Every index of a table, unique or not, in the same order.
std::vector<TIndexDef> TableIndexes(TConnection& connection, const QString& table);
