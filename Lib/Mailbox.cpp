/*
 * Builds and runs the SQL of the mailbox over one table, Mensagens, where a single row serves both
 * the sender and the recipient. Each side hides the row by setting its own bit in Status, so Load
 * leaves out what Delete marked for that page and the other side still sees it. Send turns a
 * choice from Recipients back into user ids, inserts one row per id inside a transaction and,
 * after the commit, broadcasts each id to the stations. Texts go into the statements through
 * QuoteText, and what differs between databases comes from the dialect helpers.
 */
#include "Lib/Mailbox.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/LocalWindows.h"
#include "Lib/Sequencias.h"
#include "platform/Errors.h"

#include <QHash>
#include <algorithm>

namespace Mailbox {

namespace {

constexpr int kPreviewLength = 512;

// Bit 8 is also tested by UnreadMessages in Lib/MainMessages.cpp and both bits are stored in
// existing rows, so neither can change here alone.
quint64 deletedBit(TPage page) {
    return page == TPage::Received ? 8 : 4;
}

// Takes only the first field of each row, as text; a query without rows gives an empty list.
QStringList column(const QString& statement) {
    QStringList values;
    TOneOffQuery d(statement);
    if (d.empty()) return values;
    for (d->first(); !d->eof(); d->next())
        values << d->field(0).asString();
    return values;
}

// The ids of the users a choice of recipient names.
QStringList recipientsOf(const QString& choice) {
    // Everyone includes the sender here; Send takes that id out afterwards.
    if (choice.isEmpty()) return column(QStringLiteral("SELECT Código FROM Usuários"));
    // The "*" is the one Recipients puts before a group's name: "*Vendas" looks up the members of
    // the group "Vendas".
    if (choice.startsWith(QLatin1Char('*')))
        return column(QStringLiteral("SELECT U.Usuário FROM Regras R JOIN Usuários_Regras U ON "
                                     "R.Código = U.Regra WHERE R.Descrição = ") +
                      QuoteText(choice.mid(1)));
    // Users who share the name are all returned, and an unknown name gives an empty list.
    return column(QStringLiteral("SELECT Código FROM Usuários WHERE Nome = ") + QuoteText(choice));
}

} // namespace

QString OtherUserTitle(TPage page) {
    return page == TPage::Received ? QStringLiteral("Remetente") : QStringLiteral("Destinatário");
}

std::vector<TMessage> Load(TPage page, const QString& userID) {
    // The names are read once up front, so the loop over the messages needs no query per row.
    QHash<QString, QString> names;
    {
        TOneOffQuery users(QStringLiteral("SELECT Código, Nome\nFROM Usuários\nORDER BY Código"));
        if (!users.empty())
            for (users->first(); !users->eof(); users->next())
                names.insert(users->field(0).asString(), users->field(1).asString());
    }
    const QString own =
        page == TPage::Received ? QStringLiteral("Destinatário") : QStringLiteral("Remetente");
    QString s;
    AddLine(s, QStringLiteral("SELECT *"));
    AddLine(s, QStringLiteral("FROM Mensagens"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  (") + own + QStringLiteral(" = ") + QuoteText(userID) +
                   QStringLiteral(") AND"));
    AddLine(s,
            QStringLiteral("  NOT ") + BitTest(QStringLiteral("Status"), false, deletedBit(page)));
    std::vector<TMessage> messages;
    TOneOffQuery d(s);
    if (d.empty()) return messages;
    const QString other = OtherUserTitle(page);
    for (d->first(); !d->eof(); d->next()) {
        TMessage m;
        m.id = d->fieldByName(QStringLiteral("Código")).asInt64();
        m.read = d->fieldByName(QStringLiteral("Lida")).asBoolean();
        const QString otherID = d->fieldByName(other).asString();
        // An id that is not in Usuários has no name to show, so the id itself is shown.
        m.otherUser = names.value(otherID, otherID);
        m.subject = d->fieldByName(QStringLiteral("Assunto")).asString();
        m.date = d->fieldByName(QStringLiteral("DataDaInclusão")).asDateTime();
        m.text = d->fieldByName(QStringLiteral("Mensagem")).asString();
        m.preview = m.text.left(kPreviewLength);
        messages.push_back(std::move(m));
    }
    // The statement has no ORDER BY, so the order is made here; messages of equal date keep the
    // order in which the database returned them.
    std::stable_sort(messages.begin(), messages.end(), [](const TMessage& a, const TMessage& b) {
        return a.date.value > b.date.value;
    });
    return messages;
}

void Delete(TPage page, const QList<qint64>& ids) {
    // Without ids the condition would read "IN ()", which is not valid standard SQL.
    if (ids.isEmpty()) return;
    QStringList list;
    for (qint64 id : ids)
        list << QString::number(id);
    QString s;
    AddLine(s, QStringLiteral("UPDATE Mensagens SET"));
    // The OR keeps the other side's bit: a row the sender deleted (4) becomes 12 when the
    // recipient deletes it too, and deleting it again leaves 12.
    AddLine(s, QStringLiteral("  Status = Status ") + BitOrOp() + QLatin1Char(' ') +
                   QString::number(deletedBit(page)));
    AddLine(s, QStringLiteral("WHERE Código IN (") + list.join(QStringLiteral(", ")) +
                   QLatin1Char(')'));
    ExecuteSQL(s);
}

void SetRead(qint64 id, bool read) {
    QString s;
    AddLine(s, QStringLiteral("UPDATE Mensagens SET"));
    AddLine(s, QStringLiteral("  Lida = ") + BoolLiteral(read));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  Código = ") + QString::number(id));
    ExecuteSQL(s);
}

QStringList Recipients(const QString& userID) {
    // SQLite joins texts with "||"; its "+" would add them as numbers.
    const QString concat = Dialect() == dlSqlite ? QStringLiteral(" || ") : QStringLiteral(" + ");
    QString s;
    AddLine(s, QStringLiteral("SELECT -1 AS Código, U.Nome"));
    AddLine(s, QStringLiteral("FROM Usuários U"));
    AddLine(s, QStringLiteral("WHERE U.Código <> ") + QuoteText(userID));
    // The columns of a union take their names from the first SELECT, so ORDER BY Nome sorts the
    // groups as well. UNION also drops equal rows: a name two users share is offered once.
    AddLine(s, QStringLiteral("UNION"));
    AddLine(s, QStringLiteral("SELECT +1, ") + QuoteText(QStringLiteral("*")) + concat +
                   QStringLiteral("R.Descrição"));
    AddLine(s, QStringLiteral("FROM Regras R"));
    AddLine(s, QStringLiteral("ORDER BY Nome"));
    QStringList names;
    TOneOffQuery d(s);
    if (d.empty()) return names;
    for (d->first(); !d->eof(); d->next())
        names << d->field(1).asString();
    return names;
}

// Each broadcast carries the sender's connection number in iParam and the recipient's id in
// sParam, the two values TMainWindowMessages::MessageReceived compares.
QStringList Send(const QString& recipient, const QString& subject, const QString& text,
                 QObject* window) {
    if (subject.trimmed().isEmpty())
        RaiseError(QStringLiteral("Por favor, informe o assunto desta mensagem."));
    const TSessionInfo& info = SessionInfo();
    QStringList recipients = recipientsOf(recipient);
    // When the choice names nobody but the sender the list is now empty: nothing is stored or
    // announced, and the result is an empty list.
    recipients.removeIf([&](const QString& id) { return id == info.CurrentUser.ID; });
    // The join over a group can return the same user more than once, which would store the message
    // twice.
    recipients.removeDuplicates();
    const bool identity = IsAutoIncrement(QStringLiteral("Mensagens"));
    TConnection& c = Session();
    c.beginTrans();
    try {
        for (const QString& to : recipients) {
            QString fields, values;
            // An auto-increment table numbers the row itself. Otherwise the number comes from the
            // sequence, and fields and values must both gain it in the same position.
            if (!identity) {
                fields += QStringLiteral("Código, ");
                values += QString::number(NextSequence(QStringLiteral("Mensagens"),
                                                       QStringLiteral("Código"), FirstNumber(),
                                                       LastNumber())) +
                          QStringLiteral(", ");
            }
            fields += QStringLiteral("DataDaInclusão, Status, Remetente, Destinatário, Assunto, "
                                     "Mensagem, Lida");
            // Status 0 means that neither side has deleted the message. The values follow the
            // order of the field list above.
            values += NowExpr() + QStringLiteral(", 0, ") + QuoteText(info.CurrentUser.ID) +
                      QStringLiteral(", ") + QuoteText(to) + QStringLiteral(", ") +
                      QuoteText(subject) + QStringLiteral(", ") + QuoteText(text) +
                      QStringLiteral(", ") + BoolLiteral(false);
            ExecuteSQL(QStringLiteral("INSERT INTO Mensagens (") + fields +
                       QStringLiteral(") VALUES (") + values + QLatin1Char(')'));
        }
        c.commitTrans();
    } catch (...) {
        // The transaction may already have ended when the error arrives, hence the test.
        // Rethrowing skips the broadcasts, so nothing is announced that was not stored.
        if (c.inTransaction()) c.rollbackTrans();
        throw;
    }
    // Announced once stored, so the recipient finds what the announcement speaks of.
    for (const QString& to : recipients)
        StationBroadcast(window, NewMailMessage, quint32(info.ConnectionID), QString(), 0, to);
    return recipients;
}

} // namespace Mailbox
