#pragma once

#include "Lib/Forms/dl.h"

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class TLinhasRecusadas;

// The rows of the inbox the import refused, for the operator: each with when it came, its
// attendance, product, quantity and why it was refused. "Reenviar" sends the chosen row back
// to the inbox (after the reference data was fixed); "Descartar..." asks why and keeps it
// aside for good. Every action is audited by the store.
class T_fmDLLinhasRecusadas : public T_fmDL {
    Q_OBJECT
public:
    T_fmDLLinhasRecusadas(TLinhasRecusadas& linhas, QWidget* parent = nullptr);

    // Reads the waiting rows again.
    void Atualizar();
    void buReenviarClick();
    void buDescartarClick();

    // Asks the operator why the row is discarded; false when the question was cancelled.
    std::function<bool(QString& justificativa)> PedirJustificativa;

    QLabel* lbExplicacao;
    QTreeWidget* lvLinhas;
    QPushButton* buReenviar;
    QPushButton* buDescartar;

private:
    // The chosen row's id, or 0 (then it says so).
    qint64 escolhida();
    void escolhaMudou();

    TLinhasRecusadas& m_linhas;
};
