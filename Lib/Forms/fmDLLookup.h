#pragma once

#include "Lib/Db/Table.h"
#include "Lib/Forms/DataForms.h"
#include "Lib/Forms/dl.h"

class QLineEdit;
class TDBGrid;

// What a lookup is asked: where to search, what to show and what to return.
struct TLookupArgs {
    TConnection* connection = nullptr; // null: the session connection
    QWidget* owner = nullptr;          // the control the lookup was opened for
    QString table;                     // a table or a FROM expression
    T_dsClass formClass;               // the register form of the table, if any
    QString condition;
    QString displayFieldNames; // ";"-separated titles, each "Label[:options]"
    QString displayFields;     // ";"-separated; the first orders the rows (default: result fields)
    QString resultFields;      // ";"-separated fields returned
    QString keyValue;          // the text searched at once; "+": a new row, no dialog
    QString keyField;          // the field searched by its beginning; empty: no search box
};

// The lookup dialog ("Localizar"): the rows of a table whose key field begins with what is
// typed, in a grid; OK, Enter or a double click returns the chosen row's result fields.
// "Novo" (F5) and "Editar" (F2) open the table's register form as the user's rights
// allow. Typing that narrows the last search filters the rows already read; anything else
// reads them again.
class T_fmDLLookup : public T_dn {
    Q_OBJECT
public:
    explicit T_fmDLLookup(const TLookupArgs& args, QWidget* parent = nullptr);
    ~T_fmDLLookup() override;

    QLineEdit* edLookup;
    TDBGrid* grLookup;
    QPushButton* buNovo;
    QPushButton* buEditar;
    QPushButton* buVisualizar;
    TTable qeLookup;

    // The chosen row: the value of the one result field, or a list of their values.
    const QVariant& ResultValues() const { return m_result; }
    const QString& Criteria() const { return m_criteria; }
    // How many times the rows were read from the database.
    int QueryRuns() const { return m_queryRuns; }

    void Search(const QString& text);
    void buOKClick() override;
    void buNovoClick();
    void buEditarClick(bool viewOnly);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reopen();
    void setUpColumns();
    void choose();
    void fitToOwner();

    TLookupArgs m_args;
    TDataSource* m_source;
    QString m_criteria;
    QVariant m_result;
    int m_queryRuns = 0;
    bool m_columnsSet = false;
};

// Finds a row through the lookup dialog (or at once, when the search finds one row); with
// the key value "+", creates one with the register form instead. True with a result.
bool Lookup(const TLookupArgs& args, QVariant& result);
