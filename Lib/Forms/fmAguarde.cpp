/*
 * Keeps one waiting notice for the whole process, driven by three free functions over a single
 * static state. BeginWaitWindow raises a depth counter but shows nothing; the first
 * UpdateWaitWindow disables the other windows and creates the notice, and later updates change its
 * texts. EndWaitWindow lowers the counter and, once it is no longer above zero, enables the
 * windows again and deletes the notice, so nested waits share one window.
 */
#include "Lib/Forms/fmAguarde.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/fm.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
struct WaitState {
    // A guarded pointer: it turns null when the window is deleted, which is how UpdateWaitWindow
    // knows to build a new one.
    QPointer<T_fmAguarde> window;
    int depth = 0;
    QString animation;
    QString title;
    QElapsedTimer lastRefresh;
    QList<QPointer<QWidget>> disabled;
};
WaitState& state() {
    static WaitState s;
    return s;
}
} // namespace

T_fmAguarde::T_fmAguarde()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("_fmAguarde"));
    m_fm = new T_fm(this, objectName());
    m_fm->setLoadPosition(false);
    setWindowTitle(UserInterface::ApplicationTitle());
    resize(300, 300);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() + 2);
    setFont(f);
    // A header with a light gradient holding the title, over a white panel with the message.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnCabecalho"));
    header->setFixedHeight(56);
    AddGradientBackground(header, QColor(120, 160, 210));
    lbTitulo = new QLabel(header);
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
    QFont bold = f;
    bold.setBold(true);
    lbTitulo->setFont(bold);
    lbTitulo->setWordWrap(true);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(14, 8, 14, 8);
    headerLayout->addWidget(lbTitulo);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnMensagem"));
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    // A plain child widget does not paint its own background, so without this the white palette
    // would not show.
    panel->setAutoFillBackground(true);
    lbMensagem = new QLabel(panel);
    lbMensagem->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem->setWordWrap(true);
    lbMensagem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(14, 14, 14, 14);
    panelLayout->addWidget(lbMensagem);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(panel, 1);
    // Below the main window when it is active, else below the active window, centred.
    PlaceBelow(this, QApplication::activeWindow());
}

T_fmAguarde::~T_fmAguarde() {
    m_fm->FormDestroy();
}

void T_fmAguarde::setTexts(const QString& title, const QString& message) {
    lbTitulo->setText(title);
    lbMensagem->setText(message);
}

QString T_fmAguarde::title() const {
    return lbTitulo->text();
}
QString T_fmAguarde::message() const {
    return lbMensagem->text();
}

void BeginWaitWindow() {
    BeginWait();
    WaitState& s = state();
    // An end without a begin leaves the depth at -1; clamping makes the next begin count max(-1,
    // 0) + 1 = 1 and not 0.
    s.depth = std::max(s.depth, 0) + 1;
    // Lets the first update after each begin through, even with an unchanged title inside the half
    // second.
    s.lastRefresh.invalidate();
    if (QWidget* main = MainForm()) main->repaint();
}

void UpdateWaitWindow(const QString& animation, const QString& title, const QString& message) {
    WaitState& s = state();
    if (s.window && animation == s.animation && title == s.title && s.lastRefresh.isValid() &&
        s.lastRefresh.elapsed() < 500)
        return;
    s.animation = animation;
    s.title = title;
    if (!s.window) {
        // Runs before the notice exists, so the notice cannot be among the disabled windows.
        s.disabled = DisableOtherWindows();
        s.window = new T_fmAguarde;
    }
    s.window->show();
    s.window->setTexts(title, message);
    // The caller is usually about to block the thread, so the window is drawn now. Processing
    // events can also run other handlers before this returns.
    s.window->repaint();
    QCoreApplication::processEvents();
    s.lastRefresh.start();
}

void EndWaitWindow() {
    EndWait();
    WaitState& s = state();
    if (--s.depth > 0) return;
    // Enabled before the delete, so that a window able to take the activation exists when the
    // notice goes.
    EnableWindows(s.disabled);
    delete s.window.data();
    s.animation.clear();
    s.title.clear();
}

T_fmAguarde* WaitWindow() {
    return state().window.data();
}
