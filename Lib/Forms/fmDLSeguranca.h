#pragma once

#include "Lib/AdministracaoDeSeguranca.h"
#include "Lib/ArvoreDeDireitos.h"
#include "Lib/Forms/dl.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Segurança": the groups of users, the users, who belongs to which group, the rights of
// each group and the users' fingerprints. Every change is kept by the administration object
// (a connection of its own, nothing held on the database meanwhile) until "&Aplicar" or OK
// writes it all in one transaction; Cancel drops what was not applied.
class T_fmDLSeguranca : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLSeguranca(QWidget* parent = nullptr);
    ~T_fmDLSeguranca() override;

    TAdministracaoDeSeguranca& Administracao() { return *m_adm; }
    // Something waits to be applied: the picture, the label and "&Aplicar" say so.
    bool Aplicar() const { return m_adm->Pendente(); }

    QTabWidget* pcPaginas;
    QWidget* tsGrupos;
    QWidget* tsUsuarios;
    QComboBox* cbGrupos;
    QPushButton* buNovoGrupo;
    QPushButton* buEditarGrupo;
    QPushButton* buExcluirGrupo;
    QListWidget* lbUsuariosDisponiveis;
    QListWidget* lbUsuariosAssociados;
    QPushButton* buAssociarUsuario;
    QPushButton* buDesassociarUsuario;
    QComboBox* cbUsuarios;
    QPushButton* buNovoUsuario;
    QPushButton* buEditarUsuario;
    QPushButton* buExcluirUsuario;
    QPushButton* buDigitais;
    QListWidget* lbGruposDisponiveis;
    QListWidget* lbGruposAssociados;
    QPushButton* buAssociarGrupo;
    QPushButton* buDesassociarGrupo;
    QPushButton* buResponsabilidades;
    QPushButton* buAplicar;
    QLabel* lbAplicar;

    // The commands of the buttons.
    void NovoGrupo();
    void EditarGrupo();
    void ExcluirGrupo();
    void NovoUsuario();
    void EditarUsuario();
    void ExcluirUsuario();
    void Mover(bool paraAssociados);
    void Responsabilidades();
    void Digitais();
    void buAplicarClick();
    void buOKClick() override;

private:
    QWidget* pagina(const QString& name, const QString& caption, QComboBox*& combo,
                    QPushButton*& novo, QPushButton*& editar, QPushButton*& excluir,
                    QListWidget*& disponiveis, QListWidget*& associados, QPushButton*& associar,
                    QPushButton*& desassociar, const QString& listCaption);
    bool paginaDeGrupos() const;
    void preencher(QComboBox* combo, const QStringList& names, const QString& current);
    void atualizar();
    void atualizarListas();

    std::unique_ptr<TAdministracaoDeSeguranca> m_adm;
    bool m_preenchendo = false;
};

// "Grupos": a group's description (its number is the database's).
class T_fmDLSegurancaRegras : public T_dl {
    Q_OBJECT
public:
    T_fmDLSegurancaRegras(TAdministracaoDeSeguranca& adm, qint64 grupo, QWidget* parent = nullptr);
    QLineEdit* edIdentificacao;
    QLineEdit* edDescricao;
    void buOKClick() override;

private:
    TAdministracaoDeSeguranca& m_adm;
    qint64 m_grupo; // 0: a new group
};

// "Usuários": a user's name, a new password typed twice (a stored password is never shown)
// and the number of sessions allowed at once (empty: unlimited).
class T_fmDLSegurancaUsuarios : public T_dl {
    Q_OBJECT
public:
    T_fmDLSegurancaUsuarios(TAdministracaoDeSeguranca& adm, qint64 usuario,
                            QWidget* parent = nullptr);
    QLineEdit* edIdentificacao;
    QLineEdit* edNome;
    QLineEdit* edSenha;
    QLineEdit* edConfirmar;
    QLineEdit* edMaximoDeConexoes;
    void buOKClick() override;

private:
    TAdministracaoDeSeguranca& m_adm;
    qint64 m_usuario; // 0: a new user
};

// "Responsabilidades": the rights of one group over the program's menu and the catalogue of
// additional rights; a click on a node's box grants it or takes it back.
class T_fmDLSegurancaRegrasOpcoes : public T_dl {
    Q_OBJECT
public:
    T_fmDLSegurancaRegrasOpcoes(TAdministracaoDeSeguranca& adm, qint64 grupo,
                                const std::vector<TMenuItem>& menu, QWidget* parent = nullptr);
    QTreeWidget* tvOpcoes;
    QPushButton* buExportar;
    const TArvoreDeDireitos& Arvore() const { return m_arvore; }
    // Toggles a node as a click on its box does.
    void Alternar(QTreeWidgetItem* item);
    void buOKClick() override;
    void buExportarClick();

private:
    void mostrar();

    TAdministracaoDeSeguranca& m_adm;
    qint64 m_grupo;
    TArvoreDeDireitos m_arvore;
    std::vector<QTreeWidgetItem*> m_itens;
    bool m_mostrando = false;
};
