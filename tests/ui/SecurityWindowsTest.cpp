// The security administration as an administrator meets it from the service window on the
// demo station: a new group with a right, a new user in it and what that user may open after
// logon; a fingerprint registered and deleted; the changes dropped by Cancel.
#include "Lib/Biometria/BioGriaule.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fmDLSeguranca.h"
#include "Lib/Forms/fmSegurancaDigitais.h"
#include "Lib/MenuPrincipal.h"
#include "Lib/Seguranca.h"
#include "platform/UserInterface.h"
#include "tests/support/Respostas.h"
#include "tests/support/Teclado.h"
#include "tests/ui/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using Teclado::whenUp;

namespace {

// A reader that gives one template per finger asked for, and finds it among the stored ones.
class TFakeReader : public TLeitorDeDigitais {
public:
    // The argument is how many Enroll calls get an answer; the reader counts it down itself.
    explicit TFakeReader(int fingers) : m_fingers(fingers) {}
    // Keeps the component's address because Enroll and Identify answer through it, so Start has to
    // come before either of them.
    int Start(TBioGriaule& c) override {
        m_component = &c;
        return 0;
    }
    void Stop() override {}
    void Enroll() override {
        // The old value is tested and then lowered. With 2 fingers the calls see 2, 1 and 0: the
        // first two give a template, while the third and later ones return without any answer.
        if (m_fingers-- <= 0) return;
        // The zero timer delivers the template from the event loop, after Enroll has returned, so
        // the caller is not re-entered. With the component as context, Qt drops the call if the
        // component is destroyed first; the reader itself must still be alive, as the lambda reads
        // its member.
        QTimer::singleShot(0, m_component, [this] { m_component->Extracted(2, "TPL-RITA"); });
    }
    void Identify(const std::vector<QByteArray>& templates) override {
        // Stays -1 when the list is empty or holds no equal template; with several equal ones the
        // last index wins.
        int match = -1;
        for (size_t i = 0; i < templates.size(); ++i)
            if (templates[i] == "TPL-RITA") match = int(i);
        // The index is captured by value, because this local is gone by the time the event loop
        // runs the lambda.
        QTimer::singleShot(0, m_component, [this, match] { m_component->Identified(0, match); });
    }
    void Cancel() override {}

private:
    TBioGriaule* m_component = nullptr;
    int m_fingers;
};

// Shared steps for the tests below. Each one works through real clicks and keys on the windows,
// then compares the texts gathered in boxes and, where data should be written, the rows seen
// through a separate connection.
class SecurityWindowsTest : public WindowFixture {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp so that the choice is already in place when the base
        // prepares the test.
        withDemo = true;
        WindowFixture::SetUp();
        UserInterface::SetBoxHandler(AnsweringYes(boxes));
    }
    // The factory is set through a free function and would outlast this fixture, so an empty one
    // is put back for the next test, whether or not this test replaced it.
    void TearDown() override {
        SetFingerprintReaderFactory({});
        WindowFixture::TearDown();
    }
    static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Sends key presses to the field without clearing it, so the text is added to what is already
    // there. Callers count on an empty field.
    static void typeInto(QLineEdit* e, const QString& text) {
        e->setFocus();
        QTest::keyClicks(e, text);
    }
    // Leaves exactly one item selected, whatever was selected before. A failed ASSERT returns from
    // this helper only: the calling test goes on, with the selection unchanged.
    static void choose(QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->clearSelection();
        found.first()->setSelected(true);
    }
    static QStringList items(const QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Opens the window through its menu action and runs the steps on it. The steps must be done
    // before this returns: the tests capture their locals by reference and check the database
    // right after the call.
    void openSecurity(const std::function<void(T_fmDLSeguranca&)>& steps) {
        whenUp<T_fmDLSeguranca>(
            [this] { window->menuAction(QStringLiteral("meArqProcPermissoes"))->trigger(); },
            steps);
    }
    // toLongLong turns a null or non-numeric value into 0, so a lookup without a result also
    // counts as 0.
    static qint64 count(TConnection& c, const QString& statement) {
        return LookupValue(c, statement, QString(), QString(), QString(), QString(), QVariant())
            .toLongLong();
    }
};

} // namespace

