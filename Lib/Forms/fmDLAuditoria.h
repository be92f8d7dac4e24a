#pragma once

#include "Lib/Forms/Relatorio.h"
#include "Lib/Forms/dl.h"
#include "Lib/RelatoriosSeguranca.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QTimeEdit;

// The audit report: the audit rows the criteria choose, in the order they were written.
class T_RLAuditoria : public T_RL {
public:
    explicit T_RLAuditoria(const TAuditoriaFiltro& filtro);
};

// The sessions report: each session's user, computer, start and end (a session not closed
// reads "<não registrada>"), counted per group and in all.
class T_RLConexoes : public T_RL {
public:
    explicit T_RLConexoes(const TConexoesFiltro& filtro);
};

// The period shared by the report filters: "&De:" (or "&Entre:") with a date and a time at
// each end, remembered under the dialog's name; by default from the first day of the month
// at 00:00 to today at 23:59:59.997.
class TPeriodoDoFiltro {
public:
    TPeriodoDoFiltro(QWidget* parent, const QString& caption);
    QCheckBox* ckPeriodo;
    QDateEdit* edDataInicial;
    QTimeEdit* edHoraInicial;
    QDateEdit* edDataFinal;
    QTimeEdit* edHoraFinal;
    QWidget* panel;

    TDateTime Inicio() const;
    TDateTime Fim() const;
    void Restore(const T_fm& fm);
    void Remember(T_fm& fm) const;
    void EnableFields();
};

// The filter of the audit report: the period, the unit, the user, the computer, the table
// (Local2), the procedures checked in the list and a text the message contains. It stays
// open after OK, which previews the report.
class T_fmDLAuditoria : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLAuditoria(QWidget* parent = nullptr);

    TPeriodoDoFiltro Periodo;
    QComboBox* cbUnidade;
    QComboBox* cbUsuario;
    QComboBox* cbComputador;
    QComboBox* cbTabela;
    QListWidget* clProcedimentos;
    QLineEdit* edTexto;

    // The criteria as the controls stand.
    TAuditoriaFiltro Filtro() const;
    // What OK previews (a test or the gallery may render it instead).
    std::function<void(T_RLAuditoria& report)> OnReport;
    void buOKClick() override;

private:
    void fillProcedures();
    void procedureChanged(int row);
    bool m_changing = false;
};

// The filter of the sessions report: the period ("&Entre:"), the user, the computer and the
// grouping, remembered.
class T_fmDLConexoes : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLConexoes(QWidget* parent = nullptr);

    TPeriodoDoFiltro Periodo;
    QComboBox* cbUsuario;
    QComboBox* cbComputador;
    QComboBox* cbAgrupar;

    TConexoesFiltro Filtro() const;
    std::function<void(T_RLConexoes& report)> OnReport;
    void buOKClick() override;
};
