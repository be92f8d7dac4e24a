/*
 * Exercises logon, rights, password storage and auditing against a test database. The helpers
 * insert users, roles, memberships, grants and computer profiles; a test then logs on through the
 * command line, a fingerprint or CheckUser and reads the outcome from SessionInfo(). The rights
 * checks and the audit rows depend on that session user, so a logon has to come before them.
 * Session, password policy and interface handlers are shared by the whole process, which is why
 * the fixture resets them around a test. Refusals arrive as EError and are compared by their full
 * message in most places.
 */
#include "Lib/Seguranca.h"
#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Senhas.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// PBKDF2 takes time in proportion to its iterations, and these tests hash many passwords. The
// number also shows up in the stored text, as in "pbkdf2-sha256$1000$".
constexpr int kFewIterations = 1000;
// A profile belongs to the computer under test when its ComputadorNomeSO equals this name.
const QString kComputer = QStringLiteral("ESTACAO1");

// Adds a known session and password policy to DatabaseTest, plus helpers that write rows directly,
// without passing through the code under test.
class SegurancaTest : public DatabaseTest {
protected:
    // The computer name is set after resetSession(), which clears it. The policy must be in place
    // before addUser(), because StoredPassword() takes the form to store from it.
    void SetUp() override {
        DatabaseTest::SetUp();
        resetSession();
        SessionInfo().OSComputerName = kComputer;
        SetPasswordPolicy(TPasswordPolicy{false, QString(), kFewIterations});
    }
    // Removes the handlers along with the session state: the ones set by the tests capture local
    // variables by reference, which are gone once the test body returns.
    void TearDown() override {
        resetSession();
        SetPasswordPolicy(TPasswordPolicy());
        UserInterface::SetModifierHandler({});
        SetLogonDialog({});
        DatabaseTest::TearDown();
    }
    // Puts back the state before a logon: no user, no profile and no connection.
    static void resetSession() {
        TSessionInfo& info = SessionInfo();
        info.CurrentUser = TUser();
        info.ComputerID = 0;
        info.ConnectionID = 0;
        info.OSComputerName.clear();
    }

    // Stores the password in the form the current policy asks for and uses the name in lower case
    // as nickname. The id returned is the highest in the table, which is the new row's as long as
    // ids grow with each insert.
    static qint64 addUser(const QString& name, const QString& password, bool active = true) {
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome, UsuarioApelido, Ativo, Senha) "
                           "VALUES (:N, :A, :Ativo, :S)"),
            QVariantList{name, name.toLower(), active ? 1 : 0, StoredPassword(password)});
        return LookupWithParams(QStringLiteral("SELECT MAX(UsuarioID) FROM vwUsuarios"), QVariant())
            .toLongLong();
    }
    static void addRole(int role, const QString& name) {
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (:R, :N)"),
            QVariantList{role, name});
    }
    // A status of QVariant() is stored as NULL.
    static void addMember(qint64 user, int role, const QVariant& status = 0) {
        ExecuteWithParams(
            QStringLiteral(
                "INSERT INTO vwUsuariosRegras (UsuarioID, RegraID, Status) VALUES (:U, :R, :S)"),
            QVariantList{user, role, status});
    }
    // Spreads the bits of flags over the columns Direito0 to Direito6. For example 1 | 4 = 5 sets
    // Direito0 and Direito2 and leaves the other five at 0, while 127 sets all seven.
    static void grant(int role, const QString& code, int flags, const QVariant& status = 0,
                      int application = 1) {
        // The values must stand in the order of the placeholders below; the seven flags are
        // appended after the status.
        QVariantList values{role, application, code, status};
        for (int n = 0; n <= 6; ++n)
            values << ((flags >> n) & 1);
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwRegrasDireitos (RegraID, AplicativoID, Direito, Status, "
                           "Direito0, Direito1, Direito2, Direito3, Direito4, Direito5, Direito6) "
                           "VALUES (:R, :A, :D, :S, :F0, :F1, :F2, :F3, :F4, :F5, :F6)"),
            values);
    }
    // Two names are kept apart here: the profile's own name, given in /C:, and the name of the
    // machine it belongs to.
    static int addComputer(const QString& name, const QString& osName) {
        ExecuteWithParams(
            QStringLiteral(
                "INSERT INTO vwComputadores (ComputadorNome, ComputadorNomeSO) VALUES (:N, :S)"),
            QVariantList{name, osName});
        return LookupWithParams(QStringLiteral("SELECT MAX(ComputadorID) FROM vwComputadores"),
                                QVariant())
            .toInt();
    }
    // Reads the column as stored, so that tests can tell a hash from the scrambled form.
    static QString storedPassword(const QString& name) {
        return LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("Senha"),
                           QStringLiteral("UsuarioNome = ") + QuoteText(name))
            .toString();
    }
    // Runs the action and hands back the message of its EError, or a null string when it throws
    // nothing. Exceptions of other types pass through and fail the test.
    static QString failureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const EError& e) {
            return e.message();
        }
        return QString();
    }
};

} // namespace

// ---- Command-line logon ---------------------------------------------------------------------

