/*
 * Shows the start-up messages in a single splash window held in process-wide state. InstallSplash
 * registers a handler that creates the window with the first visible message and reuses it
 * afterwards; the free functions act on that window if it exists and do nothing otherwise.
 * KillSplash ends this for the rest of the process.
 */
#include "Lib/Forms/fmSplash.h"

#include "Lib/Forms/fm.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {
struct SplashState {
    QPointer<T_fmSplash> window;
    bool killed = false;
};
SplashState& state() {
    static SplashState s;
    return s;
}
} // namespace

T_fmSplash::T_fmSplash() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::SplashScreen) {
    setObjectName(QStringLiteral("_fmSplash"));
    m_fm = new T_fm(this, objectName());
    m_fm->setLoadPosition(false);
    setFixedSize(500, 300);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(250, 250, 252));
    // The window is disabled (no click reaches it); its texts keep their colour.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::WindowText, QColor(20, 45, 90));
    setPalette(p);
    AddGradientBackground(this, QColor(30, 90, 160));

    lbSistema = new QLabel(UserInterface::ApplicationTitle(), this);
    lbSistema->setObjectName(QStringLiteral("lbSistema"));
    // Verdana is used just where it is installed; otherwise the widget's own family stays.
    QFont title(QFontDatabase::families().contains(QStringLiteral("Verdana"))
                    ? QStringLiteral("Verdana")
                    : font().family());
    title.setPixelSize(33);
    title.setBold(true);
    lbSistema->setFont(title);
    SetLabelFont(lbSistema, QStringLiteral("Eras Demi ITC"));
    lbMensagem = new QLabel(QStringLiteral("Conectando..."), this);
    lbMensagem->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 48, 32, 32);
    layout->addWidget(lbSistema);
    layout->addStretch();
    layout->addWidget(lbMensagem);
    // Moves the window's centre onto the screen's: at 1920 x 1080, (959, 539) - (249, 149) puts
    // the corner at (710, 390).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    setEnabled(false);
}

T_fmSplash::~T_fmSplash() {
    m_fm->FormDestroy();
}

void T_fmSplash::setMessage(const QString& message) {
    if (lbMensagem->text() == message) return;
    lbMensagem->setText(message);
    // Paints at once, because start-up work may keep the event loop from running for a while.
    repaint();
}

QString T_fmSplash::message() const {
    return lbMensagem->text();
}

void SetSplashMessage(const QString& message) {
    if (T_fmSplash* splash = Splash()) splash->setMessage(message);
}

void HideSplash() {
    if (T_fmSplash* splash = Splash()) splash->hide();
}

void ShowSplash() {
    if (T_fmSplash* splash = Splash()) splash->show();
}

void KillSplash() {
    // Nothing resets this flag, so a late message can't bring the window back. The delete clears
    // the QPointer, and Splash() returns null from then on.
    state().killed = true;
    delete state().window.data();
}

T_fmSplash* Splash() {
    return state().window.data();
}

void InstallSplash() {
    UserInterface::SetSplashHandler([](const QString& message, bool visible) {
        SplashState& s = state();
        if (s.killed) return;
        // A hide request creates no window and drops its message; an existing window is kept for
        // the next visible one.
        if (!visible) return HideSplash();
        if (!s.window) s.window = new T_fmSplash;
        s.window->show();
        SetSplashMessage(message);
        // Lets the new window appear although the program isn't in its event loop yet.
        QCoreApplication::processEvents();
    });
}