TEST_F(SecurityWindowsTest, ANewGroupWithARightAndAUserInItWhoSeesItsMenuAfterLogon) {
    window = createWindow();
    openSecurity([&](T_fmDLSeguranca& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Segurança"));
        // Nothing has been changed yet, so there is nothing to apply; the same two controls are
        // checked again once a group is added.
        EXPECT_FALSE(d.buAplicar->isEnabled());
        EXPECT_FALSE(d.lbAplicar->isVisible());
        EXPECT_TRUE(d.buResponsabilidades->isVisible());

        // Nested inside the steps of the security window: the click opens the group window, the
        // inner steps fill it and close it with OK, and only then do the checks on the outer
        // window go on.
        whenUp<T_fmDLSegurancaRegras>([&] { click(d.buNovoGrupo); },
                                      [](T_fmDLSegurancaRegras& g) {
                                          EXPECT_EQ(g.windowTitle(), QStringLiteral("Grupos"));
                                          typeInto(g.edDescricao, QStringLiteral("GARCONS"));
                                          click(g.buOK);
                                      });
        // The new group becomes the selected one, so the rights window opened next works on
        // GARCONS.
        EXPECT_EQ(d.cbGrupos->currentText(), QStringLiteral("GARCONS"));
        EXPECT_TRUE(d.buAplicar->isEnabled());
        EXPECT_TRUE(d.lbAplicar->isVisible());

        // The right to the general settings, granted by its box in the tree.
        whenUp<T_fmDLSegurancaRegrasOpcoes>(
            [&] { click(d.buResponsabilidades); },
            [](T_fmDLSegurancaRegrasOpcoes& t) {
                EXPECT_EQ(t.windowTitle(), QStringLiteral("Responsabilidades"));
                // MatchRecursive is needed because the item sits below another one; without it
                // findItems looks at top-level items only.
                const QList<QTreeWidgetItem*> found = t.tvOpcoes->findItems(
                    QStringLiteral("Configurações"), Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_FALSE(found.isEmpty());
                EXPECT_EQ(found.first()->checkState(0), Qt::Unchecked);
                t.tvOpcoes->setFocus();
                t.tvOpcoes->setCurrentItem(found.first());
                // Space reaches the box the way a user does, which needs the focus, the current
                // item and a checkable flag. Setting the check state directly would pass even on
                // an item the user cannot change.
                QTest::keyClick(t.tvOpcoes, Qt::Key_Space);
                EXPECT_EQ(found.first()->checkState(0), Qt::Checked);
                click(t.buOK);
            });

        d.pcPaginas->setCurrentWidget(d.tsUsuarios);
        EXPECT_FALSE(d.buResponsabilidades->isVisible());
        whenUp<T_fmDLSegurancaUsuarios>(
            [&] { click(d.buNovoUsuario); },
            [](T_fmDLSegurancaUsuarios& u) {
                EXPECT_EQ(u.windowTitle(), QStringLiteral("Usuários"));
                typeInto(u.edNome, QStringLiteral("RITA"));
                typeInto(u.edSenha, QStringLiteral("Rita-2026"));
                typeInto(u.edConfirmar, QStringLiteral("Rita-2025"));
                click(u.buOK); // the two differ: both are cleared, the window stays
                EXPECT_TRUE(u.edSenha->text().isEmpty());
                EXPECT_TRUE(u.edConfirmar->text().isEmpty());
                // The rejected OK must not close the window, so it is still the active modal one.
                EXPECT_EQ(QApplication::activeModalWidget(), &u);
                // Works only because both fields were emptied: typing adds to the text, and a
                // leftover "Rita-2025" would make the two differ again.
                typeInto(u.edSenha, QStringLiteral("Rita-2026"));
                typeInto(u.edConfirmar, QStringLiteral("Rita-2026"));
                click(u.buOK);
            });
        EXPECT_EQ(d.cbUsuarios->currentText(), QStringLiteral("RITA"));
        // A new user starts in no group, so the association below is the only one RITA gets.
        EXPECT_TRUE(items(d.lbGruposAssociados).isEmpty());
        choose(d.lbGruposDisponiveis, QStringLiteral("GARCONS"));
        click(d.buAssociarGrupo);
        // The group is moved and not copied: it shows in one list and is gone from the other.
        EXPECT_EQ(items(d.lbGruposAssociados), QStringList{QStringLiteral("GARCONS")});
        EXPECT_FALSE(items(d.lbGruposDisponiveis).contains(QStringLiteral("GARCONS")));
        // "Aplicar" was not clicked, so this OK is what writes the group, its right, the user and
        // the membership together.
        click(d.buOK);
    });
    ASSERT_EQ(boxes, QStringList{QStringLiteral("A senha digitada não coincide com a senha "
                                                "confirmada.\r\n\r\nPor favor, digite-as "
                                                "novamente.")});
    // Written, the password hashed.
    auto other = openDatabase();
    // The joins find a row only if the user, the group and the link between them were all written;
    // exactly 1 also rules out a duplicate link.
    EXPECT_EQ(count(*other, QStringLiteral("SELECT COUNT(*) FROM vwUsuariosRegras UR JOIN "
                                           "vwUsuarios U ON U.UsuarioID = UR.UsuarioID JOIN "
                                           "vwRegras R ON R.RegraID = UR.RegraID WHERE "
                                           "U.UsuarioNome = 'RITA' AND R.RegraNome = 'GARCONS'")),
              1);
    EXPECT_EQ(count(*other, QStringLiteral("SELECT COUNT(*) FROM vwUsuarios WHERE UsuarioNome = "
                                           "'RITA' AND Senha LIKE 'pbkdf2-sha256$%'")),
              1);

    // RITA logs on: the general settings are hers, this computer's profile is not.
    window.reset();
    // The logon comes between dropping the first window and creating the second, so the menu
    // checked below belongs to a window created with RITA as the user.
    CheckUser(QStringLiteral("RITA"), QStringLiteral("Rita-2026"));
    window = createWindow();
    EXPECT_TRUE(window->menuAction(MenuNames::ConGerais)->isVisible());
    EXPECT_TRUE(window->menuAction(MenuNames::ConGerais)->isEnabled());
    EXPECT_FALSE(window->menuAction(MenuNames::ConLocais)->isVisible());
    // Unlike the action above, which exists but is hidden, this submenu is expected not to be
    // there at all.
    EXPECT_EQ(window->subMenu(MenuNames::Procedimentos), nullptr);
}

// Cancel drops what was not applied; OK after "&Aplicar" has nothing more to write.
TEST_F(SecurityWindowsTest, CancelDropsWhatWasNotApplied) {
    window = createWindow();
    openSecurity([&](T_fmDLSeguranca& d) {
        whenUp<T_fmDLSegurancaRegras>([&] { click(d.buNovoGrupo); },
                                      [](T_fmDLSegurancaRegras& g) {
                                          typeInto(g.edDescricao, QStringLiteral("CAIXAS"));
                                          click(g.buOK);
                                      });
        // Writes CAIXAS and leaves the window open. BAR is added after this click, so it is still
        // pending when Cancel comes: hence 1 row for CAIXAS and 0 for BAR below.
        click(d.buAplicar);
        EXPECT_FALSE(d.buAplicar->isEnabled());
        whenUp<T_fmDLSegurancaRegras>([&] { click(d.buNovoGrupo); },
                                      [](T_fmDLSegurancaRegras& g) {
                                          typeInto(g.edDescricao, QStringLiteral("BAR"));
                                          click(g.buOK);
                                      });
        // The administrators' group cannot go.
        d.cbGrupos->setCurrentIndex(d.cbGrupos->findText(QStringLiteral("ADMINISTRADORES")));
        click(d.buExcluirGrupo);
        click(d.buCancelar);
    });
    // The refusal is the only box: closing with BAR still pending asks no question.
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "Desculpe, o grupo de administradores não pode ser excluído.")});
    auto other = openDatabase();
    EXPECT_EQ(
        count(*other, QStringLiteral("SELECT COUNT(*) FROM vwRegras WHERE RegraNome = 'CAIXAS'")),
        1);
    EXPECT_EQ(
        count(*other, QStringLiteral("SELECT COUNT(*) FROM vwRegras WHERE RegraNome = 'BAR'")), 0);
}