TEST_F(SegurancaTest, CommandLineLogonChecksUserPasswordAndProfile) {
    const qint64 joao = addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    addUser(QStringLiteral("INATIVO"), QStringLiteral("Senha-1"), false);
    const int caixa = addComputer(QStringLiteral("CAIXA 1"), kComputer);
    // A profile that exists but belongs to another machine, for the case where naming it must be
    // refused.
    addComputer(QStringLiteral("BALCAO"), QStringLiteral("OUTRA"));
    // /K: takes the password as plain text and /P: takes this scrambled form; both must lead to
    // the same logon.
    const QString scrambled = ScramblePassword(QStringLiteral("Senha-1"));

    struct Case {
        const char* what;
        QStringList arguments;
        bool shift;
        bool logsOn;
        const char* failure = ""; // what failure() says
    };
    // The rows differ from a valid set of arguments in one respect at a time, except for the row
    // with no arguments. "/C:." stands for the profile of this computer, found through its system
    // name.
    const Case cases[] = {
        {"this computer's profile, name in other case",
         {"/u:joao", "/K:Senha-1", "/C:."},
         false,
         true},
        {"profile named, quoted", {"/U:JOAO", "/K:Senha-1", "/C:\"CAIXA 1\""}, false, true},
        {"password in scrambled form", {"/U:JOAO", "/P:" + scrambled, "/C:."}, false, true},
        {"diagnostics switch ignored", {"/D:1", "/U:JOAO", "/K:Senha-1", "/C:."}, false, true},
        {"wrong password", {"/U:JOAO", "/K:senha-1", "/C:."}, false, false, "senha inválida."},
        {"the old role-reload marker is no password",
         {"/U:JOAO", "/K:\t", "/C:."},
         false,
         false,
         "senha inválida."},
        {"inactive user", {"/U:INATIVO", "/K:Senha-1", "/C:."}, false, false, "está inativo."},
        {"unknown user",
         {"/U:MARIA", "/K:Senha-1", "/C:."},
         false,
         false,
         "\"MARIA\" não é um usuário do sistema."},
        {"no profile",
         {"/U:JOAO", "/K:Senha-1"},
         false,
         false,
         "falta o perfil do computador (/C:<perfil>; \".\" é o deste computador)."},
        {"nothing",
         {},
         false,
         false,
         "faltam o usuário (/U:<usuário>), a senha (/F:<arquivo da senha>) e o perfil do "
         "computador"},
        {"no password",
         {"/U:JOAO", "/C:."},
         false,
         false,
         "falta a senha (/F:<arquivo da senha>)."},
        {"profile of another computer",
         {"/U:JOAO", "/K:Senha-1", "/C:BALCAO"},
         false,
         false,
         "o perfil \"BALCAO\" não identifica um só perfil deste computador."},
        {"unknown profile", {"/U:JOAO", "/K:Senha-1", "/C:NENHUM"}, false, false, "NENHUM"},
        {"Shift held", {"/U:JOAO", "/K:Senha-1", "/C:."}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A successful row leaves its user and profile in the session. Without this reset the next
        // refused row would still find JOAO logged on.
        SessionInfo().CurrentUser = TUser();
        SessionInfo().ComputerID = 0;
        // Reports the keys as held when the code asks for Shift without Ctrl, and then just for
        // the row that wants it. That row's arguments are valid, so Shift alone stops the logon.
        UserInterface::SetModifierHandler(
            [&](bool shift, bool ctrl) { return c.shift && shift && !ctrl; });
        // A new object for each row, because a chosen profile is remembered in it and would
        // otherwise fill in for the missing /C: of a later row.
        TCommandLineLogon logon;
        EXPECT_EQ(logon.run(c.arguments), c.logsOn);
        EXPECT_TRUE(logon.failure().contains(QString::fromUtf8(c.failure)))
            << logon.failure().toStdString();
        const TUser& user = SessionInfo().CurrentUser;
        if (c.logsOn) {
            // The name comes from the database: the first row passes "joao" and the session still
            // holds "JOAO".
            EXPECT_EQ(user.Name, QStringLiteral("JOAO"));
            EXPECT_EQ(user.ID, QString::number(joao));
            EXPECT_EQ(user.Cognomen, QStringLiteral("joao"));
            EXPECT_TRUE(PasswordMatches(QStringLiteral("Senha-1"), user.Password));
            // JOAO belongs to no role here, yet bit 0 is set; the bits of real roles are added to
            // it.
            EXPECT_EQ(user.Regras2, 1u);
            EXPECT_FALSE(user.SA);
            EXPECT_EQ(SessionInfo().ComputerID, caixa);
        } else {
            // A refusal must leave no user behind, including where the password was right and the
            // profile was at fault.
            EXPECT_TRUE(user.Name.isEmpty());
        }
    }
}

TEST_F(SegurancaTest, AnAmbiguousProfileDropsTheCommandLineUser) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // An older database whose profile names are not unique.
    ExecuteSQL(QStringLiteral("DROP INDEX IX_vwComputadores_ComputadorNome"));
    // Both rows carry this computer's name, so the profile name matches twice on the right
    // machine. The index has to be dropped first, or the second insert would violate it.
    addComputer(QStringLiteral("CAIXA"), kComputer);
    addComputer(QStringLiteral("CAIXA"), kComputer);
    TCommandLineLogon logon;
    // User and password are correct here; the ambiguity of the profile alone makes the logon fail.
    EXPECT_FALSE(logon.run({"/U:JOAO", "/K:Senha-1", "/C:CAIXA"}));
    // Zero means that no profile was chosen; neither of the two candidates may be picked.
    EXPECT_EQ(logon.chosenProfile(), 0);
    EXPECT_EQ(SessionInfo().ComputerID, 0);
    EXPECT_TRUE(SessionInfo().CurrentUser.Name.isEmpty());
}

TEST_F(SegurancaTest, AChosenProfileStaysChosenForTheNextLogon) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    const int caixa = addComputer(QStringLiteral("CAIXA"), kComputer);
    TCommandLineLogon logon;
    // The profile is settled even though the password is wrong, and the object keeps it after the
    // failure.
    EXPECT_FALSE(logon.run({"/U:JOAO", "/K:errada", "/C:."}));
    EXPECT_EQ(logon.chosenProfile(), caixa);
    // A reconnection registers the computer again and logs on without naming the profile.
    SessionInfo().ComputerID = 0;
    // The same object supplies the profile that the arguments leave out. With a new object these
    // arguments are refused, as the "no profile" row above shows.
    EXPECT_TRUE(logon.run({"/U:JOAO", "/K:Senha-1"}));
    EXPECT_EQ(SessionInfo().ComputerID, caixa);
}

