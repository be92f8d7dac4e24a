#pragma once

#include "Lib/Forms/dl.h"
#include "Lib/RegrasDeLinha.h"

#include <memory>

class QListWidget;

// The row-rules dialog ("Regras"): the roles a row may be shown to, checked in a list;
// ">>" checks them all and "<<" none. OK keeps the decimal text of the checked roles' bits
// in FRegras.
class T_fmDB_Regras : public T_fmDL {
    Q_OBJECT
public:
    // Raises what reading the column and its roles raises.
    T_fmDB_Regras(const QString& table, const QString& field, const QString& rules,
                  QWidget* parent = nullptr);
    ~T_fmDB_Regras() override;

    QString FTableName;
    QString FFieldName;
    QString FRegras;
    QListWidget* clRegras;
    QPushButton* buTodas;
    QPushButton* buNenhuma;

    void buOKClick() override;

private:
    void updateButtons();
    std::unique_ptr<TRegrasDeLinha> m_regras;
};

// The row-rules dialog on a table's rules column: true, with the new rules, when OK was
// pressed.
bool ShowRowRules(const QString& table, const QString& field, QString& rules,
                  QWidget* parent = nullptr);
