// The security administration: groups, users, who belongs where and the rights of each
// group, changed in memory and applied at once on a connection of its own; what a new user
// may do once logged on; what is refused.
#include "Lib/AdministracaoDeSeguranca.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Seguranca.h"
#include "Lib/Senhas.h"
#include "platform/Errors.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TestDatabase.h"

#include <ostream>

// Changes groups, users, memberships and rights through TAdministracaoDeSeguranca, then checks
// them in the object and by counting rows in the database. The fixture creates the first
// administrator and logs on as ADMIN, which some of the refusals depend on. Changes collect in the
// object until Aplicar writes them; an object destroyed before that leaves the database as it was.
// Ids of new records are good for further edits before Aplicar, and the tests look the records up
// by name again afterwards to get the ids the database gave.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace {

class AdministracaoDeSegurancaTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPasswordPolicy(TPasswordPolicy{false, QString(), 1000});
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without
        // its administrator.
        ASSERT_TRUE(CreateFirstAdministrator(QStringLiteral("Admin-1")));
        CheckUser(QStringLiteral("ADMIN"), QStringLiteral("Admin-1"));
        SessionInfo().LoggedOn = true;
    }
    void TearDown() override {
        // SessionInfo returns a reference to state shared by the whole process; assigning a fresh
        // value keeps one test's user out of the next.
        SessionInfo() = TSessionInfo();
        SetPasswordPolicy(TPasswordPolicy());
    }
    // Returns the text of the EError that f raises, or an empty text when f goes through, so
    // comparing with QString() checks that something was accepted. Other exceptions are not caught
    // and fail the test.
    static QString message(const std::function<void()>& f) {
        try {
            f();
        } catch (const EError& e) {
            return e.message();
        }
        return QString();
    }
    // The condition goes into the SQL as it is given. It counts rows marked as removed as well,
    // unless the condition tests Status.
    static qint64 count(const QString& table, const QString& where) {
        return LookupValue(table, QStringLiteral("COUNT(*)"), where).toLongLong();
    }

    // Built with the fixture object and destroyed after TearDown, so the database is there for the
    // whole of both.
    TestDatabase db{true};
};

} // namespace

// The must-have path: a new group with rights, a user in it, and the user's menu after logon.
TEST_F(AdministracaoDeSegurancaTest, ANewGroupWithRightsAndAUserInItAfterLogon) {
    {
        TAdministracaoDeSeguranca s(db.connection());
        const qint64 garcons = s.NovoGrupo(QStringLiteral("GARÇONS"));
        // The number beside a right is a bit mask: 1 | 4 | 16 is 21, and the same 21 has to come
        // back from RightFlags after logon. An entry without flags of its own just has 1.
        s.DefinirDireitos(garcons, {{QStringLiteral("meArqConGerais"), 1},
                                    {QStringLiteral("meCadSetores"), 1 | 4 | 16}});
        const qint64 rita = s.NovoUsuario(QStringLiteral("RITA"), QStringLiteral("Rita-2026"), 2);
        s.Associar(rita, garcons, true);
        EXPECT_EQ(s.GruposDe(rita), QStringList{QStringLiteral("GARÇONS")});
        EXPECT_TRUE(s.Pendente());
        // Nothing is written before Aplicar.
        EXPECT_EQ(count(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioNome = 'RITA'")), 0);
        s.Aplicar();
        EXPECT_FALSE(s.Pendente());
        // Read again with the ids the database gave.
        EXPECT_GT(s.Grupo(QStringLiteral("garçons")).id, 1);
        EXPECT_EQ(s.UsuariosDe(s.Grupo(QStringLiteral("GARÇONS")).id),
                  QStringList{QStringLiteral("RITA")});
        EXPECT_EQ(s.Usuario(QStringLiteral("RITA")).conexoes, std::optional<int>(2));
    }
    // The password is stored hashed, never as typed.
    const QString stored = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("Senha"),
                                       QStringLiteral("UsuarioNome = 'RITA'"))
                               .toString();
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QLatin1String("Rita-2026")));

    // From here on the session's user is RITA, so the rights and the menu below are hers and no
    // longer the administrator's.
    CheckUser(QStringLiteral("RITA"), QStringLiteral("Rita-2026"));
    EXPECT_EQ(RightFlags(QStringLiteral("meCadSetores")), 1 | 4 | 16);
    EXPECT_TRUE(HasRight(QStringLiteral("meArqConGerais")));
    EXPECT_FALSE(HasRight(QStringLiteral("meArqConLocais")));
    std::vector<TMenuItem> menu(1);
    menu[0].name = QStringLiteral("meArquivo");
    menu[0].caption = QStringLiteral("Arquivo");
    for (const char* name : {"meArqConGerais", "meArqConLocais"}) {
        TMenuItem item;
        item.name = QString::fromLatin1(name);
        item.caption = item.name;
        item.hasAction = true;
        menu[0].items.push_back(item);
    }
    // SetupMenuRights changes the items in place: the granted entry stays visible and the one
    // without a grant is hidden.
    EXPECT_TRUE(SetupMenuRights(menu));
    EXPECT_TRUE(menu[0].items[0].visible);
    EXPECT_FALSE(menu[0].items[1].visible);
}

