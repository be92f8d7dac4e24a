// The service window as the operator meets it: the tray, the start by itself, stop and
// start, the close that only hides, the exit question and a timer inside a message box.
#include "Lib/ApplicationErrors.h"
#include "Lib/Forms/WidgetUserInterface.h"
#include "Lib/MenuPrincipal.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"
#include "service/Forms/ImagensTerminal.h"
#include "tests/ui/WindowFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// QIcon::cacheKey() matches only for icons that share the same data, so this holds when the tray
// was given the very icon that imTerminal returns. A separately built icon with the same pixels
// would not match. The tests below expect image 0 before the start, 2 while running and 1 when
// stopped.
bool shows(const QSystemTrayIcon* tray, int image) {
    return tray->icon().cacheKey() == imTerminal(image).cacheKey();
}

// Item views paint their background with the Base role, so this is the colour the operator sees
// behind the lines.
QColor listColour(const T_fmPRQuirel& w) {
    return w.lvPedidos->palette().color(QPalette::Base);
}

// The list's background while the service is stopped. The running colour has no constant here,
// since it comes from the palette in use; tests compare against a colour taken at run time.
const QColor kMaroon(128, 0, 0);

} // namespace

using ServiceWindowTest = WindowFixture;

// The test never calls Tick() itself, so the start has to come from the window's own timer once
// waitFor lets events run. Before that, neither of the two buttons is down: the service is not yet
// running, but it was not stopped by the operator either.
TEST_F(ServiceWindowTest, StartsHiddenAndTheFirstTimerTickStartsTheService) {
    window = createWindow();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), UserInterface::ApplicationTitle());
    EXPECT_TRUE(shows(window->tray, 0));
    EXPECT_EQ(window->meAbrirOQuirel->text(), QStringLiteral("Abrir o Quirel"));
    EXPECT_EQ(window->tray->contextMenu(), window->pmOpcoes);
    EXPECT_FALSE(window->acIniciar->isChecked() || window->acParar->isChecked());

    ASSERT_TRUE(waitFor([&] { return servico->Running(); }, 3000));
    EXPECT_TRUE(shows(window->tray, 2));
    EXPECT_TRUE(window->acIniciar->isChecked());
    EXPECT_FALSE(window->acParar->isChecked());
    EXPECT_NE(listColour(*window), kMaroon);
    // The tick that starts the service does not also run a cycle, so the counter is still at zero.
    EXPECT_EQ(cycles, 0);
}

TEST_F(ServiceWindowTest, StopPaintsTheListDarkRedAndStartRestoresIt) {
    window = createWindow();
    // A direct call takes the place of the first timer tick and starts the service at once, which
    // spares the test the wait.
    servico->Tick();
    ASSERT_TRUE(servico->Running());
    // Taken before the stop, so that the check after "Iniciar" proves the earlier colour came
    // back, whatever the palette is.
    const QColor running = listColour(*window);

    // One trigger has to move four things together: the service's state, the list's colour, the
    // tray image and the pair of buttons, of which exactly one is down.
    window->acParar->trigger();
    EXPECT_TRUE(servico->Stopped());
    EXPECT_EQ(listColour(*window), kMaroon);
    EXPECT_TRUE(shows(window->tray, 1));
    EXPECT_TRUE(window->acParar->isChecked());
    EXPECT_FALSE(window->acIniciar->isChecked());
    // "Parar" again keeps it stopped; the button does not pop up.
    window->acParar->trigger();
    EXPECT_TRUE(servico->Stopped());
    EXPECT_TRUE(window->acParar->isChecked());

    window->acIniciar->trigger();
    EXPECT_TRUE(servico->Running());
    EXPECT_EQ(listColour(*window), running);
    EXPECT_TRUE(shows(window->tray, 2));
    EXPECT_TRUE(window->acIniciar->isChecked());
}

// The signal is emitted by hand, so the test needs no real notification area to click on. The
// menu's caption names what the next click will do: "Fechar" while the window is visible, "Abrir"
// while it is hidden.
TEST_F(ServiceWindowTest, TrayDoubleClickShowsAndHidesTheWindow) {
    window = createWindow();
    Q_EMIT window->tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->meAbrirOQuirel->text(), QStringLiteral("Fechar o Quirel"));
    Q_EMIT window->tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->meAbrirOQuirel->text(), QStringLiteral("Abrir o Quirel"));
}

TEST_F(ServiceWindowTest, ClosingTheWindowOnlyHidesIt) {
    window = createWindow();
    servico->Tick();
    // Counts the service's closed signal, which the exit test below expects exactly once after a
    // Yes. Here it has to stay at zero.
    int closed = 0;
    QObject::connect(servico.get(), &TServicoPedidos::closed, [&] { ++closed; });
    window->meAbrirOQuirel->trigger();
    ASSERT_TRUE(window->isVisible());

    // QWidget::close() answers false when the close event was ignored. The window disappears all
    // the same, because it is hidden instead of closed.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    // Shown again so that "Sair" has a visible window to hide; otherwise the next check would pass
    // without it doing anything.
    window->show();
    window->menuAction(MenuNames::Sair)->trigger(); // the main menu's "Sair" hides too
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(servico->Running());
    // Suspended is the mark left by a real exit, so its absence shows that hiding did not shut the
    // service down.
    EXPECT_NE(servico->LastUpdate(), TServicoPedidos::Suspended);
    EXPECT_TRUE(window->tmPrincipal.isActive());
}

