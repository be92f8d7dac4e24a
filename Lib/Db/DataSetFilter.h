#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class TDataSet;
class TTable;

// How a field is compared with a value in a filter.
enum class TFilterOperator { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };

// One comparison: a field of the dataset, an operator and a value. The value is a value of
// the field's type, or a text read by that type ("10,50", "05/03/2024"); NULL with = or <>
// tests for an empty field.
struct TFilterCondition {
    QString field;
    TFilterOperator op = TFilterOperator::Equal;
    QVariant value;
};

// The filter of a dataset, kept as conditions and never as text to paste: the records are
// tested against it in memory, and a statement gets it as a condition whose values are
// bound parameters. Texts compare without regard to case unless caseSensitive; a text
// value ending in "*" matches the beginning of the field unless partialCompare is off.
class TDataSetFilter {
public:
    TDataSetFilter() = default;

    // Every "field = value" of the list, all of them holding (the form page of the
    // properties dialog); empty values are left out.
    static TDataSetFilter Equalities(const QList<QPair<QString, QVariant>>& values);
    // A typed expression: comparisons of a field ("[Nome]" or Nome) with a value (a text in
    // single quotes, a quote inside written twice; a number; NULL) by =, <>, <, >, <=, >=,
    // joined by AND and OR, with parentheses. Raises "Expressão de filtro inválida: ...".
    static TDataSetFilter Parse(const QString& expression);

    bool isEmpty() const { return m_root.kind == Node::None; }
    // Only equalities joined by AND: each field once, as the form page shows them.
    bool isEqualities() const;
    QList<QPair<QString, QVariant>> equalities() const;
    // The expression as it is typed (texts quoted, quotes inside doubled).
    QString text() const;

    bool caseSensitive = false;
    bool partialCompare = true;

    // The test of the current record of the table, its values read by the fields' types.
    // Raises for a field the table does not have or a value its field cannot hold.
    std::function<bool(const TDataSet&)> predicate(const TTable& table) const;
    // The condition for a statement over the table: every value is appended to params and
    // written as a parameter (":F1", ":F2", ...); column gives how a field is written in the
    // statement (default: its name).
    QString sqlCondition(const TTable& table, QVariantList& params,
                         const std::function<QString(const QString&)>& column = {}) const;

private:
    struct Node {
        enum Kind { None, Condition, And, Or } kind = None;
        TFilterCondition condition;
        std::vector<Node> children;
    };
    friend class TFilterParser;
    Node m_root;
};
