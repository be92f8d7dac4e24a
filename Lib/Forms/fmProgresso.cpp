/*
 * Keeps one progress window alive for a long loop and lets that loop hear of a cancel.
 * ShowProgress creates the window on its first call, refreshes it on later ones and runs pending
 * events, which is how a click on the button gets handled while the loop is busy. The button and
 * Esc just set the window's tag to -1; the loop learns of it from the return value and ends the
 * window with CloseProgress. The window and the list of disabled windows sit in one process-wide
 * state.
 */
#include "Lib/Forms/fmProgresso.h"

#include "Lib/Forms/fm.h"
#include "platform/Clock.h"
#include "platform/Formatos.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct ProgressState {
    QPointer<T_fmProgresso> window;
    QList<QPointer<QWidget>> disabled;
};
ProgressState& state() {
    static ProgressState s;
    return s;
}

// Dates count in days here, so half a second is 0.5 / 86400 of a day.
constexpr double kHalfSecond = 0.5 / 86400;

} // namespace

T_fmProgresso::T_fmProgresso()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("_fmProgresso"));
    m_fm = new T_fm(this, objectName());
    m_fm->setLoadPosition(false);
    setWindowTitle(QStringLiteral("Progresso"));
    setFixedSize(400, 140);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnCabecalho"));
    AddGradientBackground(header, QColor(70, 120, 190));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(10, 8, 10, 8);
    headerLayout->setSpacing(4);
    lbProgresso = new QLabel(header);
    lbProgresso->setObjectName(QStringLiteral("lbProgresso"));
    pbProgresso = new QProgressBar(header);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso->setTextVisible(false);
    pbProgresso->setFixedHeight(14);
    lbProgresso2 = new QLabel(header);
    lbProgresso2->setObjectName(QStringLiteral("lbProgresso2"));
    pbProgresso2 = new QProgressBar(header);
    pbProgresso2->setObjectName(QStringLiteral("pbProgresso2"));
    pbProgresso2->setTextVisible(false);
    pbProgresso2->setFixedHeight(10);
    pbProgresso2->setValue(0);
    headerLayout->addWidget(lbProgresso);
    headerLayout->addWidget(pbProgresso);
    headerLayout->addWidget(lbProgresso2);
    headerLayout->addWidget(pbProgresso2);

    buCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    buCancelar->setObjectName(QStringLiteral("buCancelar"));
    buCancelar->setDefault(true);
    connect(buCancelar, &QPushButton::clicked, this, [this] { setProperty("tag", -1); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(header, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->addStretch();
    buttons->addWidget(buCancelar);
    layout->addLayout(buttons);

    FPrimeiraChamada = Clock::Now();
}

T_fmProgresso::~T_fmProgresso() {
    m_fm->FormDestroy();
}

bool T_fmProgresso::cancelled() const {
    // Until a cancel sets the tag, the property doesn't exist and toInt() gives 0, so a new window
    // starts uncancelled.
    return property("tag").toInt() == -1;
}

// Esc is the cancel button: the loop hears of it at its next refresh.
void T_fmProgresso::reject() {
    // QDialog::reject() isn't called, as it would hide the window while the loop is still running.
    setProperty("tag", -1);
}

bool ShowProgress(QWidget* owner, int position, int maximum, const QString& secondaryText,
                  int secondaryMaximum, int secondaryPosition, const QString& text) {
    ProgressState& s = state();
    if (!s.window) {
        // The others are disabled before the window is created, so it can't be among them and its
        // button stays usable.
        s.disabled = DisableOtherWindows();
        s.window = new T_fmProgresso;
    }
    T_fmProgresso& w = *s.window;
    const auto setBars = [&] {
        // Each maximum goes before its value: QProgressBar ignores a value outside its current
        // range.
        w.pbProgresso->setMaximum(maximum);
        w.pbProgresso->setValue(position);
        w.pbProgresso2->setMaximum(secondaryMaximum);
        w.pbProgresso2->setValue(secondaryPosition);
        w.pbProgresso2->setVisible(secondaryMaximum != 1);
    };
    const TDateTime now = Clock::Now();
    // The tag isn't read on this short path; a cancel stays in it for the next full refresh.
    // StepProgress leaves the secondary bar at 1, so its later calls don't pass this test and
    // refresh in full.
    if (w.isVisible() && position == w.pbProgresso->value() &&
        maximum == w.pbProgresso->maximum() && secondaryMaximum == w.pbProgresso2->maximum() &&
        w.pbProgresso2->value() != 1 && w.pbProgresso2->value() != w.pbProgresso2->maximum() &&
        now.value - w.FUltimaChamada.value <= kHalfSecond) {
        setBars();
        return true;
    }
    if (owner) PlaceBelow(&w, owner);
    if (!w.isVisible()) w.show();
    w.lbProgresso->setText(text);
    if (secondaryMaximum == 1) {
        const QLocale& l = RegionalLocale();
        // The bar still holds the previous call's value here. With StepProgress the first call
        // finds 0 and shows no count; a second call with 2 of 10 finds 1 and shows "2/10".
        w.lbProgresso2->setText(w.pbProgresso2->value() >= 1
                                    ? l.toString(position) + QLatin1Char('/') + l.toString(maximum)
                                    : QString());
    } else {
        w.lbProgresso2->setText(secondaryText);
    }
    w.FUltimaChamada = now;
    // Read before the events run: a click handled below is reported by the next call, and the
    // window isn't touched again after processEvents().
    const bool goOn = !w.cancelled();
    setBars();
    w.repaint();
    QCoreApplication::processEvents();
    return goOn;
}

bool StepProgress(int position, int maximum, const QString& text) {
    return ShowProgress(nullptr, position, maximum, QString(), 1, 1, text);
}

void CloseProgress() {
    ProgressState& s = state();
    // The other windows come back before this one hides, so that an enabled window can take the
    // activation.
    EnableWindows(s.disabled);
    if (s.window) {
        s.window->hide();
        // Deleting it clears the QPointer, so the next ShowProgress builds a new window without
        // the old cancel.
        delete s.window.data();
    }
    QCoreApplication::processEvents();
}

T_fmProgresso* ProgressWindow() {
    return state().window.data();
}