// Revoking: a grant no longer given and a membership taken back keep their rows, marked.
TEST_F(AdministracaoDeSegurancaTest, WhatIsTakenBackKeepsItsRowMarkedRemoved) {
    qint64 grupo = 0;
    {
        TAdministracaoDeSeguranca s(db.connection());
        grupo = s.NovoGrupo(QStringLiteral("CAIXAS"));
        s.DefinirDireitos(grupo, {{QStringLiteral("meA"), 1}, {QStringLiteral("meB"), 1}});
        const qint64 rita = s.NovoUsuario(QStringLiteral("RITA"), QStringLiteral("Rita-2026"), {});
        s.Associar(rita, grupo, true);
        s.Aplicar();
        // The id from NovoGrupo served until Aplicar; the one read here is the database's, which
        // the SQL conditions below need.
        grupo = s.Grupo(QStringLiteral("CAIXAS")).id;
        // DefinirDireitos replaces the whole set: meA is revoked by being left out, and meB goes
        // from 1 to 3.
        s.DefinirDireitos(grupo, {{QStringLiteral("meB"), 3}});
        s.Associar(s.Usuario(QStringLiteral("RITA")).id, grupo, false);
        s.Aplicar();
        EXPECT_EQ(s.Direitos(grupo),
                  (TAdministracaoDeSeguranca::TDireitos{{QStringLiteral("meB"), 3}}));
        EXPECT_TRUE(s.UsuariosDe(grupo).isEmpty());
    }
    const QString g = QString::number(grupo);
    EXPECT_EQ(count(QStringLiteral("vwRegrasDireitos"),
                    QStringLiteral("RegraID = ") + g +
                        QStringLiteral(" AND Direito = 'meA' AND (Status & 1) = 1")),
              1);
    // Each bit of the mask has its own column: 3 is 1 + 2, so Direito0 and Direito1 are set and
    // Direito2, the bit worth 4, is not.
    EXPECT_EQ(count(QStringLiteral("vwRegrasDireitos"),
                    QStringLiteral("RegraID = ") + g +
                        QStringLiteral(" AND Direito = 'meB' AND Status = 0 AND Direito0 = 1 AND "
                                       "Direito1 = 1 AND Direito2 = 0")),
              1);
    // Bit 1 of Status marks the membership as removed, while the row itself stays.
    EXPECT_EQ(count(QStringLiteral("vwUsuariosRegras"),
                    QStringLiteral("RegraID = ") + g + QStringLiteral(" AND (Status & 1) = 1")),
              1);
    // Given back, the same row lives again.
    {
        // A new object, so the membership is restored from what the database holds and not from
        // what the first object remembered.
        TAdministracaoDeSeguranca s(db.connection());
        s.Associar(s.Usuario(QStringLiteral("RITA")).id, grupo, true);
        s.Aplicar();
    }
    // Counted without looking at Status: a total of 1 shows that the marked row was used again and
    // no second one inserted.
    EXPECT_EQ(count(QStringLiteral("vwUsuariosRegras"), QStringLiteral("RegraID = ") + g), 1);
    EXPECT_EQ(count(QStringLiteral("vwUsuariosRegras"),
                    QStringLiteral("RegraID = ") + g + QStringLiteral(" AND (Status & 1) = 0")),
              1);
}

