// The main menu of the service window by the user's rights, and the add-on libraries that
// plug entries into it.
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/MenuPrincipal.h"
#include "Lib/Seguranca.h"
#include "Lib/Senhas.h"
#include "tests/ui/WindowFixture.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Rights are settled in the database first and the window is created afterwards, so each test sees
// the menu as built for the user logged on at that moment. SetUp leaves a user JOAO with one role
// and no rights; a test adds rights with grant, changes user with logOnJoao and then calls
// createWindow. A test that does not log on gets the menu of ADMIN. The add-on test also compiles
// small libraries that log their calls, so that the order of loading, running and finalising can
// be compared line by line.
class MenuRightsTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The policy in force is kept aside and put back after the insert, so the relaxed one
        // covers only the storing of this password.
        const TPasswordPolicy kept = PasswordPolicy();
        SetPasswordPolicy(TPasswordPolicy{false, QString(), 1000});
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome, UsuarioApelido, Ativo, Senha) "
                           "VALUES (:N, :A, 1, :S)"),
            QVariantList{QStringLiteral("JOAO"), QStringLiteral("joao"),
                         StoredPassword(kPassword)});
        SetPasswordPolicy(kept);
        // The insert does not name UsuarioID, so the number the database gave is looked up by name
        // before the user can be linked to the role.
        const qint64 joao =
            LookupWithParams(
                QStringLiteral("SELECT UsuarioID FROM vwUsuarios WHERE UsuarioNome = 'JOAO'"),
                QVariant())
                .toLongLong();
        // Role 5 ties the tables together: JOAO is linked to it here, and grant writes its rights
        // under the same number.
        ExecuteSQL(
            QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (5, 'Caixas')"));
        ExecuteWithParams(
            QStringLiteral(
                "INSERT INTO vwUsuariosRegras (UsuarioID, RegraID, Status) VALUES (:U, 5, 0)"),
            QVariantList{joao});
    }
    // Gives the right to role 5, and through it to JOAO. The code is the object name of the menu
    // entry, and the tests grant before they create the window that should show it.
    void grant(const QString& code) {
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwRegrasDireitos (RegraID, AplicativoID, Direito, Status, "
                           "Direito0) VALUES (5, 1, :D, 0, 1)"),
            QVariantList{code});
    }
    void logOnJoao() { CheckUser(QStringLiteral("JOAO"), kPassword); }

    // Whether the entry is in the bar and shown (an entry with sub-entries by its menu).
    bool visible(const QString& name) const {
        if (QMenu* menu = window->subMenu(name)) return menu->menuAction()->isVisible();
        QAction* action = window->menuAction(name);
        // An action can report itself visible while it stands in no menu at all, so it must also
        // be attached to something. An unknown name gives false.
        return action && action->isVisible() && !action->associatedObjects().isEmpty();
    }
    // Keeps the menu's order and leaves out separators and hidden entries. A submenu counts by its
    // own object name, not by that of the action that opens it. The menu named must exist in the
    // window.
    QStringList visibleEntries(const QString& menuName) const {
        QStringList names;
        for (QAction* a : window->subMenu(menuName)->actions())
            if (a->isVisible() && !a->isSeparator())
                names << (a->menu() ? a->menu()->objectName() : a->objectName());
        return names;
    }

    // SetUp stores this constant and logOnJoao checks against it; the accented letter takes both
    // through text beyond ASCII.
    static inline const QString kPassword = QStringLiteral("Balcão-7");
};

