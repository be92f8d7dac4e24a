#pragma once

#include "Lib/ConfiguracoesAdicionais.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fmDB.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

// "Computadores": the computer profiles (vwComputadores), their main printer, unit and
// sector, and what a cashier computer is. "Perfil deste computador" opens it on the profiles
// of this computer; a new profile starts when it has none.
class T_fmDBComputadores : public T_fmDB {
    Q_OBJECT
public:
    explicit T_fmDBComputadores(QWidget* parent = nullptr);

    // The window "Perfil deste computador": filtered to this computer's name.
    static T_fmDBComputadores* PerfilDesteComputador(QWidget* parent = nullptr);

    TDBEdit* edCodigo;
    TDBEdit* edDescricao;
    TDBEdit* edComputador;
    TDBEdit* edImpressora;
    TDBLookupComboBox* cbUnidade;
    TDBLookupComboBox* cbSetor;
    TDBCheckBox* ckCaixa;
    TDBLookupComboBox* cbContaCorrente;
    TDBComboBox* cbTipo;
    TDBComboBox* cbImpressoraFiscal;
    TDBComboBox* cbECFPorta;
    TDBEdit* edTurnos;
    TDBEdit* edGrupo;
    TDBCheckBox* ckAtivo;
    QPushButton* buLocalizarNaRede;
    QPushButton* buConfigurarImpressora;
    QPushButton* buConfiguracoesAdicionais;

    void LocalizarNaRede();
    void ConfigurarImpressora();
    void ConfiguracoesAdicionais();

protected:
    void NewRecord(TTable& table) override;

private:
    void atualizar();
    bool m_abrirAdicionais = false;
};

// "Configuações Adicionais" (the caption is written so): the scale of a computer, the import
// interval of its service and its own choices for the service types of its unit, saved in
// one transaction.
class T_fmDBComputadores_CA : public T_dl {
    Q_OBJECT
public:
    T_fmDBComputadores_CA(qint64 computador, qint64 unidade, QWidget* parent = nullptr);

    QCheckBox* ckAtiva;
    QComboBox* cbPorta;
    QComboBox* cbModelo;
    QComboBox* cbBaudRate;
    QComboBox* cbDecimais;
    QSpinBox* edIntervalo; // the import interval of the computer's service
    struct TLinha {
        QCheckBox* ckAtivo;
        QComboBox* cbAmbiente;
        QComboBox* cbPreco;
    };
    std::vector<TLinha> linhas; // one per service type, in the order of the settings

    TConfiguracoesAdicionais& Configuracoes() { return *m_cfg; }
    void buOKClick() override;

private:
    std::unique_ptr<TConfiguracoesAdicionais> m_cfg;
};
