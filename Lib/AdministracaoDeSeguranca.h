#pragma once

#include "Lib/Db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// What the security administration changes: the groups of users (vwRegras, 1 being the
// administrators'), the users (vwUsuarios), who belongs to which group (vwUsuariosRegras)
// and the rights of each group (vwRegrasDireitos). Everything is read at creation on a
// connection of its own and changed here, in memory, until Aplicar writes it all in one
// short transaction of that connection; what was not applied is dropped with the object.
// The session's connection, and the service's cycles on it, are never held meanwhile.
//
// Passwords are write-only: a stored password is never read back, a new one is stored in
// the configured hashed form. A removed membership keeps its row with bit 1 of its Status
// set; a removed grant likewise.
class TAdministracaoDeSeguranca {
public:
    struct TGrupo {
        qint64 id = 0; // negative until applied
        QString nome;
    };
    struct TUsuario {
        qint64 id = 0; // negative until applied
        QString nome;
        std::optional<int> conexoes; // simultaneous sessions allowed; none: unlimited
    };
    // Right code -> flags (bit 2^n for the column Direito + n) of a group's live grants.
    using TDireitos = QHash<QString, int>;

    static constexpr qint64 Administradores = 1;
    static constexpr int MinimumPasswordLength = 4;

    // Reads on a connection of its own to the session's database. A database without the
    // administrators' group gets it ("ADMINISTRADORES"), with the user ADMIN in it, as a
    // change to apply.
    explicit TAdministracaoDeSeguranca(const TConnection& sessao);
    ~TAdministracaoDeSeguranca();

    // Sorted by name (without regard to case).
    std::vector<TGrupo> Grupos() const;
    std::vector<TUsuario> Usuarios() const;
    // By name; "Grupo não encontrado." / "Usuário não encontrado." when none.
    const TGrupo& Grupo(const QString& nome) const;
    const TUsuario& Usuario(const QString& nome) const;

    // The names of the groups of a user, of the users of a group (live memberships).
    QStringList GruposDe(qint64 usuario) const;
    QStringList UsuariosDe(qint64 grupo) const;
    void Associar(qint64 usuario, qint64 grupo, bool associado);

    // Group names are unique (without regard to case); the administrators' group keeps its
    // name in any letter case. Group 1 cannot be deleted.
    qint64 NovoGrupo(const QString& nome);
    void RenomearGrupo(qint64 grupo, const QString& nome);
    void ExcluirGrupo(qint64 grupo);

    // User names are unique; a new user needs a password of at least four characters; an
    // empty new password keeps the stored one. Neither the current user nor ADMIN can be
    // deleted; deleting a user deletes its fingerprints too.
    qint64 NovoUsuario(const QString& nome, const QString& senha, std::optional<int> conexoes);
    void AlterarUsuario(qint64 usuario, const QString& nome, const QString& novaSenha,
                        std::optional<int> conexoes);
    void ExcluirUsuario(qint64 usuario);

    // The administrators' group has every right and its rights are not stored.
    TDireitos Direitos(qint64 grupo) const;
    // The group's grants become exactly these: the others are revoked.
    void DefinirDireitos(qint64 grupo, const TDireitos& direitos);

    // Something waits to be applied.
    bool Pendente() const { return m_pendente; }
    // Writes every change in one transaction; nothing is written when any part fails. The
    // current user's roles are then read again.
    void Aplicar();

    TConnection& conexao() { return *m_conexao; }

private:
    struct Grupo_;
    struct Usuario_;
    struct Associacao_ {
        bool viva = false;
        bool gravada = false; // a row exists
        bool alterada = false;
    };
    void ler();
    Grupo_* grupo(qint64 id);
    const Grupo_* grupo(qint64 id) const;
    Usuario_* usuario(qint64 id);
    const Usuario_* usuario(qint64 id) const;
    void nomeDeGrupoLivre(const QString& nome, qint64 exceto) const;
    void nomeDeUsuarioLivre(const QString& nome, qint64 exceto) const;
    void garantirAdministradores();

    std::unique_ptr<TConnection> m_conexao;
    std::vector<Grupo_> m_grupos;
    std::vector<Usuario_> m_usuarios;
    QHash<QPair<qint64, qint64>, Associacao_> m_associacoes; // (usuario, grupo)
    std::vector<qint64> m_gruposExcluidos;
    std::vector<qint64> m_usuariosExcluidos;
    qint64 m_proximoNovo = -1;
    bool m_pendente = false;
};