TEST_F(SegurancaTest, PasswordFileMustBeTheOwnersAlone) {
    addUser(QStringLiteral("SERVICO"), QStringLiteral("s3nh@ do servico"));
    addComputer(QStringLiteral("SERVIDOR"), kComputer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("senha"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The password is the first line without its line ending, be it CR LF or LF. Spaces inside it
    // belong to it, and the second line is ignored.
    file.write("s3nh@ do servico\r\nsegunda linha\n");
    file.close();
    const QStringList arguments{"/U:SERVICO", "/F:" + path, "/C:."};

    // Owner read and write, mode 600, is the form that is accepted; the loop below adds one
    // permission at a time to it.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadLogonArguments(arguments).password, QStringLiteral("s3nh@ do servico"));
    EXPECT_TRUE(TCommandLineLogon().run(arguments));

    // The logon above succeeded, so its user has to go before the refusals are tried.
    SessionInfo().CurrentUser = TUser();
    // With windows the refusal is a box, not only a line on standard error.
    QStringList boxes;
    // Collects the text of each box and gives its default answer, so no test waits for a person.
    UserInterface::SetBoxHandler([&](const UserInterface::Box& box) {
        boxes << box.text;
        return box.defaultAnswer;
    });
    // One extra permission is enough for a refusal, and that includes write access for others
    // without read access.
    for (const auto shared :
         {QFileDevice::ReadGroup, QFileDevice::ReadOther, QFileDevice::WriteOther}) {
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | shared));
        // The count below must cover a single ReadLogonArguments() call, while logon.run() at the
        // end of the previous round read the arguments again.
        boxes.clear();
        const TLogonArguments refused = ReadLogonArguments(arguments);
        // The refusal drops the arguments as a whole: even the user name given in /U: is empty, so
        // no logon can go on with part of them.
        EXPECT_TRUE(refused.userName.isEmpty());
        EXPECT_TRUE(refused.password.isEmpty());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("só ele pode lê-lo (chmod 600)")));
        TCommandLineLogon logon;
        EXPECT_FALSE(logon.run(arguments));
        EXPECT_TRUE(logon.failure().endsWith(QStringLiteral("só ele pode lê-lo (chmod 600).")));
    }
    // The handler refers to the local list boxes and must not outlive it.
    UserInterface::SetBoxHandler({});
    // A file that does not exist is treated like a refused one, again with an empty user name.
    EXPECT_TRUE(ReadLogonArguments({"/U:SERVICO", "/F:" + dir.filePath(QStringLiteral("nenhum"))})
                    .userName.isEmpty());
}

TEST_F(SegurancaTest, LogonFallsBackToTheDialogAndReadsThePasswordSettings) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    addComputer(QStringLiteral("CAIXA"), kComputer);
    EXPECT_FALSE(Logon({"/U:JOAO", "/K:errada", "/C:."})); // no dialog without a display
    // Without a dialog the reason is kept for the caller: the text wraps the message of the failed
    // command-line logon.
    EXPECT_EQ(LogonFailure(),
              QStringLiteral("Perdão, sem janelas o Quirel entra só pelo logon automático (/U:, "
                             "/F: e /C:), que não pôde ser feito: Desculpe, senha inválida."));
    int shown = 0;
    // Stands in for the logon window. It logs nobody on and just counts its calls; its result
    // becomes the result of Logon().
    SetLogonDialog([&] {
        ++shown;
        return true;
    });
    // The same wrong password now leads to the dialog, because one has been set.
    EXPECT_TRUE(Logon({"/U:JOAO", "/K:errada", "/C:."}));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(LogonFailure().isEmpty()); // the dialog says why itself
    // The wrong password did not undo the choice of profile made by "/C:.".
    EXPECT_EQ(ChosenProfile(), SessionInfo().ComputerID);

    // These two settings are read by a later logon and replace the matching parts of the password
    // policy.
    WriteComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("Senhas\\Embaralhadas"),
                        true);
    WriteComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("Senhas\\Chave"),
                        QStringLiteral("12345678901"));
    // Drops the cached configuration, so that the next Logon() reads the two settings from the
    // database.
    ForgetConfigCache();
    // No /C: here: the profile remembered from the earlier calls is used. The count staying at 1
    // shows that the dialog was not needed.
    EXPECT_TRUE(Logon({"/U:JOAO", "/K:Senha-1"}));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(PasswordPolicy().scrambled);
    EXPECT_EQ(PasswordPolicy().key, QStringLiteral("12345678901"));
    // The iteration count has no setting in this test, and the logon must keep the value it had.
    EXPECT_EQ(PasswordPolicy().iterations, kFewIterations);
}

// ---- Logon by fingerprint ---------------------------------------------------------------------