// A shared object with the four entry points, compiled for the test; it writes what it is
// asked to do into a file.
bool buildAddOn(const QString& folder, const QString& name, const char* path, const QString& log) {
    // Without a compiler the result is false, and the test that needs the libraries skips itself
    // instead of failing.
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("cc"));
    if (compiler.isEmpty()) return false;
    // %1 becomes the log's path and %2 the library's name, while %s is left for fprintf, so a call
    // adds a line such as "init b_vendas". The library is compiled alone and declares the host's
    // struct again: userName is found by its place after three pointers, so the order of the
    // fields matters.
    QString source = QStringLiteral("#include <stdio.h>\n"
                                    "struct QuirelAddOnHost { void* a; void* w; void* m; const "
                                    "char* userName; void* c; };\n"
                                    "static void say(const char* what) { FILE* f = fopen(\"%1\", "
                                    "\"a\"); fprintf(f, \"%s %2\\n\", what); fclose(f); }\n"
                                    "void DllInitialize(const struct QuirelAddOnHost* h) { "
                                    "say(\"init\"); say(h->userName); }\n"
                                    "void DllExecute(void) { say(\"exec\"); }\n"
                                    "void DllFinalize(void) { say(\"fini\"); }\n")
                         .arg(log, name);
    // A null path leaves DllPath out of the library altogether, while an empty one exports it
    // returning an empty text; the test tells the two cases apart.
    if (path)
        source += QStringLiteral("const char* DllPath(void) { return \"%1\"; }\n")
                      .arg(QString::fromUtf8(path));
    const QString c = folder + QLatin1Char('/') + name + QStringLiteral(".c");
    QFile f(c);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(source.toUtf8());
    f.close();
    // The call waits for the compiler to end, so the source can be removed right after it. A
    // compiler that does not start or crashes gives a negative number, which the comparison with 0
    // rejects too.
    const int rc = QProcess::execute(
        compiler, {QStringLiteral("-shared"), QStringLiteral("-fPIC"), QStringLiteral("-o"),
                   folder + QLatin1Char('/') + name + QStringLiteral(".so"), c});
    QFile::remove(c);
    return rc == 0;
}

