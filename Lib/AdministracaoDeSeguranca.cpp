/*
 * Keeps an editable copy of groups, users, memberships and rights, and writes the differences back
 * in one transaction. The constructor reads the tables through ler and adds the administrators'
 * group if it is missing; the editing methods then check their input, change the copy and set
 * flags on the records they touch. Aplicar turns those flags into statements, replaces temporary
 * negative ids by stored ones, and reads everything again. Deleted records leave the lists at
 * once, and only the ids of those already stored are remembered for Aplicar.
 */
#include "Lib/AdministracaoDeSeguranca.h"

#include "Lib/ConexaoPropria.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Seguranca.h"
#include "Lib/Senhas.h"
#include "Lib/Sequencias.h"
#include "platform/Errors.h"

#include <algorithm>

namespace {

const QString kAdmin = QStringLiteral("ADMIN");
const QString kAdministradores = QStringLiteral("ADMINISTRADORES");
constexpr int kFlags = 8; // Direito0 ... Direito7

// Names match without outer spaces or letter case, so " Vendas" and "vendas" are the same name.
bool sameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The rows of a query on the administration's connection.
template <class Row> void eachRow(TConnection& c, const QString& statement, Row&& row) {
    TStatement s(c, statement);
    s.execute();
    TDataSet& r = s.result();
    for (r.first(); !r.eof(); r.next())
        row(r);
}

} // namespace

// The flags decide what Aplicar writes for the group: novo inserts it, renomeado updates its name,
// direitosAlterados rewrites its grants. The last is separate, so a mere rename leaves the rights
// rows alone.
struct TAdministracaoDeSeguranca::Grupo_ {
    TGrupo grupo;
    bool novo = false;
    bool renomeado = false;
    bool direitosAlterados = false;
    TDireitos direitos;   // live grants
    QStringList gravados; // codes that have a row, live or not
};

// When both novo and alterado are set, novo wins in Aplicar and the user is inserted once with the
// latest values.
struct TAdministracaoDeSeguranca::Usuario_ {
    TUsuario usuario;
    bool novo = false;
    bool alterado = false;
    QString novaSenha; // empty: the stored one stays
};

TAdministracaoDeSeguranca::TAdministracaoDeSeguranca(const TConnection& sessao)
    : m_conexao(ConexaoPropria(sessao, QStringLiteral("cnSeguranca"))) {
    ler();
    garantirAdministradores();
}

TAdministracaoDeSeguranca::~TAdministracaoDeSeguranca() = default;

// Discards every unapplied change and rebuilds the lists from the database. Groups must be read
// before rights, since each right is attached to a group already in m_grupos.
void TAdministracaoDeSeguranca::ler() {
    m_grupos.clear();
    m_usuarios.clear();
    m_associacoes.clear();
    m_gruposExcluidos.clear();
    m_usuariosExcluidos.clear();
    TConnection& c = *m_conexao;
    eachRow(c,
            QStringLiteral("SELECT RegraID, RegraNome\nFROM vwRegras\nWHERE ") +
                LiveCondition(QStringLiteral("Status")),
            [&](TDataSet& r) {
                Grupo_ g;
                g.grupo = {r.field(0).asInt64(), r.field(1).asString()};
                m_grupos.push_back(std::move(g));
            });
    eachRow(c, QStringLiteral("SELECT UsuarioID, UsuarioNome, Conexoes\nFROM vwUsuarios"),
            [&](TDataSet& r) {
                Usuario_ u;
                u.usuario.id = r.field(0).asInt64();
                u.usuario.nome = r.field(1).asString();
                // A null column leaves the optional empty, which means no limit and differs from a
                // stored 0.
                if (!r.field(2).isNull()) u.usuario.conexoes = r.field(2).asInteger();
                m_usuarios.push_back(std::move(u));
            });
    eachRow(c, QStringLiteral("SELECT UsuarioID, RegraID, Status\nFROM vwUsuariosRegras"),
            [&](TDataSet& r) {
                Associacao_& a = m_associacoes[{r.field(0).asInt64(), r.field(1).asInt64()}];
                // Removed memberships are loaded too, with viva false. Knowing that the row exists
                // lets Aplicar revive it by an update instead of inserting the same pair twice.
                a.gravada = true;
                a.viva = (r.field(2).asInteger() & 1) == 0;
            });
    QString rights = QStringLiteral("SELECT RegraID, Direito, Status");
    // The flag columns follow the three fixed ones, so Direito0 is field 3 and Direito7 is field
    // 10; the reading loop below relies on this order.
    for (int n = 0; n < kFlags; ++n)
        rights += QStringLiteral(", Direito") + QString::number(n);
    rights += QStringLiteral("\nFROM vwRegrasDireitos\nWHERE\n  (AplicativoID = ") +
              QString::number(ApplicationID) + QLatin1Char(')');
    eachRow(c, rights, [&](TDataSet& r) {
        Grupo_* g = grupo(r.field(0).asInt64());
        // Rights of a group that was not read as live are skipped.
        if (!g) return;
        const QString code = r.field(1).asString();
        // The code is noted before the Status test, so a revoked right also counts as having a row
        // and is updated when granted again.
        g->gravados << code;
        if (r.field(2).asInteger() & 1) return;
        // One bit per column: with only Direito0 and Direito2 true, flags becomes 1 | 4 = 5.
        int flags = 0;
        for (int n = 0; n < kFlags; ++n)
            if (r.field(3 + n).asBoolean()) flags |= 1 << n;
        g->direitos.insert(code, flags);
    });
    m_pendente = false;
}