// A finger registered is stored, committed, before the window says so; deleting the user's
// fingerprints deletes their rows.
TEST_F(SecurityWindowsTest, AFingerprintIsRegisteredAndDeleted) {
    // Must be in place before the fingerprint window is opened. Two fingers are allowed: the first
    // is stored, and the second gives the same template, which Identify then finds among the
    // stored ones.
    SetFingerprintReaderFactory([](const QString&) -> std::unique_ptr<TLeitorDeDigitais> {
        return std::make_unique<TFakeReader>(2);
    });
    window = createWindow();
    // A separate connection sees only what has been committed, which is what makes the counts
    // inside the steps meaningful.
    auto other = openDatabase();
    const QString fingerprints =
        QStringLiteral("SELECT COUNT(*) FROM vwDigitais D JOIN vwUsuarios U ON U.UsuarioID = "
                       "D.PessoaID WHERE U.UsuarioNome = 'ADMIN'");
    openSecurity([&](T_fmDLSeguranca& d) {
        d.pcPaginas->setCurrentWidget(d.tsUsuarios);
        d.cbUsuarios->setCurrentIndex(d.cbUsuarios->findText(QStringLiteral("ADMIN")));
        whenUp<T_fmSegurancaDigitais>(
            [&] { click(d.buDigitais); },
            [&](T_fmSegurancaDigitais& w) {
                EXPECT_EQ(w.windowTitle(), QStringLiteral("Digitais"));
                EXPECT_EQ(w.edUsuario->text(), QStringLiteral("ADMIN"));
                EXPECT_FALSE(w.edUsuario->isEnabled());
                // The reader answers from timers, so the event loop has to run before the count
                // can change; checking at once would still see 0.
                ASSERT_TRUE(waitFor([&] { return w.Digitais() == 1; }, 5000));
                // The second finger is the same one: it is not stored twice.
                ASSERT_TRUE(waitFor(
                    [&] { return w.lbMensagem->text() == QStringLiteral("Digital já cadastrada"); },
                    5000));
                EXPECT_EQ(count(*other, fingerprints), 1) << "committed while the window is open";
                EXPECT_TRUE(w.buExcluirDoUsuario->isEnabled());
                click(w.buExcluirDoUsuario);
                EXPECT_EQ(w.Digitais(), 0);
                // Counts the whole table and not just the rows of ADMIN, so it also relies on the
                // demo data holding no fingerprints of other users.
                EXPECT_EQ(count(*other, QStringLiteral("SELECT COUNT(*) FROM vwDigitais")), 0);
                click(w.buOK);
            });
        // The deletion was already committed from the inner window, so this Cancel does not bring
        // the rows back.
        click(d.buCancelar);
    });
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Você realmente deseja excluir as digitais de ADMIN?")});
    EXPECT_EQ(count(*other, fingerprints), 0);
}

