/*
 * Connects a main window to the records of the local windows and to the lines and memos of other
 * stations, and reminds the user of unread mail. The constructor sets the messenger's callbacks;
 * Activate then registers the window, opens the channel if needed and starts the messenger.
 * NewLine turns a broadcast line back into a record for the local windows, by which it can reach
 * MessageReceived. There a new-mail record for this user sets the messenger's Tag to 0, and Tick
 * counts it up to 3 before CheckUnreadMessages runs.
 */
#include "Lib/MainMessages.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/FormRules.h"
#include "Lib/SiteKey.h"
#include "platform/UserInterface.h"

namespace {

// A received text in one log line.
QString logText(const QString& text) {
    // Each control character becomes one space, so a line break in a received text cannot begin a
    // new log line: a CR and LF between two words leave two spaces.
    QString t = text;
    for (QChar& c : t)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return t;
}

} // namespace

TMainWindowMessages::TMainWindowMessages(QObject* window, TLocalWindows& windows)
    : m_window(window ? window : this), m_windows(windows) {
    msMensagens.SetBoxName(QStringLiteral("CPQV"));
    msMensagens.SetInterval(1000);
    msMensagens.OnNewLine = [this](TMainMessenger*, const QString& origin, const QString& time,
                                   const QString& line) { NewLine(origin, time, line); };
    msMensagens.OnNewMemo = [this](TMainMessenger*, const QString& origin, const QString& time,
                                   const QStringList& lines) {
        UserInterface::Log(
            QStringLiteral("Memorando de %1 (%2): %3")
                .arg(logText(origin), logText(time), logText(lines.join(QStringLiteral(" / ")))));
        // Tested when the memo arrives, so OnMemo may be set at any time after construction.
        if (OnMemo) OnMemo(origin, time, lines);
    };
    msMensagens.OnError = [](TMainMessenger*, const QString& message) {
        UserInterface::Log(QStringLiteral("Mensagens entre estações: ") + message);
    };
}

TMainWindowMessages::~TMainWindowMessages() {
    // The registered handler captures this, so it has to go before the object does.
    m_windows.Unregister(m_window);
    // If another window has become the main one since, it stays in place.
    if (m_windows.MainWindow() == m_window) m_windows.SetMainWindow(nullptr);
    // The messenger's site points to m_directory, which is declared after msMensagens and so
    // destroyed before it; the messenger is therefore stopped while the directory still exists.
    if (msMensagens.Active()) msMensagens.DeActivate();
    if (msMensagens.Drops().Total() > 0)
        UserInterface::Log(QStringLiteral("Mensagens entre estações descartadas nesta sessão: ") +
                           msMensagens.Drops().Summary() + QLatin1Char('.'));
    if (m_ownsChannel) m_windows.CloseChannel();
}

void TMainWindowMessages::Activate(const QString& iniPath, const QString& className) {
    // Registered before the channel opens and the messenger starts, so that a record arriving
    // early finds its receiver.
    m_windows.Register(m_window, className, [this](TMyMessage& m) { MessageReceived(m); });
    m_windows.SetMainWindow(m_window);
    RegisterProgramMessenger(&msMensagens);

    TMainMessenger::TSite site;
    site.key = SiteKey::Read(SiteKey::PathFor(iniPath), &site.keyProblem);
    site.computerID = SessionInfo().ComputerID;
    m_directory = std::make_unique<TStationDirectory>();
    site.directory = m_directory.get();
    // A channel that is already open is used as it is, and m_ownsChannel is not set for it, so the
    // destructor leaves it open for whoever opened it.
    if (!site.key.isEmpty() && !m_windows.ChannelOpen()) {
        QString problem;
        m_ownsChannel = m_windows.OpenChannel(site.key, msMensagens.Computer(), &problem);
        if (!m_ownsChannel)
            UserInterface::Log(
                QStringLiteral("Os outros programas deste computador não receberão as difusões "
                               "deste: ") +
                problem);
    }
    msMensagens.SetSite(std::move(site));
    msMensagens.Activate();
}

void TMainWindowMessages::Tick() {
    if (msMensagens.Tag >= 3) return;
    // From 0 the check runs on the third tick. Tag is already 3 while the question is shown, so a
    // tick arriving meanwhile does not ask again.
    if (++msMensagens.Tag == 3) CheckUnreadMessages();
}

int TMainWindowMessages::UnreadMessages(const QString& userID) {
    // Bit 8 is the recipient's deletion mark, so a message deleted unread is not counted.
    return LookupValue(QStringLiteral("Mensagens"), QStringLiteral("COUNT(*)"),
                       QStringLiteral("(Destinatário = ") + QuoteText(userID) +
                           QStringLiteral(") AND (Lida = ") + BoolLiteral(false) +
                           QStringLiteral(") AND NOT ") +
                           BitTest(QStringLiteral("Status"), true, 8))
        .toInt();
}

void TMainWindowMessages::CheckUnreadMessages() {
    const QString user = SessionInfo().CurrentUser.ID;
    if (user.isEmpty()) return;
    const int count = UnreadMessages(user);
    if (count <= 0) return;
    UserInterface::Box box;
    box.title = UserInterface::ApplicationTitle();
    box.text = PluralText(QStringLiteral("Existe*m %c mensage+m*ns não lida*s em sua caixa de "
                                         "mensagens.\r\n\r\nVocê quer vê-la*s agora?"),
                          count);
    box.icon = UserInterface::Icon::Question;
    box.buttons = UserInterface::Buttons::YesNo;
    box.defaultAnswer = UserInterface::Answer::No;
    if (UserInterface::ShowBox(box) == UserInterface::Answer::Yes && OpenMailbox) OpenMailbox();
}

void TMainWindowMessages::MessageReceived(TMyMessage& message) {
    const TSessionInfo& info = SessionInfo();
    // Send puts the sender's connection number in iParam, so an announcement made on this same
    // connection is ignored. The text is the recipient's id; a match restarts the count in Tick.
    if (message.iMessage == NewMailMessage && qint64(message.iParam) != info.ConnectionID &&
        message.text().compare(info.CurrentUser.ID, Qt::CaseInsensitive) == 0)
        msMensagens.Tag = 0;
    // The record is passed by reference, so the callback can clear iContinue and end the delivery.
    if (FOnMessage) FOnMessage(message);
}

void TMainWindowMessages::NewLine(const QString& origin, const QString& time, const QString& line) {
    const auto broadcast = ParseBroadcastLine(line);
    if (!broadcast) {
        UserInterface::Log(QStringLiteral("Mensagem de %1 (%2): %3")
                               .arg(logText(origin), logText(time), logText(line)));
        return;
    }
    // What this computer broadcast itself comes back here: its windows have it already.
    if (broadcast->computer.compare(msMensagens.Computer(), Qt::CaseInsensitive) == 0 ||
        broadcast->message <= 0)
        return;
    // includeSelf is true because a null window stands for the main window, which would otherwise
    // be skipped and miss the new-mail record. pData is 0, since a value of the sender's process
    // means nothing here.
    m_windows.BroadcastToWindows(nullptr, broadcast->message, broadcast->iParam, true,
                                 broadcast->className, 0, broadcast->sParam);
}
