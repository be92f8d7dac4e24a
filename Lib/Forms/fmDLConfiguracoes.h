#pragma once

#include "Lib/Forms/dl.h"

#include <QSet>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QTreeWidget;

// "Configurações": the settings every computer shares (computer 0, section
// "CONFIGURAÇÕES" unless a setting says otherwise), page by page. The tree tvPages is the
// only navigation; a page's values are read when it is first shown, and OK writes, in one
// transaction, only the settings whose controls were changed or clicked. While the dialog
// is open the forced upper case is off. The pages "Teclas", "E-mail e Internet" and
// "Segurança" are not offered by this program. The page "Terminal" holds what this
// computer's service reads from its own computer record: the interval of its imports.
// The services take what was saved at their next cycle.
class T_fmDLConfiguracoes : public T_fmDL {
    Q_OBJECT
public:
    // todasAsPaginas: the pages this program does not offer are shown too.
    explicit T_fmDLConfiguracoes(QWidget* parent = nullptr, bool todasAsPaginas = false);
    ~T_fmDLConfiguracoes() override;

    // Shows a page (its node selected) and reads its values the first time.
    void MostrarPagina(QWidget* page);
    // The controls changed since the dialog opened.
    const QSet<QWidget*>& Alterados() const { return m_alterados; }
    void buOKClick() override;
    void buLogotipoClick();

    QTreeWidget* tvPages;
    QTabWidget* pcPages;
    QWidget* tsGeral;
    QWidget* tsTeclas;
    QWidget* tsRestaurante;
    QWidget* tsLancamentos;
    QWidget* tsEmail;
    QWidget* tsSeguranca;
    QWidget* tsTerminal;

    // "Geral"
    QLineEdit* edLogotipo;
    QToolButton* buLogotipo;
    QCheckBox* ckSemAcentuacao;
    QCheckBox* ckCaixaAlta;
    // "Teclas"
    QRadioButton* rbEnterBotao;
    QRadioButton* rbEnterCampo;
    // "Restaurante"
    QTimeEdit* edHoraInicial;
    QCheckBox* ckArredondar;
    QCheckBox* ckBaixaComposicoes;
    QCheckBox* ckFechamentoDeCaixaDiario;
    QCheckBox* ckTaxaDeEntregaEServico;
    QSpinBox* edDiasDeRetencao;
    QLineEdit* edFormatoDeHistorico;
    // "Lançamentos"
    QCheckBox* ckBloquearLancamentos;
    QLineEdit* edDiasLancamentos;
    QLabel* lbDiasLancamentos;
    QCheckBox* ckLancamentosAdministradores;
    QCheckBox* ckBloquearRelatorios;
    QLineEdit* edDiasRelatorios;
    QLabel* lbDiasRelatorios;
    QCheckBox* ckRelatoriosAdministradores;
    // "E-mail e Internet"
    QLineEdit* edRemetenteNome;
    QLineEdit* edRemetenteEmail;
    QLineEdit* edServidorSMTP;
    QLineEdit* edServidorSMTPPorta;
    QLineEdit* edServidorConta;
    QLineEdit* edServidorSenha;
    QCheckBox* ckServidorAutenticar;
    QLineEdit* edAuditoriaEmail;
    QCheckBox* ckEmailCache;
    QLineEdit* edProxyServidorIP;
    QLineEdit* edProxyPorta;
    QLineEdit* edProxyLogin;
    QLineEdit* edProxySenha;
    // "Segurança"
    QCheckBox* ckAuditarRelatorios;
    QCheckBox* ckUmSistemaPorPerfil;
    QCheckBox* ckLimitarExibicao;
    QCheckBox* ckAutorizacaoDePagamento;
    QCheckBox* ckAutorizacaoDeCompra;
    // "Terminal": the settings of this computer's service
    QSpinBox* edIntervalo;

protected:
    void done(int result) override;

private:
    // A setting kept in one control: how it is read into it and written from it.
    struct Ajuste {
        QWidget* controle; // null: the setting decides by itself whether it changed
        QWidget* pagina;
        std::function<void()> ler;
        std::function<void()> gravar;
    };
    QWidget* novaPagina(const QString& name, const QString& caption);
    void criarGeral();
    void criarTeclas();
    void criarRestaurante();
    void criarLancamentos();
    void criarEmail();
    void criarSeguranca();
    void criarTerminal();
    void acompanhar(QWidget* control);
    void booleano(QCheckBox* c, QWidget* page, const QString& section, const QString& key,
                  bool defaultValue);
    void bloqueio(QCheckBox* c, QLineEdit* dias, QLabel* label, QCheckBox* administradores,
                  QWidget* page, const QString& key);
    void lerPagina(QWidget* page);
    void validar();
    void gravarEmail();
    void gravarProxy();

    std::vector<Ajuste> m_ajustes;
    QSet<QWidget*> m_alterados;
    QSet<QWidget*> m_lidas;
    int m_lendo = 0;
    bool m_caixaAlta = true;
    bool m_semAcentuacaoLida = true;
    QString m_email; // the stored e-mail text, as read
    bool m_proxySenhaLida = false;
    QString m_proxySenha; // the stored proxy password, kept unless a new one is typed
};