TEST_F(AdministracaoDeSegurancaTest, TheRulesOfNamesPasswordsAndTheAdministrators) {
    TAdministracaoDeSeguranca s(db.connection());
    const qint64 admin = s.Usuario(QStringLiteral("ADMIN")).id;
    const qint64 caixas = s.NovoGrupo(QStringLiteral("CAIXAS"));
    // All the actions run in order on the same object, so each refusal has to leave it unchanged
    // for the next. The inputs are chosen to break one rule at a time: '12345' is long enough,
    // which leaves the duplicate name 'admin' as the reason, while '123' has one character less
    // than the required 4.
    const std::pair<std::function<void()>, const char*> refusals[] = {
        {[&] { s.NovoGrupo(QStringLiteral("caixas")); },
         "Perdão, você já tem um grupo chamado 'caixas'."},
        {[&] { s.NovoUsuario(QStringLiteral("admin"), QStringLiteral("12345"), {}); },
         "Perdão, você já tem um usuário chamado 'admin'."},
        {[&] { s.NovoUsuario(QStringLiteral("RITA"), QStringLiteral("123"), {}); },
         "O campo de senha deve conter pelo menos 4 caracteres."},
        {[&] { s.AlterarUsuario(admin, QStringLiteral("ADMIN"), QStringLiteral("abc"), {}); },
         "O campo de senha deve conter pelo menos 4 caracteres."},
        {[&] { s.AlterarUsuario(admin, QStringLiteral("CHEFE"), QString(), {}); },
         "Desculpe, edição não permitida."},
        {[&] { s.RenomearGrupo(1, QStringLiteral("GERENTES")); },
         "Desculpe, edição não permitida."},
        {[&] { s.RenomearGrupo(caixas, QStringLiteral("Administradores")); },
         "Perdão, você já tem um grupo chamado 'Administradores'."},
        {[&] { s.ExcluirGrupo(1); }, "Desculpe, o grupo de administradores não pode ser excluído."},
        {[&] { s.ExcluirUsuario(admin); },
         "Desculpe, você não pode excluir a si mesmo do cadastro de usuários."},
        {[&] { s.Grupo(QStringLiteral("NINGUEM")); }, "Grupo não encontrado."},
    };
    // (An assertion's text carries where it was raised.)
    for (const auto& [refused, text] : refusals)
        EXPECT_TRUE(message(refused).startsWith(QString::fromUtf8(text)))
            << message(refused).toStdString();
    // The administrators' group takes its own name in another letter case.
    EXPECT_EQ(message([&] { s.RenomearGrupo(1, QStringLiteral("Administradores")); }), QString());
    EXPECT_EQ(s.Grupo(QStringLiteral("ADMINISTRADORES")).nome, QStringLiteral("Administradores"));
    // ADMIN cannot be deleted by another administrator either.
    const qint64 chefe = s.NovoUsuario(QStringLiteral("CHEFE"), QStringLiteral("Chefe-1"), {});
    // CHEFE has to be in the database before CheckUser can log him on.
    s.Aplicar();
    CheckUser(QStringLiteral("CHEFE"), QStringLiteral("Chefe-1"));
    // The session now belongs to CHEFE, so the rule against deleting oneself no longer applies and
    // the one protecting ADMIN answers, with a different text.
    EXPECT_EQ(message([&] { s.ExcluirUsuario(s.Usuario(QStringLiteral("ADMIN")).id); }),
              QStringLiteral("Desculpe, o usuário administrador não pode ser excluído."));
    (void)chefe;
}

