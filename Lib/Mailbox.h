#pragma once

#include "platform/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class QObject;

// The users' mailbox, table Mensagens: what the logged-on user received and sent, marking
// messages read, deleting them on one side (Status bit 8 for the recipient, 4 for the
// sender), and new messages to a user, a group ("*" + its name) or everyone, each of
// which a station broadcast announces so the recipient's main window asks about it.
namespace Mailbox {

enum class TPage { Received, Sent };

struct TMessage {
    qint64 id = 0;
    bool read = false;
    QString otherUser; // the sender of a message received, the recipient of one sent
    QString subject;
    TDateTime date;
    QString preview; // the first 512 characters of the text
    QString text;
};

// The title of the page's user column: "Remetente" or "Destinatário".
QString OtherUserTitle(TPage page);
// The page's messages of the user, the latest first.
std::vector<TMessage> Load(TPage page, const QString& userID);
// Deletes the messages on the page's side only.
void Delete(TPage page, const QList<qint64>& ids);
// Stores whether a message was read.
void SetRead(qint64 id, bool read);

// The choices of a new message's recipient: every other user by name and every group as
// "*" + its name, sorted; an empty choice is "(Todos)".
QStringList Recipients(const QString& userID);
// Stores the message for each recipient of the choice other than the sender (all in one
// transaction), then announces each one with a station broadcast from window. The user
// ids it was stored for. An empty subject raises "Por favor, informe o assunto desta
// mensagem.".
QStringList Send(const QString& recipient, const QString& subject, const QString& text,
                 QObject* window = nullptr);

} // namespace Mailbox
