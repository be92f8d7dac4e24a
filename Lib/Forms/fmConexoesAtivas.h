#pragma once

#include "Lib/Db/Table.h"

#include <QWidget>

class QPushButton;
class TDBGrid;
class TDataSource;
class T_fm;

// The sessions live now, a window of its own: connection, user, computer, start, program,
// and a column that reads "Conexão corrente" on this session and "Enviar mensagem..." on
// the others. A click there, or a double click on another session's row, writes a message
// to its user. "Atualizar" reads the sessions again.
class T_fmConexoesAtivas : public QWidget {
    Q_OBJECT
public:
    explicit T_fmConexoesAtivas(QWidget* owner = nullptr);
    ~T_fmConexoesAtivas() override;

    T_fm* fm() const { return m_fm; }
    // The statement of the list, over the session module's query of the live sessions.
    static QString Statement(const QString& liveConnectionsQuery);

    // Opens the new message dialog for the user of the current row, unless it is this
    // session's.
    void SendMessage();

    TTable qeConexoes;
    TDataSource* dsConexoes;
    TDBGrid* grConexoes;
    QPushButton* buAtualizar;
    QPushButton* buFechar;

protected:
    void showEvent(QShowEvent* event) override;

private:
    T_fm* m_fm;
    bool m_located = false;
};
