#pragma once

#include "Lib/ConsoleSQL.h"
#include "Lib/Forms/dl.h"

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStandardItemModel;
class QTableView;

// The SQL console: the statements of the memo run, batch by batch (a line "GO" ends one),
// on a connection of the console's own; a batch that returns rows shows them in the
// result grid, any other says how many rows it changed. The texts run successfully make a
// history of 13. It stays open after OK.
class T_fmDLSQL : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLSQL(QWidget* parent = nullptr);
    ~T_fmDLSQL() override;

    QPlainTextEdit* meSQL;
    QComboBox* cbSQL;
    QTableView* grResultado;
    QLabel* lbConexao;

    TConsoleSQL& console() { return *m_console; }
    const TSqlHistory& history() const { return m_history; }
    // The rows the grid shows (the last batch that returned any).
    QStandardItemModel* adDataSet() const { return m_model; }

    void buOKClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillHistory();
    void chooseHistory(int index);
    void showRows(const TDataSet& rows);
    QStringList memoLines() const;

    std::unique_ptr<TConsoleSQL> m_console;
    TSqlHistory m_history;
    QStandardItemModel* m_model;
    bool m_filled = false;
};
