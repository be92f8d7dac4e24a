/*
 * Sends a typed message to one station or to all of them, and shows a received message in a window
 * of its own. The sending dialog fills its list of stations when first shown; OK checks the
 * recipient, the text and the messenger in that order, sends to each recipient in turn and reports
 * those that failed. The window for received messages shares no state with it and is opened
 * through Show.
 */
#include "Lib/Forms/fmDLMensagemNET.h"

#include "Lib/Forms/fm.h"
#include "Lib/Messenger.h"
#include "Lib/StationDirectory.h"
#include "platform/Errors.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both the first entry of the list and the value buOKClick compares the choice with.
const QString kTodos = QStringLiteral("(Todos)");

} // namespace

T_fmDLMensagemNET::T_fmDLMensagemNET(QWidget* parent, TMainMessenger* messenger)
    : T_dl(parent, QStringLiteral("_fmDLMensagemNET")), m_messenger(messenger) {
    setWindowTitle(QStringLiteral("Mensagem via rede"));
    // The dialog stays open after a message is sent, which is why buOKClick ends by putting the
    // focus back on the recipient.
    CloseAfterOK = false;
    OkBtnDefault = false;
    auto* box = new QVBoxLayout(pnCampos);
    auto* lbComputador = new QLabel(QStringLiteral("Computador destinatário:"), pnCampos);
    cbComputador = new QComboBox(pnCampos);
    cbComputador->setObjectName(QStringLiteral("cbComputador"));
    cbComputador->setMinimumWidth(300);
    lbComputador->setBuddy(cbComputador);
    auto* lbMensagem = new QLabel(QStringLiteral("Mensagem:"), pnCampos);
    meMensagem = new QPlainTextEdit(pnCampos);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    meMensagem->setMinimumSize(380, 140);
    lbMensagem->setBuddy(meMensagem);
    box->addWidget(lbComputador);
    box->addWidget(cbComputador);
    box->addWidget(lbMensagem);
    box->addWidget(meMensagem, 1);
}

// Looked up at each call: the messenger given to the constructor wins, otherwise the program's
// current one is used. The result can be null, and callers test for it.
TMainMessenger* T_fmDLMensagemNET::messenger() const {
    return m_messenger ? m_messenger : ProgramMessenger();
}

QStringList T_fmDLMensagemNET::Computers() const {
    // Names from the site come first, then online stations not yet listed. Case is ignored, so
    // "CAIXA1" and "caixa1" give one entry. The entry for all must stay first, because buOKClick
    // drops it by position.
    QStringList names = SiteComputerNames();
    if (TMainMessenger* m = messenger())
        for (const QString& online : m->UserList)
            if (!names.contains(online, Qt::CaseInsensitive)) names << online;
    names.prepend(kTodos);
    return names;
}

void T_fmDLMensagemNET::showEvent(QShowEvent* event) {
    // Filled once, so showing the dialog again keeps the choice. No recipient is preselected;
    // buOKClick reads index -1 as none chosen.
    if (!m_filled) {
        m_filled = true;
        cbComputador->addItems(Computers());
        cbComputador->setCurrentIndex(-1);
    }
    T_dl::showEvent(event);
}

void T_fmDLMensagemNET::buOKClick() {
    const QString computer =
        cbComputador->currentIndex() < 0 ? QString() : cbComputador->currentText();
    if (computer.isEmpty())
        ShowControlError(cbComputador,
                         QStringLiteral("Por favor, especifique um computador para a mensagem."));
    const QString text = meMensagem->toPlainText();
    if (text.trimmed().isEmpty())
        ShowControlError(meMensagem, QStringLiteral("Por favor, especifique uma mensagem."));
    TMainMessenger* m = messenger();
    // The sending loop uses m directly, so it counts on RaiseSorry not returning when there is no
    // messenger.
    if (!m || !m->Active())
        RaiseSorry(QStringLiteral("as mensagens entre estações estão desligadas neste "
                                  "computador: a mensagem não foi enviada."));
    QStringList recipients;
    if (computer == kTodos)
        recipients = Computers().mid(1);
    else
        recipients << computer;
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList failed;
    for (const QString& recipient : recipients)
        if (!m->SendMemo(recipient, lines)) failed << recipient;
    // With three recipients, three failures raise an error, while one or two only give a warning
    // naming them. An empty recipient list also lands here, since 0 equals 0.
    if (failed.size() == recipients.size())
        RaiseSorry(QStringLiteral("não foi possível enviar a mensagem."));
    if (!failed.isEmpty())
        ShowWarning(QStringLiteral("A mensagem não pôde ser enviada para: ") +
                    failed.join(QStringLiteral(", ")) + QLatin1Char('.'));
    else
        ShowInformation(QStringLiteral("Mensagem enviada com sucesso."));
    T_dl::buOKClick();
    cbComputador->setFocus();
}

// ---- The message received ---------------------------------------------------------------------

T_fmMensagemRecebida::T_fmMensagemRecebida(const QString& origin, const QString& time,
                                           const QStringList& lines, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("_fmMensagemRecebida"));
    setWindowTitle(QStringLiteral("Mensagem via rede"));
    auto* box = new QVBoxLayout(this);
    // The label is rich text, so the sender and time are escaped to appear literally instead of
    // being read as markup. The message itself goes into a plain text control and needs no
    // escaping.
    lbRemetente = new QLabel(QStringLiteral("Mensagem de <b>%1</b>, às %2:")
                                 .arg(origin.toHtmlEscaped(), time.toHtmlEscaped()),
                             this);
    lbRemetente->setObjectName(QStringLiteral("lbRemetente"));
    meMensagem = new QPlainTextEdit(lines.join(QLatin1Char('\n')), this);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    meMensagem->setReadOnly(true);
    meMensagem->setMinimumSize(360, 120);
    auto* buFechar = new QPushButton(QStringLiteral("Fechar"), this);
    buFechar->setObjectName(QStringLiteral("buFechar"));
    buFechar->setDefault(true);
    connect(buFechar, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buFechar);
    box->addWidget(lbRemetente);
    box->addWidget(meMensagem, 1);
    box->addLayout(buttons);
}

T_fmMensagemRecebida* T_fmMensagemRecebida::Show(const QString& origin, const QString& time,
                                                 const QStringList& lines) {
    auto* w = new T_fmMensagemRecebida(origin, time, lines);
    // The window has no parent and deletes itself when closed, so the returned pointer is valid
    // only until then. Show does not wait for the user to close it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->raise();
    return w;
}
