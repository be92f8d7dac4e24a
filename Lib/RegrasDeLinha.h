#pragma once

#include <QList>
#include <QString>

// A role a row may be shown to: its number, its name and whether the row's rules name it.
struct TRegraDeLinha {
    int Codigo = 0;
    QString Descricao;
    bool Marcada = false;
};

// The roles a rules column of a table can hold: the column's type bounds them (INT: roles 1
// to 30, BIGINT: 1 to 60), and a role is in the rules when the bit 2 to the power of its
// number is set. Raises "Desculpe, campo "T.F" não encontrado." for a column the table
// does not have and "Desculpe, o campo "T.F" não está em um formato numérico válido." for
// any other type.
class TRegrasDeLinha {
public:
    // rules: the decimal text of the bit set (anything else reads as no role).
    TRegrasDeLinha(const QString& table, const QString& field, const QString& rules);

    QList<TRegraDeLinha> Regras; // by number
    int Maximo = 0;              // the highest role the column can hold

    // The decimal text of the bit set of the checked roles.
    QString Texto() const;
};
