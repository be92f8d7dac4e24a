#pragma once

#include "Lib/Forms/dt.h"

#include <functional>

class QPushButton;
class TDBEdit;
class TDBMemo;

// The visit sheet: a technician's record of a visit to a client, printed on a character
// printer for the client's supervisor to sign. The printer, the client and the supervisor
// are remembered for the next sheet; the request, the technician, the solution and the
// supervisor come back as they were typed last.
class T_fmDLFichas : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLFichas(QWidget* parent = nullptr);

    TDBEdit* edImpressora;
    QPushButton* buConfigurarImpressora;
    TDBEdit* edEmpresa;
    TDBEdit* edRequisicao;
    TDBEdit* edTecnico;
    TDBEdit* edInicio;
    TDBEdit* edTermino;
    TDBMemo* meSolucao;
    TDBEdit* edSupervisor;
    TDBEdit* edValor;

    // Chooses a printer configuration, given the current one; empty: none chosen. By default
    // a lookup of the printers registered in the station's database.
    std::function<QString(const QString& current)> ConfigurePrinter;
    void buConfigurarImpressoraClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void tbParametrosNewRecord() override;
    // The sheet is printed as the record is saved: a printer that fails keeps the dialog open.
    void tbParametrosBeforePost() override;

private:
    void enterInicio();
    void enterTermino();
    bool m_restored = false;
};