// Runs after ler, which clears m_pendente, so that what is added here remains pending. The group
// has to be in m_grupos before the loop, because Associar raises an error for an unknown group.
void TAdministracaoDeSeguranca::garantirAdministradores() {
    if (!grupo(Administradores)) {
        Grupo_ g;
        // Unlike other new groups this one starts with its final positive id, which Aplicar stores
        // as it is.
        g.grupo = {Administradores, kAdministradores};
        g.novo = true;
        m_grupos.push_back(std::move(g));
        m_pendente = true;
    }
    // Associar changes m_associacoes but not m_usuarios, so the loop may call it while iterating.
    for (const Usuario_& u : m_usuarios)
        if (sameName(u.usuario.nome, kAdmin) &&
            !m_associacoes.value({u.usuario.id, Administradores}).viva)
            Associar(u.usuario.id, Administradores, true);
}

// The pointer goes into the vector: adding or erasing a group can invalidate it, so it must not be
// kept across such a call. An unknown id gives null.
TAdministracaoDeSeguranca::Grupo_* TAdministracaoDeSeguranca::grupo(qint64 id) {
    for (Grupo_& g : m_grupos)
        if (g.grupo.id == id) return &g;
    return nullptr;
}

const TAdministracaoDeSeguranca::Grupo_* TAdministracaoDeSeguranca::grupo(qint64 id) const {
    // Casting const away is harmless here because the other overload only searches.
    return const_cast<TAdministracaoDeSeguranca*>(this)->grupo(id);
}

TAdministracaoDeSeguranca::Usuario_* TAdministracaoDeSeguranca::usuario(qint64 id) {
    for (Usuario_& u : m_usuarios)
        if (u.usuario.id == id) return &u;
    return nullptr;
}

const TAdministracaoDeSeguranca::Usuario_* TAdministracaoDeSeguranca::usuario(qint64 id) const {
    return const_cast<TAdministracaoDeSeguranca*>(this)->usuario(id);
}

// Sorts a copy; the order of m_grupos itself does not change.
std::vector<TAdministracaoDeSeguranca::TGrupo> TAdministracaoDeSeguranca::Grupos() const {
    std::vector<TGrupo> list;
    for (const Grupo_& g : m_grupos)
        list.push_back(g.grupo);
    std::sort(list.begin(), list.end(), [](const TGrupo& a, const TGrupo& b) {
        return a.nome.compare(b.nome, Qt::CaseInsensitive) < 0;
    });
    return list;
}

std::vector<TAdministracaoDeSeguranca::TUsuario> TAdministracaoDeSeguranca::Usuarios() const {
    std::vector<TUsuario> list;
    for (const Usuario_& u : m_usuarios)
        list.push_back(u.usuario);
    std::sort(list.begin(), list.end(), [](const TUsuario& a, const TUsuario& b) {
        return a.nome.compare(b.nome, Qt::CaseInsensitive) < 0;
    });
    return list;
}

