/*
 * Builds the common dialog frame and channels the ways of leaving it. The OK button and F12 reach
 * buOKClick, Cancel and Esc reach buCancelarClick, and both paths run inside RunShown, so an error
 * is shown and the dialog stays; closeWith does the actual closing. The window's close button
 * takes another path, through closeEvent and FormCloseQuery. One descendant adds colours, a
 * separator and a gradient, and the other replaces the fields area with pages.
 */
#include "Lib/Forms/dl.h"

#include "Lib/FormRules.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fm.h"
#include "platform/Errors.h"
#include "platform/Messages.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QColor lightened(const QColor& c, int percent) {
    return QColor(LightenChannel(c.red(), percent), LightenChannel(c.green(), percent),
                  LightenChannel(c.blue(), percent));
}

void paint(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // Without this a child widget does not fill its background, and the new Window colour would
    // not show.
    w->setAutoFillBackground(true);
}

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Clicking a button leaves the focus where it was: the field's checks run once, at OK.
    b->setFocusPolicy(Qt::TabFocus);
    b->setMinimumWidth(96);
    return b;
}

} // namespace

T_fmDL::T_fmDL(QWidget* parent, const QString& formName)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(formName);
    m_fm = new T_fm(this, formName);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(8);
    pnCampos = new QWidget(this);
    pnCampos->setObjectName(QStringLiteral("pnCampos"));
    root->addWidget(pnCampos, 1);
    pnConfirmacao = new QWidget(this);
    pnConfirmacao->setObjectName(QStringLiteral("pnConfirmacao"));
    auto* confirmation = new QHBoxLayout(pnConfirmacao);
    confirmation->setContentsMargins(6, 6, 6, 6);
    confirmation->addStretch();
    pnBotoes = new QWidget(pnConfirmacao);
    pnBotoes->setObjectName(QStringLiteral("pnBotoes"));
    confirmation->addWidget(pnBotoes);
    auto* buttons = new QHBoxLayout(pnBotoes);
    buttons->setContentsMargins(0, 0, 0, 0);
    buOK = button(QStringLiteral("OK <F12>"), QStringLiteral("buOK"), pnBotoes);
    buOK->setDefault(true);
    buCancelar = button(QStringLiteral("Cancelar"), QStringLiteral("buCancelar"), pnBotoes);
    // Otherwise Cancel, once focused, would become the default button and take Enter from OK.
    buCancelar->setAutoDefault(false);
    buttons->addWidget(buOK);
    buttons->addWidget(buCancelar);
    root->addWidget(pnConfirmacao);
    connect(buOK, &QPushButton::clicked, this, [this] { RunShown([this] { buOKClick(); }); });
    connect(buCancelar, &QPushButton::clicked, this,
            [this] { RunShown([this] { buCancelarClick(); }); });
    m_fm->OnKeyDown = [this](QKeyEvent* e) {
        // Only the bare key counts: Shift+F12 or Ctrl+F12 returns false and does not press OK.
        if (e->key() != Qt::Key_F12 || e->modifiers() != Qt::NoModifier) return false;
        RunShown([this] { buOKClick(); });
        return true;
    };
}

T_fmDL::~T_fmDL() {
    m_fm->FormDestroy();
}

void T_fmDL::RunShown(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const EAbort&) {
    } catch (const EError& e) {
        ShowError(e.message());
    }
}

void T_fmDL::setOkCaption(const QString& caption) {
    buOK->setText(caption);
}

void T_fmDL::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Read at each show, so OkBtnDefault has to be chosen before the dialog first appears.
    if (OkBtnDefault) pnBotoes->setProperty("tag", 255);
}

void T_fmDL::closeWith(int result) {
    // Marks that the closing is under way, so a reject() arriving during done() goes straight to
    // QDialog instead of starting Cancel again.
    m_closing = true;
    done(result);
    m_closing = false;
}

// Esc arrives here. Outside closeWith it is turned into Cancel, so whatever a descendant does in
// buCancelarClick also happens for the key.
void T_fmDL::reject() {
    if (m_closing) return QDialog::reject();
    RunShown([this] { buCancelarClick(); });
}