// A fingerprint logs its person's user on without a password, and the logon is audited.
TEST_F(SegurancaTest, AFingerprintLogsItsPersonsUserOn) {
    const qint64 joao = addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    const qint64 inativo = addUser(QStringLiteral("INATIVO"), QStringLiteral("Senha-1"), false);
    // A person without a row in vwUsuarios, to tell an unknown finger from a known person who may
    // not log on.
    ExecuteSQL(
        QStringLiteral("INSERT INTO vwPessoas (PessoaID, PessoaNome) VALUES (900, 'GARCOM')"));
    // Registers a fingerprint and returns its id as text, the form LogonByFingerprint() takes. A
    // user's id serves as the person's id: user and person are matched by the same number.
    const auto finger = [](qint64 person, int status) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwDigitais (PessoaID, Status, Datilograma) "
                                         "VALUES (:P, :S, :D)"),
                          QVariantList{person, status, QByteArray("\x01")});
        return LookupWithParams(QStringLiteral("SELECT MAX(DigitalID) FROM vwDigitais"), QVariant())
            .toString();
    };
    const QString joaoFinger = finger(joao, 0);
    // A voided finger (status 1) is reported exactly like one that does not exist. The inactive
    // user is found through the finger and then refused with the same message as in a password
    // logon.
    const struct {
        const char* what;
        QString digital;
        const char* refusal; // empty: JOAO is logged on
    } cases[] = {
        {"a user's finger", joaoFinger, ""},
        {"a voided finger", finger(joao, 1), "Desculpe, registro de identificação não encontrado."},
        {"no such finger", QStringLiteral("777"),
         "Desculpe, registro de identificação não encontrado."},
        {"no id", QString(), "Desculpe, digital não encontrada."},
        {"a person who is no user", finger(900, 0),
         "Desculpe, a digital identificada não é de um usuário do sistema."},
        {"an inactive user", finger(inativo, 0), "Desculpe, o usuário \"INATIVO\" está inativo."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the user of the successful first row, so that the rows after it prove that a
        // refusal logs nobody on.
        SessionInfo().CurrentUser = TUser();
        QString refusal;
        try {
            LogonByFingerprint(c.digital);
        } catch (const EError& e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(SessionInfo().CurrentUser.Name,
                  refusal.isEmpty() ? QStringLiteral("JOAO") : QString());
    }
    // Several columns in one lookup come back as a list of values, in the order they are named.
    const QVariantList audit = LookupValue(QStringLiteral("vwAuditorias"),
                                           QStringLiteral("UsuarioID, Procedimento2, Mensagem"))
                                   .toList();
    EXPECT_EQ(audit, (QVariantList{joao, QStringLiteral("Logon"),
                                   QStringLiteral("Logon pela digital ") + joaoFinger + u'.'}));
    // Six attempts leave one row: the refused ones are not audited.
    EXPECT_EQ(LookupValue(QStringLiteral("vwAuditorias"), QStringLiteral("COUNT(*)")).toInt(), 1);
}

// ---- CheckUser --------------------------------------------------------------------------------

TEST_F(SegurancaTest, CheckUserRefusesWithTheSystemsMessages) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    addUser(QStringLiteral("INATIVO"), QStringLiteral("Senha-1"), false);
    // The unique index on the name must go before the second DUPLO can be inserted.
    ExecuteSQL(QStringLiteral("DROP INDEX IX_vwUsuarios_UsuarioNome"));
    addUser(QStringLiteral("DUPLO"), QStringLiteral("Senha-1"));
    addUser(QStringLiteral("DUPLO"), QStringLiteral("Senha-2"));
    struct Case {
        const char* name;
        const char* password;
        const char* message;
    };
    // DUPLO is refused although the password given fits one of the two rows, so the password does
    // not settle which user is meant. The comparison of passwords respects case, and a tab is a
    // wrong password like others.
    const Case cases[] = {
        {"MARIA", "Senha-1", "Desculpe, \"MARIA\" não é um usuário do sistema."},
        {"INATIVO", "Senha-1", "Desculpe, o usuário \"INATIVO\" está inativo."},
        {"DUPLO", "Senha-1", "Desculpe, vários usuários com esse nome."},
        {"JOAO", "senha-1", "Desculpe, senha inválida."},
        {"JOAO", "", "Desculpe, senha inválida."},
        {"JOAO", "\t", "Desculpe, senha inválida."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            failureOf([&] { CheckUser(QString::fromUtf8(c.name), QString::fromUtf8(c.password)); }),
            QString::fromUtf8(c.message))
            << c.name;
        EXPECT_TRUE(SessionInfo().CurrentUser.Name.isEmpty());
    }
}

TEST_F(SegurancaTest, RoleBitsAndFullRightsComeFromLiveMemberships) {
    const qint64 joao = addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    for (int role : {1, 2, 5, 7, 62, 63})
        addRole(role, QStringLiteral("GRUPO ") + QString::number(role));
    // A membership whose status is NULL counts as live, just like status 0.
    addMember(joao, 2, QVariant());
    addMember(joao, 5);
    addMember(joao, 7, 3); // removed
    addMember(joao, 62);
    addMember(joao, 63);   // beyond the set
    addMember(joao, 1, 1); // removed from the administrators
    CheckUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // Bits 0, 2, 5 and 62 are set: 1 + 4 + 32 + 2^62. Roles 7 and 1 are missing because their
    // status is not 0, and role 63 because the set ends at bit 62.
    EXPECT_EQ(SessionInfo().CurrentUser.Regras2, 1u | 1u << 2 | 1u << 5 | quint64(1) << 62);
    EXPECT_FALSE(SessionInfo().CurrentUser.SA);

    // An administrator changes the roles: the reload reads them without a password.
    ExecuteSQL(QStringLiteral("UPDATE vwUsuariosRegras SET Status = 0 WHERE RegraID = 1"));
    // Works on the user already in the session, which is why no name is passed.
    ReloadUserRoles();
    EXPECT_TRUE(SessionInfo().CurrentUser.SA);
    // Role 1 sets bit 1, value 2, besides turning on SA.
    EXPECT_EQ(SessionInfo().CurrentUser.Regras2 & 2u, 2u);

    // The reload checks the account again, so a user deactivated while logged on is refused with
    // the message of a logon.
    ExecuteSQL(QStringLiteral("UPDATE vwUsuarios SET Ativo = 0"));
    EXPECT_EQ(failureOf(ReloadUserRoles),
              QStringLiteral("Desculpe, o usuário \"JOAO\" está inativo."));

    // Added after the update above, which deactivated the users that existed then. ADMIN is given
    // no membership.
    addUser(QStringLiteral("ADMIN"), QStringLiteral("Adm-1234"));
    CheckUser(QStringLiteral("admin"), QStringLiteral("Adm-1234"));
    EXPECT_TRUE(SessionInfo().CurrentUser.SA); // by its name alone
}