// The reference points into m_grupos and holds only until that list is changed or read again.
// RaiseAssertion must not return, since no value follows it.
const TAdministracaoDeSeguranca::TGrupo&
TAdministracaoDeSeguranca::Grupo(const QString& nome) const {
    for (const Grupo_& g : m_grupos)
        if (sameName(g.grupo.nome, nome)) return g.grupo;
    RaiseAssertion(QStringLiteral("Grupo não encontrado."));
}

const TAdministracaoDeSeguranca::TUsuario&
TAdministracaoDeSeguranca::Usuario(const QString& nome) const {
    for (const Usuario_& u : m_usuarios)
        if (sameName(u.usuario.nome, nome)) return u.usuario;
    RaiseAssertion(QStringLiteral("Usuário não encontrado."));
}

// Walks the sorted groups rather than the membership hash, which gives the names in order and
// leaves out memberships whose group is not in the list. A pair without an entry yields a default
// Associacao_, which is not live.
QStringList TAdministracaoDeSeguranca::GruposDe(qint64 id) const {
    QStringList names;
    for (const TGrupo& g : Grupos())
        if (m_associacoes.value({id, g.id}).viva) names << g.nome;
    return names;
}

QStringList TAdministracaoDeSeguranca::UsuariosDe(qint64 id) const {
    QStringList names;
    for (const TUsuario& u : Usuarios())
        if (m_associacoes.value({u.id, id}).viva) names << u.nome;
    return names;
}

// Both ids may be temporary ones from NovoUsuario and NovoGrupo; Aplicar translates them later.
void TAdministracaoDeSeguranca::Associar(qint64 usuarioId, qint64 grupoId, bool associado) {
    if (!usuario(usuarioId)) RaiseAssertion(QStringLiteral("Usuário não encontrado."));
    if (!grupo(grupoId)) RaiseAssertion(QStringLiteral("Grupo não encontrado."));
    // A pair seen for the first time gets an entry that is not live, so removing a membership that
    // does not exist ends at the next line without marking a change.
    Associacao_& a = m_associacoes[{usuarioId, grupoId}];
    if (a.viva == associado) return;
    a.viva = associado;
    // Stays set when the change is undone. Adding and then removing an unstored pair leaves it
    // neither gravada nor viva, and Aplicar writes nothing for it.
    a.alterada = true;
    m_pendente = true;
}

// Raises an error unless the name can be used. The group whose id is exceto is left out of the
// comparison, so a group can keep its own name or change its letter case; new groups pass 0, which
// no temporary id uses.
void TAdministracaoDeSeguranca::nomeDeGrupoLivre(const QString& nome, qint64 exceto) const {
    if (nome.trimmed().isEmpty()) RaiseSorry(QStringLiteral("informe a descrição do grupo."));
    // The limit applies to the trimmed name, the form that is stored.
    if (nome.trimmed().size() > 40)
        RaiseSorry(QStringLiteral("a descrição do grupo tem no máximo 40 caracteres."));
    for (const Grupo_& g : m_grupos)
        if (g.grupo.id != exceto && sameName(g.grupo.nome, nome))
            RaiseError(QStringLiteral("Perdão, você já tem um grupo chamado '") + nome.trimmed() +
                       QStringLiteral("'."));
}

// The same rules as for groups, with 60 characters. Uniqueness matters beyond display: Aplicar
// finds a newly inserted user's id by this name.
void TAdministracaoDeSeguranca::nomeDeUsuarioLivre(const QString& nome, qint64 exceto) const {
    if (nome.trimmed().isEmpty()) RaiseSorry(QStringLiteral("informe o nome do usuário."));
    if (nome.trimmed().size() > 60)
        RaiseSorry(QStringLiteral("o nome do usuário tem no máximo 60 caracteres."));
    for (const Usuario_& u : m_usuarios)
        if (u.usuario.id != exceto && sameName(u.usuario.nome, nome))
            RaiseError(QStringLiteral("Perdão, você já tem um usuário chamado '") + nome.trimmed() +
                       QStringLiteral("'."));
}

qint64 TAdministracaoDeSeguranca::NovoGrupo(const QString& nome) {
    nomeDeGrupoLivre(nome, 0);
    Grupo_ g;
    // Temporary ids run -1, -2, -3 and so on, from one counter shared with users. A new group and
    // a new user therefore cannot have the same id, which lets Aplicar translate both kinds with
    // one table.
    g.grupo = {m_proximoNovo--, nome.trimmed()};
    g.novo = true;
    m_grupos.push_back(std::move(g));
    m_pendente = true;
    return m_grupos.back().grupo.id;
}