TEST_F(ServiceWindowTest, ExitAsksAndNoLeavesEverythingAsItWas) {
    window = createWindow();
    servico->Tick();
    window->meAbrirOQuirel->trigger();
    int closed = 0;
    QObject::connect(servico.get(), &TServicoPedidos::closed, [&] { ++closed; });
    std::vector<UserInterface::Box> asked;
    // The handler captures this variable by reference. Changing it later changes the reply to the
    // next question without installing another handler.
    UserInterface::Answer answer = UserInterface::Answer::No;
    UserInterface::SetBoxHandler([&](const UserInterface::Box& box) {
        asked.push_back(box);
        return answer;
    });

    // After No, nothing of the exit may remain: the close flag is clear, the signal was not sent,
    // and both the service and its timer go on.
    window->meSair->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("Você realmente deseja sair do sistema Quirel?"));
    EXPECT_EQ(asked[0].title, UserInterface::ApplicationTitle());
    EXPECT_EQ(asked[0].icon, UserInterface::Icon::Warning);
    EXPECT_EQ(asked[0].buttons, UserInterface::Buttons::YesNo);
    EXPECT_EQ(asked[0].defaultAnswer, UserInterface::Answer::Yes);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->FFlagClose);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(servico->Running());
    EXPECT_TRUE(window->tmPrincipal.isActive());

    // The same action with the other reply now goes through: the window goes away, closed is sent
    // once and the last update becomes Suspended.
    answer = UserInterface::Answer::Yes;
    window->meSair->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(servico->LastUpdate(), TServicoPedidos::Suspended);
}

// A cycle that shows a message box pumps events; ticks that arrive meanwhile start no
// second cycle. (Qt never re-delivers a timer's own event while its handler runs, so the
// ticks in the box come from a second timer, as from any other caller of the service.)
TEST_F(ServiceWindowTest, TicksDuringAMessageBoxOfACycleStartNoSecondCycle) {
    // The interval of 3 goes with the 3000 ms by which the manual clock is advanced below to make
    // the first cycle due.
    setTimer(3);
    Clock::Manual clock(Clock::Now());
    // Puts real widgets behind UserInterface, so ShowBox opens a QMessageBox whose nested event
    // loop keeps delivering timer events. A handler that answers at once would leave no time for
    // ticks.
    InstallWidgetUserInterface();
    window = createWindow();
    bool inBox = false;
    int ticksInBox = 0;
    QTimer other;
    other.setInterval(200);
    QObject::connect(&other, &QTimer::timeout, [&] {
        RunGuarded([&] { servico->Tick(); });
        // Adds 1 while the box is open and 0 otherwise. When this tick itself ran the cycle, the
        // box is already gone by the time Tick() returns, so only ticks that came in during the
        // box are counted.
        ticksInBox += inBox;
    });
    other.start();
    // Whichever of the two timers runs the cycle, the other one ticks inside its box.
    QObject::connect(&window->tmPrincipal, &QTimer::timeout, [&] { ticksInBox += inBox; });
    during = [&](TServicoPedidos&) {
        // Ten seconds exceed the interval of 3, so ticks inside the box find another cycle due by
        // the clock. Only the cycle already under way can hold them back.
        clock.advanceMs(10000);
        inBox = true;
        // Armed before ShowBox, which does not return until the box is closed; the shot is
        // delivered by the box's own event loop. In 2500 ms the 200 ms timer has room for about 12
        // ticks.
        QTimer::singleShot(2500, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->close();
        });
        UserInterface::ShowBox({QString(), QStringLiteral("Impressora sem papel."),
                                UserInterface::Icon::Warning, UserInterface::Buttons::Ok,
                                UserInterface::Answer::Ok});
        inBox = false;
    };
    ASSERT_TRUE(waitFor([&] { return servico->Running(); }, 3000));
    clock.advanceMs(3000);
    // Waits for the service to leave its cycle as well as for the count, within a limit well above
    // the 2500 ms the box stays open.
    ASSERT_TRUE(waitFor([&] { return cycles == 1 && !servico->InTimer(); }, 8000));
    other.stop();
    EXPECT_EQ(cycles, 1);
    EXPECT_GE(ticksInBox, 2);
    EXPECT_TRUE(shows(window->tray, 2));
    // The window goes first, while the local counters still exist, because the lambda connected to
    // its timer refers to them.
    window.reset();
    // These handlers belong to UserInterface and not to the window, so destroying the window does
    // not remove them. They are emptied here so that later tests do not inherit them.
    UserInterface::SetSplashHandler({});
    UserInterface::SetWaitCursorHandler({});
    UserInterface::SetModifierHandler({});
    UserInterface::SetOpenHandler({});
}