// "&Exportar" writes the tree as indented text and opens it; the administrators' tree has
// every box ticked and none to click.
TEST_F(SecurityWindowsTest, TheAdministratorsRightsTreeIsExportedAsText) {
    QString opened;
    // Stands in for opening the file, so no outside program starts and the path is kept. The
    // handler refers to a local, which is why it is taken out again before the test ends.
    UserInterface::SetOpenHandler([&](const QString& path) {
        opened = path;
        return true;
    });
    window = createWindow();
    openSecurity([&](T_fmDLSeguranca& d) {
        d.cbGrupos->setCurrentIndex(d.cbGrupos->findText(QStringLiteral("ADMINISTRADORES")));
        whenUp<T_fmDLSegurancaRegrasOpcoes>(
            [&] { click(d.buResponsabilidades); },
            [](T_fmDLSegurancaRegrasOpcoes& t) {
                const QList<QTreeWidgetItem*> found = t.tvOpcoes->findItems(
                    QStringLiteral("Configurações"), Qt::MatchExactly | Qt::MatchRecursive);
                ASSERT_FALSE(found.isEmpty());
                EXPECT_EQ(found.first()->checkState(0), Qt::Checked);
                // The flag is what stops the user from unticking the box, whereas in the group
                // test above the same item could be toggled with Space.
                EXPECT_FALSE(found.first()->flags() & Qt::ItemIsUserCheckable);
                click(t.buExportar);
                click(t.buCancelar);
            });
        click(d.buCancelar);
    });
    UserInterface::SetOpenHandler({});
    // An empty path would mean the handler was never called, and there would be no file to read.
    ASSERT_FALSE(opened.isEmpty());
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Removed before the text is checked, so a failed expectation leaves no file behind.
    QFile::remove(opened);
    // The line break in front of the tab fixes the depth: one tab matches only a line exactly one
    // level down, and the two tabs below only the next level. The file is opened without text
    // translation, so the line ends must be plain "\n".
    EXPECT_TRUE(text.contains(QStringLiteral("\n\tArquivo\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n\t\tConfigurações\n")));
}

