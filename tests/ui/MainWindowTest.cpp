// The main-window base on its own: child windows, the window menu, the status bar's hint,
// and the wait window of the close.
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmAguarde.h"
#include "Lib/Forms/fmDLSyncSchema.h"
#include "Lib/Forms/fmPR.h"
#include "Lib/MenuPrincipal.h"
#include "platform/Clock.h"
#include "tests/ui/WindowFixture.h"

#include "Lib/Db/SessionInfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusTipEvent>
#include <QTimer>

namespace {

class T_fmCaixa : public QWidget {
    Q_OBJECT
public:
    explicit T_fmCaixa(QWidget* owner) : QWidget(owner) {
        setWindowTitle(QStringLiteral("Caixa"));
        fm = new T_fm(this, QStringLiteral("_fmCaixa"));
        fm->OnFormSetup = [this] { ++setups; };
    }
    T_fm* fm;
    int setups = 0;
};

class T_fmPRTeste : public T_fmPR {
    Q_OBJECT
public:
    T_fmPRTeste() : T_fmPR(QStringLiteral("_fmPRTeste"), true) { FormCreate(); }
};

} // namespace

using MainWindowTest = WindowFixture;

TEST_F(MainWindowTest, ChildWindowsAreFoundAgainAndListedInTheWindowMenu) {
    T_fmPRTeste main;
    main.show();
    EXPECT_FALSE(main.menuAction(QStringLiteral("meJanFechar"))->isEnabled());

    QPointer<T_fmCaixa> caixa;
    T_fmCaixa* first = main.CreateChildForm(caixa);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(first->setups, 1); // the form setup once the drawing is released
    EXPECT_EQ(main.CreateChildForm(caixa), first);
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(main.menuAction(QStringLiteral("meJanFechar"))->isEnabled());
    EXPECT_FALSE(main.menuAction(QStringLiteral("meJanProxima"))->isEnabled());

    QPointer<T_fmCaixa> another;
    EXPECT_NE(main.CreateChildForm(another, true), first);
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 2);
    EXPECT_TRUE(main.menuAction(QStringLiteral("meJanProxima"))->isEnabled());
    QStringList listed;
    for (QAction* a : main.subMenu(MenuNames::Janelas)->actions())
        if (a->isCheckable()) listed << a->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Caixa"), QStringLiteral("Caixa")}));

    main.menuAction(QStringLiteral("meJanFechar"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitFor([&] { return main.mdiArea()->subWindowList().isEmpty(); }, 2000));
    EXPECT_FALSE(main.menuAction(QStringLiteral("meJanFechar"))->isEnabled());
}

// Panel 0 shows the hint of what the pointer or the focus is on for 30 seconds, then the
// program's own line again.
TEST_F(MainWindowTest, StatusBarShowsHintsForThirtySeconds) {
    Clock::Manual clock(Clock::Now());
    window = createWindow();
    const QString idle = window->statusText();
    EXPECT_FALSE(idle.isEmpty());
    QStatusTipEvent tip(window->acParar->statusTip());
    QCoreApplication::sendEvent(window.get(), &tip);
    EXPECT_EQ(window->statusText(), QStringLiteral("Parar o serviço."));
    clock.advanceMs(30000);
    QMetaObject::invokeMethod(&window->tmPrincipal, "timeout", Qt::DirectConnection);
    EXPECT_EQ(window->statusText(), QStringLiteral("Parar o serviço."));
    clock.advanceMs(1000);
    QMetaObject::invokeMethod(&window->tmPrincipal, "timeout", Qt::DirectConnection);
    EXPECT_EQ(window->statusText(), idle);
    EXPECT_EQ(window->statusPanel(1)->text(), SessionInfo().DatabaseTitle);
    EXPECT_EQ(window->statusPanel(1)->width(), 160);
}

TEST(WaitWindowTest, RefreshesOnceWithinHalfASecondAndClosesWithItsLastUser) {
    BeginWaitWindow();
    BeginWaitWindow();
    UpdateWaitWindow(QString(), QStringLiteral("Aguardando o banco de dados"),
                     QStringLiteral("um"));
    UpdateWaitWindow(QString(), QStringLiteral("Aguardando o banco de dados"),
                     QStringLiteral("dois"));
    ASSERT_NE(WaitWindow(), nullptr);
    EXPECT_EQ(WaitWindow()->message(), QStringLiteral("um"));
    UpdateWaitWindow(QString(), QStringLiteral("Imprimindo"), QStringLiteral("três"));
    EXPECT_EQ(WaitWindow()->title(), QStringLiteral("Imprimindo"));
    EXPECT_EQ(WaitWindow()->message(), QStringLiteral("três"));
    EndWaitWindow();
    EXPECT_NE(WaitWindow(), nullptr);
    EndWaitWindow();
    EXPECT_EQ(WaitWindow(), nullptr);
    EndWaitWindow(); // one too many does no harm
    BeginWaitWindow();
    UpdateWaitWindow(QString(), QStringLiteral("Outra"), QStringLiteral("quatro"));
    EXPECT_NE(WaitWindow(), nullptr);
    EndWaitWindow();
    EXPECT_EQ(WaitWindow(), nullptr);
}

#include "MainWindowTest.moc"

TEST_F(MainWindowTest, TheMenuOpensTheStructureSynchronisation) {
    T_fmPRTeste main;
    QString opened;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<T_fmDLSyncSchema*>(QApplication::activeModalWidget())) {
            opened = d->windowTitle();
            d->done(QDialog::Rejected);
        }
    });
    main.menuAction(QStringLiteral("meArqProcSincronizar"))->trigger();
    EXPECT_EQ(opened, QStringLiteral("Sincronizar estruturas"));
}