// The item stays first in its menu and keeps its shortcut; being disabled is what stops it from
// being used.
TEST_F(ServiceWindowTest, EnviarIsDisabled) {
    window = createWindow();
    EXPECT_FALSE(window->meArqEnviar->isEnabled());
    EXPECT_EQ(window->meArqEnviar->shortcut(), QKeySequence(QStringLiteral("Ctrl+F5")));
    EXPECT_EQ(window->subMenu(MenuNames::Arquivo)->actions().first(), window->meArqEnviar);
}

TEST_F(ServiceWindowTest, ListLinesCarryImageTextsAndNumber) {
    window = createWindow();
    TListaPedidos& list = servico->lvPedidos();
    // A line may come without further texts, as a heading does; it still takes a row of its own.
    list.AddLine(8, QStringLiteral("Atendimento 12"), {}, 0);
    list.AddLine(9, QStringLiteral("014 PICANHA"),
                 {QStringLiteral("89,90"), QStringLiteral("1"), QStringLiteral("UN"),
                  QStringLiteral("89,90")},
                 1);
    QTreeWidget* lv = window->lvPedidos;
    ASSERT_EQ(lv->topLevelItemCount(), 2);
    // The main text goes to column 0 and the four others to columns 1 to 4, so the last "89,90" is
    // the total in column 4. The line's number is kept as user data on column 0.
    const QTreeWidgetItem* item = lv->topLevelItem(1);
    EXPECT_EQ(item->text(0), QStringLiteral("014 PICANHA"));
    EXPECT_EQ(item->text(4), QStringLiteral("89,90"));
    EXPECT_EQ(item->data(0, Qt::UserRole).toLongLong(), 1);
    EXPECT_EQ(item->icon(0).cacheKey(), imTerminal(9).cacheKey());
    // Masked because the alignment value can also hold a vertical flag.
    EXPECT_EQ(item->textAlignment(1) & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(lv->headerItem()->text(4), QStringLiteral("Preço Total"));
    EXPECT_EQ(lv->columnWidth(0), 190);
}

TEST_F(ServiceWindowTest, WithoutANotificationAreaTheWindowShowsAndClosingMinimizesIt) {
    window = createWindow();
    // Called directly to play a desktop without a tray. Hiding would then leave the operator no
    // way back to the window, so closing minimizes it instead. Qt still reports a minimized window
    // as visible.
    window->SemAreaDeNotificacao();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->tray->isVisible());
    EXPECT_EQ(window->meAbrirOQuirel->text(), QStringLiteral("Fechar o Quirel"));
    servico->Tick();
    EXPECT_FALSE(window->close());
    // Still within reach on the task bar, and still importing.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(servico->Running());
}

TEST_F(ServiceWindowTest, TitleAndTipSayTheVersionAndStateAndTheStoppedListStaysReadable) {
    window = createWindow();
    const QString title = UserInterface::ApplicationTitle();
    EXPECT_TRUE(title.endsWith(QStringLiteral(" ") + QStringLiteral(QUIREL_VERSION)))
        << title.toStdString();
    ASSERT_TRUE(waitFor([&] { return servico->Running(); }, 3000));
    EXPECT_EQ(window->windowTitle(), title + QStringLiteral(" - serviço em execução"));
    EXPECT_EQ(window->tray->toolTip(), title + QStringLiteral("\nServiço em execução."));

    window->acParar->trigger();
    EXPECT_EQ(window->windowTitle(), title + QStringLiteral(" - serviço parado"));
    EXPECT_EQ(window->tray->toolTip(), title + QStringLiteral("\nServiço parado."));
    const QPalette stopped = window->lvPedidos->palette();
    EXPECT_EQ(stopped.color(QPalette::Base), kMaroon);
    // Light text on the dark red.
    EXPECT_GT(stopped.color(QPalette::Text).lightness() - stopped.color(QPalette::Base).lightness(),
              150);
}

TEST_F(ServiceWindowTest, TheProductTakesTheFreeWidthAndALongTextShowsWholeInItsTip) {
    window = createWindow();
    window->meAbrirOQuirelClick();
    const QString longText =
        QStringLiteral("120 BATATA FRITA (") + QString(80, QLatin1Char('x')) + QStringLiteral(")");
    // The text is 99 characters long, 80 of them the filler, so the column may have to cut it; the
    // tip must hold it whole. Stretch gives column 0 the width the other columns leave.
    window->AddLine(9, longText,
                    {QStringLiteral("15,00"), QStringLiteral("1"), QStringLiteral("UN"),
                     QStringLiteral("15,00")},
                    1);
    const QTreeWidgetItem* item = window->lvPedidos->topLevelItem(0);
    EXPECT_EQ(item->toolTip(0), longText);
    EXPECT_EQ(window->lvPedidos->header()->sectionResizeMode(0), QHeaderView::Stretch);
}