// Dropping empty parts keeps the line end that closes the log from adding an empty last entry. A
// log that does not exist gives an empty list.
QStringList lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(MenuRightsTest, AdminSeesEveryEntryTheProgramKeeps) {
    window = createWindow();
    // A child of a window not yet shown is neither visible nor hidden, so the bar passes unless it
    // was hidden on purpose.
    EXPECT_TRUE(window->menuBar()->isVisible() || !window->menuBar()->isHidden());
    // The whole list is compared, so an entry too many or out of order fails as well as a missing
    // one.
    EXPECT_EQ(visibleEntries(MenuNames::Arquivo),
              (QStringList{QStringLiteral("meArqEnviar"), QStringLiteral("meArqLinhasRecusadas"),
                           MenuNames::ConGerais, MenuNames::ConLocais, MenuNames::Procedimentos,
                           MenuNames::EfetuarLogoff, MenuNames::Sair}));
    EXPECT_EQ(visibleEntries(MenuNames::Procedimentos).size(), 4);
    EXPECT_EQ(visibleEntries(MenuNames::Janelas).size(), 7);
    EXPECT_EQ(visibleEntries(MenuNames::Ajuda), QStringList{MenuNames::AjuSobre});
    EXPECT_EQ(window->menuAction(MenuNames::AjuSobre)->text(), QStringLiteral("Sobre o Quirel..."));
    EXPECT_EQ(window->menuAction(MenuNames::EfetuarLogoff)->text(),
              QStringLiteral("Efetuar &logoff de ADMIN..."));
    EXPECT_EQ(window->menuAction(MenuNames::Usuario)->text(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(visible(MenuNames::Usuario));
    // Security, messages, backups and parameters are gone, their actions off.
    for (const QString& name : {QStringLiteral("meArqSegPermissoes"), MenuNames::Mensagens,
                                MenuNames::Backups, MenuNames::Parametros}) {
        EXPECT_FALSE(visible(name)) << name.toStdString();
        EXPECT_FALSE(window->menuAction(name)->isEnabled()) << name.toStdString();
    }
    // The entries above still exist as actions that menuAction finds; the security submenu itself
    // is not there, so the lookup gives null.
    EXPECT_EQ(window->subMenu(MenuNames::Seguranca), nullptr);
}

TEST_F(MenuRightsTest, PlainUserSeesOnlyTheEntriesOfTheRightsGranted) {
    grant(MenuNames::ConGerais);
    logOnJoao();
    window = createWindow();
    // Only one right was granted, yet logoff and exit are listed too: they need none.
    EXPECT_EQ(visibleEntries(MenuNames::Arquivo),
              (QStringList{MenuNames::ConGerais, MenuNames::EfetuarLogoff, MenuNames::Sair}));
    EXPECT_TRUE(window->menuAction(MenuNames::ConGerais)->isEnabled());
    EXPECT_FALSE(window->menuAction(MenuNames::ConLocais)->isVisible());
    EXPECT_FALSE(window->menuAction(MenuNames::ConLocais)->isEnabled());
    EXPECT_FALSE(window->meArqEnviar->isVisible());
    // The procedures are ADMIN's alone, whatever the rights.
    EXPECT_EQ(window->subMenu(MenuNames::Procedimentos), nullptr);
    EXPECT_EQ(visibleEntries(MenuNames::Janelas).size(), 7);
    EXPECT_EQ(visibleEntries(MenuNames::Ajuda), QStringList{MenuNames::AjuSobre});
    EXPECT_EQ(window->menuAction(MenuNames::Usuario)->text(), QStringLiteral("JOAO"));
}

// An add-on's entry is shown by the right named after it, not by its library's position;
// a library is initialised only when it has its entry points, and finalised before it is
// unloaded whenever it was initialised.
TEST_F(MenuRightsTest, AddOnEntriesFollowRightsAndLibrariesAreFinalised) {
    const QString log = addOns.filePath(QStringLiteral("chamadas.txt"));
    // One library for each case: the first lacks DllPath, the second gives a menu path and the
    // third an empty one. The first build that fails skips the test.
    if (!buildAddOn(addOns.path(), QStringLiteral("a_sem_caminho"), nullptr, log) ||
        !buildAddOn(addOns.path(), QStringLiteral("b_vendas"),
                    "meRelatorios$Relatórios#meRelVendas$Vendas por hora", log) ||
        !buildAddOn(addOns.path(), QStringLiteral("c_vazio"), "", log))
        GTEST_SKIP() << "no C compiler to build the add-on libraries";

    logOnJoao();
    window = createWindow();
    // The library without DllPath keeps its place in the count, which is why b_vendas is at index
    // 1.
    ASSERT_EQ(window->addOns().count(), 3);
    // "#" parts the levels and "$" the name from the caption: the menu meRelatorios holds
    // meRelVendas, shown as "Vendas por hora".
    EXPECT_EQ(window->addOns().MenuPath(1),
              QStringLiteral("meRelatorios$Relatórios#meRelVendas$Vendas por hora"));
    EXPECT_FALSE(visible(QStringLiteral("meRelVendas"))); // library 1, no right
    EXPECT_FALSE(visible(QStringLiteral("meRelatorios")));
    // DllInitialize writes two lines, "init" and the user's name. Nothing comes from
    // a_sem_caminho, which was never initialised, and c_vazio is finalised at once while b_vendas
    // stays loaded behind its hidden entry.
    EXPECT_EQ(lines(log),
              (QStringList{QStringLiteral("init b_vendas"), QStringLiteral("JOAO b_vendas"),
                           QStringLiteral("init c_vazio"), QStringLiteral("JOAO c_vazio"),
                           QStringLiteral("fini c_vazio")}));
    // The first window goes before the log is removed, so whatever its libraries write on the way
    // out does not mix with the second run.
    window.reset();

    grant(QStringLiteral("meRelVendas"));
    QFile::remove(log);
    window = createWindow();
    ASSERT_TRUE(visible(QStringLiteral("meRelVendas")));
    EXPECT_EQ(window->menuAction(QStringLiteral("meRelVendas"))->text(),
              QStringLiteral("Vendas por hora"));
    // The add-on's menu stands before "Janelas", "?" and "Usuário".
    const QList<QAction*> bar = window->menuBar()->actions();
    ASSERT_GE(bar.size(), 4);
    EXPECT_EQ(bar[1]->menu(), window->subMenu(QStringLiteral("meRelatorios")));
    EXPECT_EQ(bar[2]->menu(), window->subMenu(MenuNames::Janelas));
    window->menuAction(QStringLiteral("meRelVendas"))->trigger();

    window->meSair->trigger(); // yes: the window closes and the libraries go
    // The window object still exists here: the libraries go when it closes, not when it is
    // destroyed, so the log below is already complete.
    EXPECT_EQ(window->addOns().count(), 0);
    EXPECT_EQ(lines(log),
              (QStringList{QStringLiteral("init b_vendas"), QStringLiteral("JOAO b_vendas"),
                           QStringLiteral("init c_vazio"), QStringLiteral("JOAO c_vazio"),
                           QStringLiteral("fini c_vazio"), QStringLiteral("exec b_vendas"),
                           QStringLiteral("fini b_vendas")}));
}