TEST_F(SegurancaTest, ALogonRewritesAPasswordKeptInAnOlderForm) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("x"));
    // Puts the older scrambled form into the table directly; JOAO is the single user, so the
    // statement needs no condition.
    ExecuteWithParams(QStringLiteral("UPDATE vwUsuarios SET Senha = :S"),
                      ScramblePassword(QStringLiteral("Senha-1")));
    // The logon accepts the older form and, having the plain password at hand, stores it again in
    // the form of the current policy.
    CheckUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    const QString hashed = storedPassword(QStringLiteral("JOAO"));
    EXPECT_TRUE(hashed.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    // The session must carry the rewritten text as well, not the one read before the logon.
    EXPECT_EQ(SessionInfo().CurrentUser.Password, hashed);
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Senha-1"), hashed));

    // More iterations later: the next logon hashes again.
    SetPasswordPolicy(TPasswordPolicy{false, QString(), 2 * kFewIterations});
    CheckUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // The hash was valid, but its 1000 iterations differ from the policy's 2000, which is reason
    // enough to store it anew.
    EXPECT_TRUE(
        storedPassword(QStringLiteral("JOAO")).startsWith(QStringLiteral("pbkdf2-sha256$2000$")));

    // A database shared with the older programs keeps the form they read.
    SetPasswordPolicy(TPasswordPolicy{true, QString(), kFewIterations});
    CheckUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // The rewrite also goes from a hash back to the scrambled form. A hash cannot be reversed, so
    // this works at a logon, where the user has just typed the password.
    EXPECT_EQ(storedPassword(QStringLiteral("JOAO")), ScramblePassword(QStringLiteral("Senha-1")));
}

// ---- First administrator ------------------------------------------------------------------------

TEST_F(SegurancaTest, TheFirstAdministratorGetsTheGivenPasswordOnly) {
    // Three characters, one below the minimum of four; the length is checked before an
    // administrator is created.
    EXPECT_EQ(
        failureOf([] { CreateFirstAdministrator(QStringLiteral("abc")); }),
        QStringLiteral("Desculpe, a senha do administrador deve ter pelo menos 4 caracteres."));
    // Another role holds the administrators' name already.
    addRole(5, QStringLiteral("ADMINISTRADORES"));
    // With this second name taken too, the search for a free name has to go past its first suffix.
    addRole(6, QStringLiteral("ADMINISTRADORES.B"));

    EXPECT_TRUE(CreateFirstAdministrator(QStringLiteral("Adm-1234")));
    const QString stored = storedPassword(QStringLiteral("ADMIN"));
    EXPECT_TRUE(IsPasswordHash(stored));
    // Role 1 is recognised by its number, not its name: "ADMINISTRADORES" and ".B" belong to roles
    // 5 and 6, so the new role 1 becomes "ADMINISTRADORES.C".
    EXPECT_EQ(LookupValue(QStringLiteral("vwRegras"), QStringLiteral("RegraNome"),
                          QStringLiteral("RegraID = 1")),
              QVariant(QStringLiteral("ADMINISTRADORES.C")));
    EXPECT_TRUE(RecordExists(
        QStringLiteral("vwUsuariosRegras U JOIN vwUsuarios A ON U.UsuarioID = A.UsuarioID"),
        QStringLiteral("(A.UsuarioNome = 'ADMIN') AND (U.RegraID = 1) AND (U.Status = 0)")));
    // A second call reports false and must leave the stored password as it was, so it cannot serve
    // to reset the administrator's password.
    EXPECT_FALSE(CreateFirstAdministrator(QStringLiteral("Outra-123")));
    EXPECT_EQ(storedPassword(QStringLiteral("ADMIN")), stored);

    EXPECT_FALSE(failureOf([] { CheckUser(QStringLiteral("ADMIN"), QString()); }).isEmpty());
    CheckUser(QStringLiteral("ADMIN"), QStringLiteral("Adm-1234"));
    EXPECT_TRUE(SessionInfo().CurrentUser.SA);
    // Bit 0, which each user has, plus bit 1 for role 1: 1 + 2 = 3.
    EXPECT_EQ(SessionInfo().CurrentUser.Regras2, 3u);
}

TEST_F(SegurancaTest, TheFirstAdministratorJoinsAnExistingAdministratorsRoleInItsOwnTransaction) {
    // Role 1 exists under another name; it must be used as it is, without creating or renaming a
    // role.
    addRole(1, QStringLiteral("GERÊNCIA"));
    db->connection().beginTrans();
    // The function opens and ends its own transaction, so calling it inside another one is a
    // programming error and raises an assertion.
    EXPECT_THROW(CreateFirstAdministrator(QStringLiteral("Adm-1234")), EAssertionFailed);
    db->connection().rollbackTrans();
    // Succeeds after the rollback, which shows that the refused call left no administrator behind.
    EXPECT_TRUE(CreateFirstAdministrator(QStringLiteral("Adm-1234")));
    EXPECT_FALSE(db->connection().inTransaction());
    // Still one role in the table, so none was added beside "GERÊNCIA".
    EXPECT_EQ(LookupValue(QStringLiteral("vwRegras"), QStringLiteral("COUNT(*)")).toInt(), 1);
    EXPECT_EQ(LookupValue(QStringLiteral("vwUsuariosRegras"), QStringLiteral("RegraID")).toInt(),
              1);
}

// ---- Rights ------------------------------------------------------------------------------------