// The checks come before any assignment, so a refused name leaves the group as it was.
void TAdministracaoDeSeguranca::RenomearGrupo(qint64 id, const QString& nome) {
    Grupo_* g = grupo(id);
    if (!g) RaiseAssertion(QStringLiteral("Grupo não encontrado."));
    // This comparison is exact, so changing "vendas" to "Vendas" still counts as a rename.
    if (g->grupo.nome == nome.trimmed()) return;
    if (id == Administradores && !sameName(nome, kAdministradores))
        RaiseSorry(QStringLiteral("edição não permitida."));
    nomeDeGrupoLivre(nome, id);
    g->grupo.nome = nome.trimmed();
    g->renomeado = true;
    m_pendente = true;
}

// Takes the group out of the lists at once; its rows are deleted by Aplicar.
void TAdministracaoDeSeguranca::ExcluirGrupo(qint64 id) {
    if (id == Administradores)
        RaiseSorry(QStringLiteral("o grupo de administradores não pode ser excluído."));
    const auto at = std::find_if(m_grupos.begin(), m_grupos.end(),
                                 [id](const Grupo_& g) { return g.grupo.id == id; });
    if (at == m_grupos.end()) RaiseAssertion(QStringLiteral("Grupo não encontrado."));
    // A group that is still new has no rows, so dropping it from memory is enough.
    if (!at->novo) m_gruposExcluidos.push_back(id);
    m_grupos.erase(at);
    // Its memberships must go as well, or Aplicar would write rows for a group that no longer
    // exists. The loop goes on from the iterator that erase returns.
    for (auto it = m_associacoes.begin(); it != m_associacoes.end();)
        it = it.key().second == id ? m_associacoes.erase(it) : std::next(it);
    m_pendente = true;
}

// The password is checked as given, without trimming, and held in novaSenha until Aplicar passes
// it through StoredPassword.
qint64 TAdministracaoDeSeguranca::NovoUsuario(const QString& nome, const QString& senha,
                                              std::optional<int> conexoes) {
    nomeDeUsuarioLivre(nome, 0);
    if (senha.size() < MinimumPasswordLength)
        RaiseError(QStringLiteral("O campo de senha deve conter pelo menos 4 caracteres."));
    Usuario_ u;
    u.usuario = {m_proximoNovo--, nome.trimmed(), conexoes};
    u.novo = true;
    u.novaSenha = senha;
    m_usuarios.push_back(std::move(u));
    m_pendente = true;
    return m_usuarios.back().usuario.id;
}

// All checks run before the first assignment, so an error leaves the user unchanged.
void TAdministracaoDeSeguranca::AlterarUsuario(qint64 id, const QString& nome,
                                               const QString& novaSenha,
                                               std::optional<int> conexoes) {
    Usuario_* u = usuario(id);
    if (!u) RaiseAssertion(QStringLiteral("Usuário não encontrado."));
    // ADMIN may change in letter case only, because the name is what garantirAdministradores looks
    // for.
    if (sameName(u->usuario.nome, kAdmin) && !sameName(nome, kAdmin))
        RaiseSorry(QStringLiteral("edição não permitida."));
    nomeDeUsuarioLivre(nome, id);
    if (!novaSenha.isEmpty() && novaSenha.size() < MinimumPasswordLength)
        RaiseError(QStringLiteral("O campo de senha deve conter pelo menos 4 caracteres."));
    if (u->usuario.nome == nome.trimmed() && u->usuario.conexoes == conexoes && novaSenha.isEmpty())
        return;
    u->usuario.nome = nome.trimmed();
    u->usuario.conexoes = conexoes;
    // An empty password does not clear one set by an earlier edit: changing the password and then
    // only the name still stores the new password.
    if (!novaSenha.isEmpty()) u->novaSenha = novaSenha;
    u->alterado = true;
    m_pendente = true;
}

