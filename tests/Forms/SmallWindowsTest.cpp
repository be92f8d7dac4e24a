// The progress, splash and wait windows: what each call shows, when a refresh is skipped,
// and that the other windows are given back.
#include "Lib/Forms/fmAguarde.h"
#include "Lib/Forms/fmProgresso.h"
#include "Lib/Forms/fmSplash.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ProgressWindow, CountsTheStepsAndHearsCancelAtTheNextRefresh) {
    // The window measures the time between refreshes on this clock, so the test decides how much
    // passes without waiting.
    Clock::Manual clock(TDateTime::fromDate(2024, 3, 15));
    QWidget other;
    other.show();
    QStringList counts;
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(StepProgress(i, 10, QStringLiteral("Lendo os pedidos...")));
        counts << ProgressWindow()->lbProgresso2->text();
        clock.advanceMs(100);
    }
    // The first step shows no count. The later ones do, although they come only 100 ms apart: a
    // step that moves the main bar refreshes the texts at once.
    EXPECT_EQ(counts, (QStringList{QString(), QStringLiteral("2/10"), QStringLiteral("3/10"),
                                   QStringLiteral("4/10")}));
    T_fmProgresso* w = ProgressWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Progresso"));
    EXPECT_EQ(w->lbProgresso->text(), QStringLiteral("Lendo os pedidos..."));
    EXPECT_FALSE(w->pbProgresso2->isVisible());
    EXPECT_EQ(w->pbProgresso->value(), 4);
    // The program's other windows are disabled while the progress is up, and CloseProgress() has
    // to give them back.
    EXPECT_FALSE(other.isEnabled());

    // The click by itself stops nothing. It is the next call that returns false, and here that
    // call refreshes at once because the step goes from 4 to 5.
    w->buCancelar->click();
    EXPECT_FALSE(StepProgress(5, 10, QStringLiteral("Lendo os pedidos...")));
    CloseProgress();
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(other.isEnabled());
}

TEST(ProgressWindow, ARefreshThatChangesNothingWithinHalfASecondOnlyMovesTheBars) {
    Clock::Manual clock(TDateTime::fromDate(2024, 3, 15));
    // The main bar stands at 3 of 10 and the secondary one at 2 of 5. The main position stays the
    // same in the calls below, so only the time elapsed decides whether they refresh.
    ASSERT_TRUE(ShowProgress(nullptr, 3, 10, QStringLiteral("Tabela vwPedidos"), 5, 2,
                             QStringLiteral("Copiando")));
    T_fmProgresso* w = ProgressWindow();
    EXPECT_TRUE(w->pbProgresso2->isVisible());
    EXPECT_EQ(w->lbProgresso2->text(), QStringLiteral("Tabela vwPedidos"));
    clock.advanceMs(200);
    w->buCancelar->click();
    // Quiet: the texts stay, the secondary bar moves, and the cancel waits.
    EXPECT_TRUE(ShowProgress(nullptr, 3, 10, QStringLiteral("Tabela vwItens"), 5, 3,
                             QStringLiteral("Outro texto")));
    EXPECT_EQ(w->lbProgresso->text(), QStringLiteral("Copiando"));
    EXPECT_EQ(w->pbProgresso2->value(), 3);
    // 200 + 400 ms have now passed since the last full refresh, more than the half second: the new
    // text appears and the click made earlier is finally heard.
    clock.advanceMs(400);
    EXPECT_FALSE(ShowProgress(nullptr, 3, 10, QStringLiteral("Tabela vwItens"), 5, 3,
                              QStringLiteral("Outro texto")));
    EXPECT_EQ(w->lbProgresso->text(), QStringLiteral("Outro texto"));
    CloseProgress();
}

TEST(SplashWindow, ShowsTheStartUpMessagesUntilItIsReleased) {
    // From here on the messages sent through UserInterface reach the splash, so code that knows
    // nothing of the window can still write to it.
    InstallSplash();
    UserInterface::SplashMessage(QStringLiteral("Conectando ao banco de dados..."));
    ASSERT_NE(Splash(), nullptr);
    EXPECT_EQ(Splash()->message(), QStringLiteral("Conectando ao banco de dados..."));
    EXPECT_TRUE(Splash()->isVisible());
    EXPECT_EQ(Splash()->size(), QSize(500, 300));
    SetSplashMessage(QStringLiteral("Registrando a sessão..."));
    EXPECT_EQ(Splash()->message(), QStringLiteral("Registrando a sessão..."));
    // Hiding keeps the window for ShowSplash() to bring back, whereas KillSplash() below destroys
    // it and Splash() then gives null.
    HideSplash();
    EXPECT_FALSE(Splash()->isVisible());
    ShowSplash();
    EXPECT_TRUE(Splash()->isVisible());
    KillSplash();
    EXPECT_EQ(Splash(), nullptr);
    // A message that arrives after the release must not create the window again, even with the
    // handler still installed.
    UserInterface::SplashMessage(QStringLiteral("depois"));
    EXPECT_EQ(Splash(), nullptr);
    // The handler is shared by the whole program, so it is taken away before other tests run.
    UserInterface::SetSplashHandler({});
}

TEST(WaitWindow, RefreshesATitleOnceWithinHalfASecondAndClosesWhenTheCountEnds) {
    QWidget other;
    other.show();
    BeginWaitWindow();
    UpdateWaitWindow(QStringLiteral("banco"), QStringLiteral("Aguarde"),
                     QStringLiteral("Conectando..."));
    ASSERT_NE(WaitWindow(), nullptr);
    EXPECT_TRUE(WaitWindow()->isVisible());
    EXPECT_FALSE(other.isEnabled());
    // The title is the same and the half second has not passed, so this message is dropped and the
    // first one stays.
    UpdateWaitWindow(QStringLiteral("banco"), QStringLiteral("Aguarde"),
                     QStringLiteral("Ainda conectando..."));
    EXPECT_EQ(WaitWindow()->message(), QStringLiteral("Conectando..."));
    // A different title is shown at once, with its message, however soon it comes.
    UpdateWaitWindow(QStringLiteral("banco"), QStringLiteral("Banco de dados ocupado"),
                     QStringLiteral("Outro programa está gravando."));
    EXPECT_EQ(WaitWindow()->title(), QStringLiteral("Banco de dados ocupado"));
    EXPECT_EQ(WaitWindow()->message(), QStringLiteral("Outro programa está gravando."));
    // One end matches the single begin however many updates came between: they do not count.
    EndWaitWindow();
    EXPECT_EQ(WaitWindow(), nullptr);
    EXPECT_TRUE(other.isEnabled());

    // More ends than begins leave the count at or below zero: one begin opens it again and
    // one end closes it.
    EndWaitWindow();
    BeginWaitWindow();
    UpdateWaitWindow(QString(), QStringLiteral("Aguarde"), QString());
    EXPECT_NE(WaitWindow(), nullptr);
    EndWaitWindow();
    EXPECT_EQ(WaitWindow(), nullptr);
}