void T_fmDL::closeEvent(QCloseEvent* event) {
    RunShown([this] { FormCloseQuery(); });
    // If FormCloseQuery has already closed the dialog, its result is kept. If it raised an error,
    // the error has been shown and the dialog still closes.
    if (isVisible()) closeWith(QDialog::Rejected);
    event->accept();
}

void T_fmDL::buOKClick() {
    // Runs first: should clearing a field raise an error, OkPressed stays unset and the dialog
    // stays open.
    clearInvalidSelections();
    m_fm->OkPressed = true;
    if (CloseAfterOK) closeWith(QDialog::Accepted);
}

void T_fmDL::buCancelarClick() {
    closeWith(QDialog::Rejected);
}

// A choice no longer offered is cleared without a message; a value the record was read
// with stays, even when a filtered lookup list does not hold it.
void T_fmDL::clearInvalidSelections() {
    // The search goes through all levels of children, so controls on tab pages or nested panels
    // are found too.
    for (TDBComboBox* c : findChildren<TDBComboBox*>()) {
        TDataField* f = c->field();
        // Fields of a data set that is not being edited are left alone, and so are combo boxes
        // that accept free text.
        if (f && !f->isNull() && f->dataSet()->editing() && !c->freeText() && !c->valueListed())
            f->clear();
    }
    for (TDBLookupComboBox* c : findChildren<TDBLookupComboBox*>()) {
        TDataField* f = c->keyValueField();
        if (!f || f->isNull() || !f->dataSet()->editing() || c->valueInList()) continue;
        // The values are compared as text. A record read with 7 keeps 7 though the list lacks it;
        // changed to 9, also not listed, it is cleared.
        if (f->oldValue().toString() == f->value().toString()) continue;
        f->clear();
    }
}

// ---- T_dl ---------------------------------------------------------------------------------------

T_dl::T_dl(QWidget* parent, const QString& formName) : T_fmDL(parent, formName) {
    paint(pnCampos, lightened(palette().color(QPalette::Button), 75));
    // A field that cannot be changed now still reads clearly.
    QPalette fields = pnCampos->palette();
    // The palette was copied after paint(), so setting it back keeps the panel's new Window
    // colour.
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        fields.setColor(QPalette::Disabled, role, QColor(90, 90, 90));
    pnCampos->setPalette(fields);
    paint(pnConfirmacao, lightened(palette().color(QPalette::Dark), 75));
    dlshSep = new QFrame(this);
    dlshSep->setObjectName(QStringLiteral("dlshSep"));
    dlshSep->setFrameShape(QFrame::HLine);
    dlshSep->setFrameShadow(QFrame::Sunken);
    auto* root = static_cast<QVBoxLayout*>(layout());
    // Inserting at the index of pnConfirmacao pushes that panel down, which puts the line between
    // the fields and the buttons. The cast relies on the base constructor having made a
    // QVBoxLayout.
    root->insertWidget(root->indexOf(pnConfirmacao), dlshSep);
}

void T_dl::showEvent(QShowEvent* event) {
    // Waits for the first show so that GProcColor can be set after construction. Once m_gradient
    // is set, later shows add no second background, and a changed colour has no effect here.
    if (!m_gradient) {
        AddGradientBackground(this, GProcColor);
        m_gradient = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).last();
    }
    T_fmDL::showEvent(event);
}

// ---- T_dn ---------------------------------------------------------------------------------------

T_dn::T_dn(QWidget* parent, const QString& formName) : T_fmDL(parent, formName) {
    buOK->setText(QStringLiteral("OK [F12]"));
    pcCampos = new QTabWidget(this);
    pcCampos->setObjectName(QStringLiteral("pcCampos"));
    pcCampos->setTabBarAutoHide(true);
    pcCampos->setDocumentMode(true);
    tsCampos1 = new QWidget;
    tsCampos1->setObjectName(QStringLiteral("tsCampos1"));
    pcCampos->addTab(tsCampos1, QStringLiteral("Campos"));
    // replaceWidget hands back the old layout item, which the caller must delete; the widget
    // itself is not deleted with it, hence the next line.
    delete layout()->replaceWidget(pnCampos, pcCampos);
    delete pnCampos;
    // From here on pnCampos is null in this kind of dialog, so descendants put their fields on
    // tsCampos1.
    pnCampos = nullptr;
}