void TAdministracaoDeSeguranca::ExcluirUsuario(qint64 id) {
    const auto at = std::find_if(m_usuarios.begin(), m_usuarios.end(),
                                 [id](const Usuario_& u) { return u.usuario.id == id; });
    if (at == m_usuarios.end()) RaiseAssertion(QStringLiteral("Usuário não encontrado."));
    // The current user is recognised by id or by name; either match is enough to refuse.
    if (QString::number(id) == SessionInfo().CurrentUser.ID ||
        sameName(at->usuario.nome, SessionInfo().CurrentUser.Name))
        RaiseSorry(QStringLiteral("você não pode excluir a si mesmo do cadastro de usuários."));
    if (at->usuario.nome == kAdmin)
        RaiseSorry(QStringLiteral("o usuário administrador não pode ser excluído."));
    // As with groups, only a stored user needs deleting in the database, and the memberships are
    // dropped from memory below.
    if (!at->novo) m_usuariosExcluidos.push_back(id);
    m_usuarios.erase(at);
    for (auto it = m_associacoes.begin(); it != m_associacoes.end();)
        it = it.key().first == id ? m_associacoes.erase(it) : std::next(it);
    m_pendente = true;
}

// Returns a copy, so editing it has no effect until it is passed to DefinirDireitos.
TAdministracaoDeSeguranca::TDireitos TAdministracaoDeSeguranca::Direitos(qint64 id) const {
    const Grupo_* g = grupo(id);
    if (!g) RaiseAssertion(QStringLiteral("Grupo não encontrado."));
    return g->direitos;
}

void TAdministracaoDeSeguranca::DefinirDireitos(qint64 id, const TDireitos& direitos) {
    // A request for the administrators is ignored without an error, as their rights are not
    // stored.
    if (id == Administradores) return;
    Grupo_* g = grupo(id);
    if (!g) RaiseAssertion(QStringLiteral("Grupo não encontrado."));
    // Codes are trimmed, and blank codes or zero flags are dropped, so zero flags amount to a
    // revocation: " A " with 5 and "B" with 0 leave just "A" with 5. Comparing this cleaned form
    // avoids marking a change when nothing differs.
    TDireitos granted;
    for (auto it = direitos.begin(); it != direitos.end(); ++it)
        if (!it.key().trimmed().isEmpty() && it.value() != 0)
            granted.insert(it.key().trimmed(), it.value());
    if (granted == g->direitos) return;
    g->direitos = granted;
    g->direitosAlterados = true;
    m_pendente = true;
}