class SegurancaRightsTest : public SegurancaTest {
protected:
    // JOAO is in roles 2 and 3, MARIA in role 3, the inactive INATIVO in role 2 and GERENTE in the
    // administrators' role 1. The expected results below follow from these memberships together
    // with the grants, so a change here shifts several tests.
    void SetUp() override {
        SegurancaTest::SetUp();
        joao = addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
        maria = addUser(QStringLiteral("MARIA"), QStringLiteral("Senha-2"));
        const qint64 inativo = addUser(QStringLiteral("INATIVO"), QStringLiteral("Senha-3"), false);
        const qint64 gerente = addUser(QStringLiteral("GERENTE"), QStringLiteral("Senha-4"));
        addRole(1, QStringLiteral("ADMINISTRADORES"));
        addRole(2, QStringLiteral("CAIXAS"));
        addRole(3, QStringLiteral("GARÇONS"));
        addRole(4, QStringLiteral("SUSPENSO"));
        addMember(joao, 2);
        addMember(joao, 3, QVariant());
        addMember(joao, 4, 1); // removed
        addMember(maria, 3);
        addMember(inativo, 2);
        addMember(gerente, 1);
        // Two roles combine their flags on one right.
        grant(2, QStringLiteral("opVendasExc"), 1 | 4);
        // With the grant before it, JOAO's flags become (1 | 4) | (2 | 4) = 7, while MARIA, in
        // role 3 alone, gets 6. The NULL status makes this a live grant.
        grant(3, QStringLiteral("opVendasExc"), 2 | 4, QVariant());
        // Revoked grants count for nothing, whatever the membership's status.
        grant(3, QStringLiteral("opVendasDsc"), 127, 1);
        // Status 5 instead of 1: a grant is revoked by a status other than 0 or NULL, not by one
        // particular value.
        grant(2, QStringLiteral("opVendasDsc"), 8, 5);
        // A grant of a removed membership, and one of another application.
        grant(4, QStringLiteral("opVendasTra"), 127);
        // The last argument is the application. JOAO's membership in role 2 is live, so the
        // application is the sole reason for this grant not to count.
        grant(2, QStringLiteral("opVendasCEn"), 127, 0, 2);
        // Role 3 gives both JOAO and MARIA this menu entry.
        grant(3, QStringLiteral("meCaixaAbrir"), 1);
        // Granted to role 2, which MARIA lacks; the tests use this right wherever she must be
        // refused.
        grant(2, QStringLiteral("opVendasCxA"), 1);
    }
    // Logs on with the password and then builds the catalogue of additional rights, from which
    // SetupMenuRights() later picks the granted codes.
    void logOn(const QString& name, const QString& password) {
        CheckUser(name, password);
        BuildAdditionalRightsCatalogue();
    }
    qint64 joao = 0;
    qint64 maria = 0;
};