// An item dragged from one list onto the other moves; a drop from anywhere else is refused.
TEST_F(SecurityWindowsTest, AGroupDraggedOntoTheOtherListMoves) {
    window = createWindow();
    // Plays the drag by hand: an enter event and then a drop, both sent to the viewport, since
    // that is where a scroll area receives them. The data carries only the name of the source
    // list, so what moves is the item selected there.
    const auto drop = [](QListWidget* target, const QByteArray& from) {
        QMimeData data;
        data.setData(QStringLiteral("application/x-quirel-membros"), from);
        const QPoint at = target->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(target->viewport(), &dropped);
        // Lets work that the drop has queued finish before the caller looks at the lists.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return dropped.isAccepted();
    };
    openSecurity([&](T_fmDLSeguranca& d) {
        // Gives a group that ADMIN cannot be in yet, so it is sure to be among the available ones.
        whenUp<T_fmDLSegurancaRegras>([&] { click(d.buNovoGrupo); },
                                      [](T_fmDLSegurancaRegras& g) {
                                          typeInto(g.edDescricao, QStringLiteral("CAIXAS"));
                                          click(g.buOK);
                                      });
        d.pcPaginas->setCurrentWidget(d.tsUsuarios);
        d.cbUsuarios->setCurrentIndex(d.cbUsuarios->findText(QStringLiteral("ADMIN")));
        choose(d.lbGruposDisponiveis, QStringLiteral("CAIXAS"));
        // The refused drop comes first and must leave the selection alone, because the accepted
        // drop after it moves that same selected item.
        EXPECT_FALSE(drop(d.lbGruposAssociados, "lbOutraLista"));
        EXPECT_FALSE(items(d.lbGruposAssociados).contains(QStringLiteral("CAIXAS")));
        EXPECT_TRUE(drop(d.lbGruposAssociados, d.lbGruposDisponiveis->objectName().toUtf8()));
        EXPECT_TRUE(items(d.lbGruposAssociados).contains(QStringLiteral("CAIXAS")));
        EXPECT_FALSE(items(d.lbGruposDisponiveis).contains(QStringLiteral("CAIXAS")));
        click(d.buCancelar);
    });
    // Neither the refused drop nor the Cancel with changes pending may show a box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}
