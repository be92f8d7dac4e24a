#pragma once

#include "Lib/Forms/dl.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;
class TConnection;

// "Sincronizar estruturas": brings the database of a connection up to a synchronisation
// file. An administrator's name and password are confirmed first; then the run (a verified
// backup, the tables, the scripts, the foreign keys) shows its steps, and ends with the
// congratulation or the report of the statements that failed, shown in the window.
class T_fmDLSyncSchema : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLSyncSchema(TConnection& connection, QWidget* parent = nullptr);

    QLabel* lbEstrutura; // what the database lacks, when the start-up opened the window
    QLineEdit* edFileName;
    QToolButton* buProcurar;
    QLabel* dtLayout;
    QLabel* dtData;
    QLabel* dtSchema;
    QLineEdit* edUsuario;
    QLineEdit* edSenha;
    QProgressBar* pbProgresso;  // items of the current step
    QProgressBar* pbProgresso2; // steps
    QLabel* lbProgresso;        // the current action, ">>" when idle
    QPlainTextEdit* meRelatorio;

    // Says what the database lacks (the start-up's reason to open the window).
    void setMissing(const QString& missing);
    // Shows the header of the file named in the file box; while showing, an empty or
    // missing name is refused on the box.
    void edFileNameAfterDialog();
    void buProcurarClick();
    void buOKClick() override;
    // Shows a failure report in the window.
    void showReport(const QStringList& lines);

    // True once a synchronisation ran to its end (with or without failures).
    bool ran() const { return m_ran; }
    const QStringList& report() const { return m_report; }

private:
    void resetProgress();

    TConnection& m_connection;
    bool m_ran = false;
    QStringList m_report;
};

// With a display, the session start-up offers this window when the database lacks what the
// program needs (installed with the windows' user interface).
void InstallSyncSchemaOffer();