TEST_F(SegurancaRightsTest, RightFlagsCombineLiveGrantsOfLiveMemberships) {
    logOn(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // Two live roles contribute: 5 from role 2 and 6 from role 3, joined bit by bit to 7. Codes
    // are compared without regard to case, as the next line shows.
    EXPECT_EQ(RightFlags(QStringLiteral("opVendasExc")), 1 | 2 | 4);
    EXPECT_EQ(RightFlags(QStringLiteral("OPVENDASEXC")), 1 | 2 | 4);
    EXPECT_EQ(RightFlags(QStringLiteral("opVendasDsc")),
              0); // revoked under a NULL membership status
    // The grant itself is live, but JOAO's membership in role 4 has status 1.
    EXPECT_EQ(RightFlags(QStringLiteral("opVendasTra")), 0);
    EXPECT_EQ(RightFlags(QStringLiteral("opVendasCEn")), 0);
    EXPECT_EQ(RightFlags(QStringLiteral("opNenhum")), 0);

    logOn(QStringLiteral("GERENTE"), QStringLiteral("Senha-4"));
    // An administrator gets all seven flags, 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127, even for a code
    // that no role was granted.
    EXPECT_EQ(RightFlags(QStringLiteral("opNenhum")), 127);
}

TEST_F(SegurancaRightsTest, HasRightForTheCurrentAndForOtherUsers) {
    logOn(QStringLiteral("MARIA"), QStringLiteral("Senha-2"));
    struct Case {
        const char* code;
        const char* user;
        bool has;
    };
    // MARIA holds opVendasExc with flags 6, so Direito0 is off for her and the right still counts
    // as held. An unknown user gets false instead of an error.
    const Case cases[] = {
        {"opVendasExc", "", true},     // the current user, from the database
        {"opVendasExc", "JOAO", true}, // by the grant under a NULL membership status
        {"opvendasexc", "joao", true},     {"opVendasDsc", "JOAO", false}, // revoked grants
        {"opVendasTra", "JOAO", false},                                    // removed membership
        {"opVendasCEn", "JOAO", false},                                    // another application
        {"opVendasCxA", "INATIVO", false}, // an inactive user has nothing
        {"opNenhum", "GERENTE", true},     // an administrator has everything
        {"opNenhum", "MARIA", false},      {"opVendasExc", "NINGUEM", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasRight(QString::fromUtf8(c.code), QString::fromUtf8(c.user)), c.has)
            << c.code << " " << c.user;

    // This user has no membership at all; the name ADMIN is enough for full rights.
    addUser(QStringLiteral("ADMIN"), QStringLiteral("Adm-1234"));
    EXPECT_TRUE(HasRight(QStringLiteral("opNenhum"), QStringLiteral("ADMIN"))); // by its name
}

TEST_F(SegurancaRightsTest, ConfirmUserChecksThePasswordThenTheRight) {
    logOn(QStringLiteral("MARIA"), QStringLiteral("Senha-2"));
    // Without a user name the current user, MARIA, is confirmed. These first calls pass by not
    // throwing.
    ConfirmUser(QStringLiteral("opVendasExc"), QString(), QStringLiteral("Senha-2"));
    // Without a code the password alone is checked.
    ConfirmUser(QString(), QStringLiteral("maria"), QStringLiteral("Senha-2"));
    // A supervisor confirms an operation the current user may not do.
    ConfirmUser(QStringLiteral("opVendasCxA"), QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    ConfirmUser(QStringLiteral("opVendasCxA"), QStringLiteral("GERENTE"),
                QStringLiteral("Senha-4"));

    // The message ends with the code in upper case, whatever its spelling in the call.
    const QString denied =
        QStringLiteral("Desculpe, você não tem permissão para executar a operação "
                       "requisitada.\r\n\r\n*ID: OPVENDASCXA");
    // The password is right here, so the refusal comes from the missing right.
    EXPECT_EQ(failureOf([] {
                  ConfirmUser(QStringLiteral("opVendasCxA"), QString(), QStringLiteral("Senha-2"));
              }),
              denied);
    EXPECT_EQ(failureOf([] { ConfirmUser(QString(), QString(), QStringLiteral("SENHA-2")); }),
              QStringLiteral("Desculpe, a sua senha não confere."));
    // The password is MARIA's, the current user's; it must not confirm an operation in JOAO's
    // name.
    EXPECT_EQ(failureOf([] {
                  ConfirmUser(QString(), QStringLiteral("JOAO"), QStringLiteral("Senha-2"));
              }),
              QStringLiteral("Desculpe, a sua senha não confere."));
    // Unlike CheckUser(), which says that the account is inactive, this reports an inactive user
    // as unknown, even with the right password.
    EXPECT_EQ(failureOf([] {
                  ConfirmUser(QString(), QStringLiteral("INATIVO"), QStringLiteral("Senha-3"));
              }),
              QStringLiteral("Desculpe, \"INATIVO\" não é um usuário do sistema."));
    EXPECT_EQ(
        failureOf([] { ConfirmUser(QString(), QStringLiteral("NINGUEM"), QStringLiteral("x")); }),
        QStringLiteral("Desculpe, \"NINGUEM\" não é um usuário do sistema."));
}

TEST_F(SegurancaRightsTest, SetupMenuRightsShowsWhatTheRolesGrant) {
    // Builds an entry that performs an action. The entries holding other items are made without
    // this helper and leave hasAction at its default.
    auto leaf = [](const char* name, int tag = 0) {
        TMenuItem item;
        item.name = QString::fromUtf8(name);
        item.tag = tag;
        item.hasAction = true;
        return item;
    };
    TMenuItem caixa;
    caixa.name = QStringLiteral("meCaixa");
    caixa.items = {leaf("meCaixaAbrir"), leaf("meCaixaFechar")};
    TMenuItem vendas;
    vendas.name = QStringLiteral("meVendas");
    vendas.items = {leaf("meVendasDescontos"), leaf("meVendasTransferir")};
    TMenuItem ajuda;
    ajuda.name = QStringLiteral("meAjuda");
    ajuda.items = {leaf("meAjudaSobre", 1)};
    // The vector holds copies, so the results of SetupMenuRights() are read from menu and not from
    // caixa, vendas or ajuda.
    std::vector<TMenuItem> menu{caixa, vendas, ajuda};

    logOn(QStringLiteral("MARIA"), QStringLiteral("Senha-2"));
    EXPECT_TRUE(SetupMenuRights(menu));
    EXPECT_TRUE(menu[0].visible);
    EXPECT_TRUE(menu[0].items[0].visible);
    EXPECT_TRUE(menu[0].items[0].enabled);
    // An entry without a grant is both hidden and disabled.
    EXPECT_FALSE(menu[0].items[1].visible);
    EXPECT_FALSE(menu[0].items[1].enabled);
    // None of its entries is granted to MARIA, so the menu above them disappears too.
    EXPECT_FALSE(menu[1].visible);
    EXPECT_TRUE(menu[2].visible); // tag 1: always shown
    // The granted codes of the catalogue become the additional rights.
    EXPECT_EQ(GrantedAdditionalRights(), QStringList{QStringLiteral("opVendasExc")});

    // The same menu is used again on purpose: entries hidden for MARIA must come back for a user
    // with more rights.
    logOn(QStringLiteral("GERENTE"), QStringLiteral("Senha-4"));
    EXPECT_TRUE(SetupMenuRights(menu));
    EXPECT_TRUE(menu[1].visible && menu[1].items[0].visible && menu[1].items[1].enabled);
    EXPECT_TRUE(GrantedAdditionalRights().isEmpty()); // full rights need no list

    logOn(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    std::vector<TMenuItem> hidden{vendas};
    // The result is false when nothing of the menu remains visible. The additional rights are
    // still collected, as the next check shows.
    EXPECT_FALSE(SetupMenuRights(hidden));
    EXPECT_EQ(GrantedAdditionalRights(),
              (QStringList{QStringLiteral("opVendasExc"), QStringLiteral("opVendasCxA")}));
    // The list decides for the current user without asking the database again.
    ExecuteSQL(QStringLiteral("DELETE FROM vwRegrasDireitos"));
    // Still true with the grants gone from the table, because the list built by SetupMenuRights()
    // answers for the current user.
    EXPECT_TRUE(HasRight(QStringLiteral("OPVENDASCXA")));
    // A named user is not judged by JOAO's list.
    EXPECT_FALSE(HasRight(QStringLiteral("opVendasCxA"), QStringLiteral("MARIA")));
}

TEST_F(SegurancaTest, AdditionalMenuOptionsBelongToTheirEntry) {
    AddAdditionalMenuOption(
        {QStringLiteral("meVendas"), QStringLiteral("opVendasTxs"), QStringLiteral("Taxa")});
    AddAdditionalMenuOption(
        {QStringLiteral("meCaixa"), QStringLiteral("opVendasCxA"), QStringLiteral("Abrir")});
    AddAdditionalMenuOption(
        {QStringLiteral("meVendas"), QStringLiteral("opVendasDsc"), QStringLiteral("Descontos")});
    // The menu name is matched without regard to case, and the options come back in the order they
    // were added, without the one of meCaixa.
    const QList<TAdditionalMenuOption> options = AdditionalMenuOptions(QStringLiteral("MEVENDAS"));
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].OptionCode, QStringLiteral("opVendasTxs"));
    EXPECT_EQ(options[1].Caption, QStringLiteral("Descontos"));
}

// ---- Audit -------------------------------------------------------------------------------------

TEST_F(SegurancaTest, AuditRowsBindTheirValues) {
    const qint64 joao = addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    const qint64 maria = addUser(QStringLiteral("MARIA"), QStringLiteral("Senha-2"));
    // Written before a logon, with no user and ConnectionID 0; both columns must then be NULL
    // rather than 0.
    WriteAudit(QStringLiteral("Início"), QStringLiteral("Logon"), QStringLiteral("antes do logon"));
    CheckUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    SessionInfo().ConnectionID = 42;
    // A quote, a semicolon and a comment mark would break a statement put together as text. As a
    // bound value the message comes back unchanged.
    WriteAudit(QStringLiteral("T_fmCaixa"), QStringLiteral("Sangria"),
               QStringLiteral("D'Ávila; -- retirou"));
    // The fourth argument names who authorised the operation: the row is recorded under MARIA
    // although JOAO is logged on.
    WriteAudit(QStringLiteral("T_fmCaixa"), QStringLiteral("Desconto"),
               QStringLiteral("autorizado"), QStringLiteral("MARIA"),
               QStringLiteral("cliente antigo"));
    // A name that does not exist gives a NULL user; the row must not fall back to JOAO, who
    // authorised nothing.
    WriteAudit(QStringLiteral("T_fmCaixa"), QStringLiteral("Desconto"),
               QStringLiteral("autorizado"), QStringLiteral("FANTASMA"), QString());

    // Ordering by the id puts the rows in the order of writing, which the loop over expected
    // relies on.
    TDataSet* d = OpenQuery(QStringLiteral("SELECT * FROM vwAuditorias ORDER BY AuditoriaID"));
    ASSERT_EQ(d->recordCount(), 4);
    const QVariant none;
    const struct {
        QVariant user;
        QVariant connection;
        const char* message;
        const char* reason;
    } expected[] = {{none, none, "antes do logon", ""},
                    {joao, 42, "D'Ávila; -- retirou", ""},
                    {maria, 42, "autorizado", "cliente antigo"},
                    {none, 42, "autorizado", ""}};
    d->first();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.message);
        EXPECT_EQ(d->value(QStringLiteral("UsuarioID")).isNull(), e.user.isNull());
        if (!e.user.isNull()) {
            EXPECT_EQ(d->value(QStringLiteral("UsuarioID")).toLongLong(), e.user.toLongLong());
        }
        EXPECT_EQ(d->value(QStringLiteral("ConexaoID")).isNull(), e.connection.isNull());
        EXPECT_EQ(d->value(QStringLiteral("Mensagem")).toString(), QString::fromUtf8(e.message));
        // Motivo is stored as text even where no reason was given, so a reader of the table need
        // not deal with NULL.
        EXPECT_FALSE(d->value(QStringLiteral("Motivo")).isNull());
        EXPECT_EQ(d->value(QStringLiteral("Motivo")).toString(), QString::fromUtf8(e.reason));
        EXPECT_EQ(d->value(QStringLiteral("Status")).toInt(), 0);
        EXPECT_FALSE(d->value(QStringLiteral("Inclusao")).isNull());
        d->next();
    }
    // The dataset comes from a cache and is given back through its tag; it must not be used after
    // this.
    ReleaseCachedQuery(d->tag);
}