// A database without the administrators' group gets it, with ADMIN in it, as a change;
// dropped without Aplicar, nothing of it stays.
TEST_F(AdministracaoDeSegurancaTest, TheAdministratorsGroupIsOfferedAndDroppedUnlessApplied) {
    // The memberships go first, so that no row refers to the group when it is deleted.
    ExecuteSQL(QStringLiteral("DELETE FROM vwUsuariosRegras"));
    ExecuteSQL(QStringLiteral("DELETE FROM vwRegras WHERE RegraID = 1"));
    {
        TAdministracaoDeSeguranca s(db.connection());
        // Pending straight after construction: the missing group was added by the constructor,
        // without any call from the test.
        EXPECT_TRUE(s.Pendente());
        EXPECT_EQ(s.Grupo(QStringLiteral("ADMINISTRADORES")).id, 1);
        EXPECT_EQ(s.UsuariosDe(1), QStringList{QStringLiteral("ADMIN")});
    }
    EXPECT_EQ(count(QStringLiteral("vwRegras"), QStringLiteral("RegraID = 1")), 0);
    {
        // The second object finds the group missing again and proposes it again; this time Aplicar
        // stores it together with ADMIN's membership.
        TAdministracaoDeSeguranca s(db.connection());
        s.Aplicar();
    }
    EXPECT_EQ(count(QStringLiteral("vwUsuariosRegras"), QStringLiteral("RegraID = 1")), 1);
}

// Deleting a user deletes its fingerprints; deleting a group its grants and memberships. A
// failure in the middle of Aplicar writes nothing at all.
TEST_F(AdministracaoDeSegurancaTest, DeletionsTakeWhatBelongsToThemAndAFailureWritesNothing) {
    // Kept outside the blocks, because the ids are still needed to look for leftover rows after
    // the objects that gave them are gone.
    qint64 rita = 0, grupo = 0;
    {
        TAdministracaoDeSeguranca s(db.connection());
        grupo = s.NovoGrupo(QStringLiteral("CAIXAS"));
        rita = s.NovoUsuario(QStringLiteral("RITA"), QStringLiteral("Rita-2026"), {});
        s.Associar(rita, grupo, true);
        s.DefinirDireitos(grupo, {{QStringLiteral("meA"), 1}});
        s.Aplicar();
        rita = s.Usuario(QStringLiteral("RITA")).id;
        grupo = s.Grupo(QStringLiteral("CAIXAS")).id;
    }
    // Written directly into the table. The explicit length 3 makes the byte array independent of
    // any terminator.
    ExecuteWithParams(QStringLiteral("INSERT INTO vwDigitais (PessoaID, Status, Datilograma) "
                                     "VALUES (:P, 0, :D)"),
                      QVariantList{rita, QByteArray("\x01\x02\x03", 3)});
    {
        TAdministracaoDeSeguranca s(db.connection());
        s.ExcluirUsuario(rita);
        s.ExcluirGrupo(grupo);
        s.NovoGrupo(QStringLiteral("OUTRO"));
        // Another station takes the group's name meanwhile: the unique name refuses the
        // insert, and the deletions before it are undone with it.
        SqliteFile other(db.path());
        ASSERT_EQ(other.exec(QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES "
                                            "(900, 'OUTRO')")),
                  QString());
        EXPECT_THROW(s.Aplicar(), EError);
        // After the failure the changes are still waiting in the object.
        EXPECT_TRUE(s.Pendente());
    }
    EXPECT_EQ(count(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioNome = 'RITA'")), 1);
    EXPECT_EQ(
        count(QStringLiteral("vwDigitais"), QStringLiteral("PessoaID = ") + QString::number(rita)),
        1);
    {
        // Read afresh from the database, this object knows nothing of the new group OUTRO, so the
        // same two deletions go through.
        TAdministracaoDeSeguranca s(db.connection());
        s.ExcluirUsuario(rita);
        s.ExcluirGrupo(grupo);
        s.Aplicar();
    }
    EXPECT_EQ(count(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioNome = 'RITA'")), 0);
    EXPECT_EQ(
        count(QStringLiteral("vwDigitais"), QStringLiteral("PessoaID = ") + QString::number(rita)),
        0);
    // Counted without a condition on Status: deleting a group really removes its rows, whereas
    // revoking a right leaves them marked.
    EXPECT_EQ(count(QStringLiteral("vwRegrasDireitos"),
                    QStringLiteral("RegraID = ") + QString::number(grupo)),
              0);
    EXPECT_EQ(count(QStringLiteral("vwUsuariosRegras"),
                    QStringLiteral("RegraID = ") + QString::number(grupo)),
              0);
}