// The order of the steps matters. Deletions come first, which frees their names for new records;
// groups and users follow and fill ids; memberships and rights come last because they need the
// stored ids.
void TAdministracaoDeSeguranca::Aplicar() {
    if (!m_pendente) return;
    TConnection& c = *m_conexao;
    // The session's id, not that of the private connection, is written as ConexaoID in group,
    // membership and right rows.
    const qint64 conexao = SessionInfo().ConnectionID;
    QHash<qint64, qint64> ids; // a new record's temporary id -> its stored id
    // An id without a translation is returned unchanged, so existing records need no entry in ids.
    const auto stored = [&](qint64 id) { return ids.value(id, id); };
    c.beginTrans();
    try {
        // Dependent rows are deleted before the user's own row, and likewise for groups below.
        for (const qint64 id : m_usuariosExcluidos) {
            // Biometric data goes with its user.
            ExecuteWithParams(
                c, QStringLiteral("DELETE FROM vwDigitais WHERE PessoaID = :PessoaID"), {id});
            ExecuteWithParams(
                c, QStringLiteral("DELETE FROM vwUsuariosRegras WHERE UsuarioID = :UsuarioID"),
                {id});
            ExecuteWithParams(
                c, QStringLiteral("DELETE FROM vwUsuarios WHERE UsuarioID = :UsuarioID"), {id});
        }
        for (const qint64 id : m_gruposExcluidos) {
            ExecuteWithParams(
                c, QStringLiteral("DELETE FROM vwRegrasDireitos WHERE RegraID = :RegraID"), {id});
            ExecuteWithParams(
                c, QStringLiteral("DELETE FROM vwUsuariosRegras WHERE RegraID = :RegraID"), {id});
            ExecuteWithParams(c, QStringLiteral("DELETE FROM vwRegras WHERE RegraID = :RegraID"),
                              {id});
        }
        for (const Grupo_& g : m_grupos) {
            // Tested before renomeado, so a group created and renamed before applying is inserted
            // once, with its last name. A positive id here is the administrators' group; the
            // others draw a number from NextSequence.
            if (g.novo) {
                const qint64 id = g.grupo.id > 0
                                      ? g.grupo.id
                                      : NextSequence(QStringLiteral("vwRegras"),
                                                     QStringLiteral("RegraID"), 1, 32767, &c);
                ids.insert(g.grupo.id, id);
                ExecuteWithParams(
                    c,
                    QStringLiteral("INSERT INTO vwRegras\n  (RegraID, RegraNome, Inclusao, "
                                   "Edicao, Status, ConexaoID)\nVALUES\n  (:RegraID, "
                                   ":RegraNome, GETDATE(), GETDATE(), 0, :ConexaoID)"),
                    QVariantList{id, g.grupo.nome, conexao});
            } else if (g.renomeado) {
                ExecuteWithParams(
                    c,
                    QStringLiteral("UPDATE vwRegras SET\n  RegraNome = :RegraNome,\n  Edicao = "
                                   "GETDATE(),\n  ConexaoID = :ConexaoID\nWHERE\n  (RegraID = "
                                   ":RegraID)"),
                    QVariantList{g.grupo.nome, conexao, g.grupo.id});
            }
        }
        for (const Usuario_& u : m_usuarios) {
            // No limit is passed as an empty QVariant, not as 0.
            const QVariant conexoes =
                u.usuario.conexoes ? QVariant(*u.usuario.conexoes) : QVariant();
            if (u.novo) {
                ExecuteWithParams(
                    c,
                    QStringLiteral("INSERT INTO vwUsuarios\n  (UsuarioNome, UsuarioApelido, "
                                   "Inclusao, Edicao, Status, Ativo, Usuario, Senha, Conexoes)\n"
                                   "VALUES\n  (:UsuarioNome, :UsuarioApelido, GETDATE(), "
                                   "GETDATE(), 0, 1, 1, :Senha, :Conexoes)"),
                    QVariantList{u.usuario.nome, u.usuario.nome, StoredPassword(u.novaSenha),
                                 conexoes});
                // Read back by the unique name: an engine's last identity need not be this row's.
                qint64 id = 0;
                TStatement s(c, QStringLiteral("SELECT UsuarioID FROM vwUsuarios WHERE "
                                               "UsuarioNome = :UsuarioNome"));
                s.execute({u.usuario.nome});
                if (!s.result().eof()) id = s.result().field(0).asInt64();
                // Without an id the memberships could not be written, so the error leads to the
                // rollback below.
                if (id <= 0) RaiseAssertion(QStringLiteral("não foi possível incluir."));
                ids.insert(u.usuario.id, id);
            } else if (u.alterado) {
                // The text and the values grow together and must keep the same order: the password
                // is added only when there is a new one, and the id comes last.
                QString s = QStringLiteral("UPDATE vwUsuarios SET\n  UsuarioNome = :UsuarioNome,\n"
                                           "  Conexoes = :Conexoes,\n  Edicao = GETDATE()");
                QVariantList values{u.usuario.nome, conexoes};
                if (!u.novaSenha.isEmpty()) {
                    s += QStringLiteral(",\n  Senha = :Senha");
                    values << StoredPassword(u.novaSenha);
                }
                s += QStringLiteral("\nWHERE\n  (UsuarioID = :UsuarioID)");
                values << u.usuario.id;
                ExecuteWithParams(c, s, values);
            }
        }
        for (auto it = m_associacoes.begin(); it != m_associacoes.end(); ++it) {
            const Associacao_& a = it.value();
            // Untouched memberships cost no statement.
            if (!a.alterada) continue;
            const QVariantList key{stored(it.key().first), stored(it.key().second)};
            // Only bit 1 of Status changes and the others are kept: reviving a row with Status 5
            // gives 5 - 1 = 4, and removing one with 4 gives 4 | 1 = 5. A pair without a row is
            // inserted if live and skipped otherwise.
            if (a.gravada) {
                ExecuteWithParams(
                    c,
                    QStringLiteral("UPDATE vwUsuariosRegras SET\n  Status = ") +
                        (a.viva ? QStringLiteral("ISNULL(Status, 0) - (ISNULL(Status, 0) & 1)")
                                : QStringLiteral("ISNULL(Status, 0) | 1")) +
                        QStringLiteral(",\n  Edicao = GETDATE(),\n  ConexaoID = :ConexaoID\n"
                                       "WHERE\n  (UsuarioID = :UsuarioID) AND\n  (RegraID = "
                                       ":RegraID)"),
                    QVariantList{conexao} + key);
            } else if (a.viva) {
                ExecuteWithParams(
                    c,
                    QStringLiteral("INSERT INTO vwUsuariosRegras\n  (UsuarioID, RegraID, "
                                   "Inclusao, Edicao, Status, ConexaoID)\nVALUES\n  (:UsuarioID, "
                                   ":RegraID, GETDATE(), GETDATE(), 0, :ConexaoID)"),
                    key + QVariantList{conexao});
            }
        }
        for (const Grupo_& g : m_grupos) {
            if (!g.direitosAlterados || g.grupo.id == Administradores) continue;
            // The statements below also filter by ApplicationID, so the group's rights in other
            // applications are not touched.
            const qint64 id = stored(g.grupo.id);
            // Every grant of the group is revoked first: what is not granted again stays so.
            ExecuteWithParams(
                c,
                QStringLiteral("UPDATE vwRegrasDireitos SET\n  Status = ISNULL(Status, 0) | 1,\n"
                               "  Edicao = GETDATE(),\n  ConexaoID = :ConexaoID\nWHERE\n"
                               "  (RegraID = :RegraID) AND\n  (AplicativoID = :AplicativoID)"),
                QVariantList{conexao, id, ApplicationID});
            for (auto it = g.direitos.begin(); it != g.direitos.end(); ++it) {
                QVariantList values;
                QString flags;
                // Unpacks the bits in column order, the reverse of ler: 5 becomes 1, 0, 1 and five
                // zeros. Cleared flags are written as 0 too, so old values do not survive in an
                // updated row.
                for (int n = 0; n < kFlags; ++n) {
                    flags += QStringLiteral(",\n  Direito%1 = :Direito%1").arg(n);
                    values << ((it.value() & (1 << n)) ? 1 : 0);
                }
                // Rows revoked just above are set live again here; a code that has no row yet goes
                // to the insert.
                if (g.gravados.contains(it.key(), Qt::CaseInsensitive)) {
                    ExecuteWithParams(
                        c,
                        QStringLiteral("UPDATE vwRegrasDireitos SET\n  Status = 0,\n  Edicao = "
                                       "GETDATE(),\n  ConexaoID = :ConexaoID") +
                            flags +
                            QStringLiteral("\nWHERE\n  (RegraID = :RegraID) AND\n  (AplicativoID "
                                           "= :AplicativoID) AND\n  (Direito = :Direito)"),
                        QVariantList{conexao} + values + QVariantList{id, ApplicationID, it.key()});
                } else {
                    QString columns, markers;
                    // Columns and markers are built in the same order as values, which is appended
                    // after the fixed ones.
                    for (int n = 0; n < kFlags; ++n) {
                        columns += QStringLiteral(", Direito%1").arg(n);
                        markers += QStringLiteral(", :Direito%1").arg(n);
                    }
                    ExecuteWithParams(
                        c,
                        QStringLiteral("INSERT INTO vwRegrasDireitos\n  (RegraID, AplicativoID, "
                                       "Direito, Inclusao, Edicao, Status, ConexaoID") +
                            columns +
                            QStringLiteral(")\nVALUES\n  (:RegraID, :AplicativoID, :Direito, "
                                           "GETDATE(), GETDATE(), 0, :ConexaoID") +
                            markers + QLatin1Char(')'),
                        QVariantList{id, ApplicationID, it.key(), conexao} + values);
                }
            }
        }
        // Inside the try, so a failed commit also reaches the handler.
        c.commitTrans();
    } catch (...) {
        // The transaction may already have ended when the error arrives, hence the test. The
        // changes in memory and m_pendente survive, so Aplicar can be called again; ids is local
        // and starts empty.
        if (c.inTransaction()) c.rollbackTrans();
        throw;
    }
    // Replaces temporary ids by stored ones and clears m_pendente. Negative ids that callers still
    // hold match nothing from here on.
    ler();
    if (SessionInfo().LoggedOn) ReloadUserRoles();
}