TEST_F(SegurancaTest, AuditWithoutAnIdentityColumnNumbersItsRows) {
    ExecuteSQL(QStringLiteral("DROP TABLE vwAuditorias"));
    // The id is now a plain required key, so an insert that left it out would fail. The audit has
    // to supply the number itself.
    ExecuteSQL(QStringLiteral(
        "CREATE TABLE vwAuditorias (AuditoriaID INT NOT NULL PRIMARY KEY, Inclusao DATETIME, "
        "Edicao DATETIME, Status INTEGER, UsuarioID INTEGER, ConexaoID INTEGER, "
        "Local2 VARCHAR(60), Procedimento2 VARCHAR(60), Mensagem VARCHAR(1000), "
        "Motivo VARCHAR(255))"));
    WriteAudit(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("primeira"));
    WriteAudit(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("segunda"));
    // Two rows with different ids show that the second write took a new number.
    EXPECT_EQ(
        LookupValue(QStringLiteral("vwAuditorias"), QStringLiteral("COUNT(DISTINCT AuditoriaID)"))
            .toInt(),
        2);
    // The counter is kept in vwSequencias under the table's name without the "vw" prefix.
    EXPECT_TRUE(
        RecordExists(QStringLiteral("vwSequencias"), QStringLiteral("Tabela = 'Auditorias'")));
}

TEST_F(SegurancaTest, UserIdsOfThisSchemaAreNumeric) {
    EXPECT_TRUE(IsUserIdNumeric());
}

TEST_F(SegurancaTest, AChangedPasswordIsStoredHashedForOneUserAndAudited) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // Takes the name and the new password, not the old one; checking who may do this is left to
    // the caller.
    ChangePassword(QStringLiteral("JOAO"), QStringLiteral("Nova-Senha"));
    const QString stored = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("Senha"),
                                       QStringLiteral("UsuarioNome = 'JOAO'"))
                               .toString();
    // The policy set by the fixture is not the scrambled one, so the new password is stored as a
    // hash.
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Nova-Senha"), stored));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("Senha-1"), stored));
    EXPECT_TRUE(RecordExists(QStringLiteral("vwAuditorias"),
                             QStringLiteral("Procedimento2 = 'ChangePassword'")));
    try {
        ChangePassword(QStringLiteral("NINGUEM"), QStringLiteral("Nova-Senha"));
        // Reached when an unknown name is accepted; the exception expected here must carry the
        // exact message checked below.
        FAIL() << "mudou a senha de quem não existe";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Desculpe, o usuário \"NINGUEM\" não foi encontrado."));
    }
    // The failed change must also end its transaction, or later work on this connection would run
    // inside it.
    EXPECT_FALSE(Session().inTransaction());
}
