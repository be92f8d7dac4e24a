// The maintenance dialogs driven with the keyboard on the demo database: the password
// change (confirmed first, stored hashed on one row, three failures close it), the SQL
// console (rows or a count as the engine answers, one audit row per batch, the history of 13
// in a file only its owner reads, a transaction left open there holding nothing of the
// session's) and the backup schedule (what the backup check reads, and a verified backup now).
#include "Lib/Backup.h"
#include "Lib/Configuracao.h"
#include "Lib/ConsoleSQL.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/FormRules.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmDLBackup.h"
#include "Lib/Forms/fmDLMensagemNET.h"
#include "Lib/Forms/fmDLNovaSenha.h"
#include "Lib/Forms/fmDLSQL.h"
#include "Lib/Messenger.h"
#include "Lib/Seguranca.h"
#include "Lib/Senhas.h"
#include "platform/PrivateFile.h"
#include "tests/Forms/FormsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Two users with hashed passwords, ADMIN logged on; tests that need an ordinary user log RITA on
// themselves. The password policy is shared by the whole process, so it is replaced for each test
// and put back to the default afterwards.
class MaintenanceDialogsTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        // Set first, so that the users below are created and logged on under this policy.
        SetPasswordPolicy(TPasswordPolicy{false, QString(), 1000});
        admin = addUser(QStringLiteral("ADMIN"), QStringLiteral("Cozinha#1"));
        rita = addUser(QStringLiteral("RITA"), QStringLiteral("Salao#22"));
        // Besides checking the password, this makes ADMIN the session's current user, whom the
        // dialogs and the audit rows then refer to.
        CheckUser(QStringLiteral("ADMIN"), QStringLiteral("Cozinha#1"));
    }
    void TearDown() override { SetPasswordPolicy(TPasswordPolicy()); }
    static qint64 addUser(const QString& name, const QString& password) {
        // The column receives what StoredPassword makes of the text, never the text itself, as a
        // real user's row would have it.
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome, Ativo, Senha) "
                                         "VALUES (:N, 1, :S)"),
                          QVariantList{name, StoredPassword(password)});
        return LookupValue(QStringLiteral("SELECT MAX(UsuarioID) FROM vwUsuarios")).toLongLong();
    }
    // The value is a hash, so tests compare it with PasswordMatches and not with the password
    // typed.
    static QString storedPassword(const QString& user) {
        return LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("Senha"),
                           QStringLiteral("UsuarioNome = ") + QuoteText(user))
            .toString();
    }
    static int audits(const QString& place) {
        // Counts the audit rows of one place in the program, such as "SQL" or "Segurança"; none
        // gives 0.
        return LookupValue(QStringLiteral("vwAuditorias"), QStringLiteral("COUNT(*)"),
                           QStringLiteral("Local2 = ") + QuoteText(place))
            .toInt();
    }
    // Types into a field focused by its name, then presses F12.
    static void fill(QWidget* w, const QString& text) {
        // Focusing a field also makes the one before it lose the focus, which sets off its checks.
        // Callers send the confirming key themselves once every field is filled.
        focus(w);
        // Text already in the field would be kept and added to, for example when a refused
        // password is typed again. Only these two kinds of field are cleared.
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->clear();
        QTest::keyClicks(w, text);
    }
    void typeSql(T_fmDLSQL& console, const QString& text) {
        console.meSQL->setFocus();
        console.meSQL->clear();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // Each line break is sent as a Return key, as a user would enter it: "a\ngo" becomes
            // a, Return, go. This matters for GO, which has to stand on a line of its own.
            if (i > 0) QTest::keyClick(console.meSQL, Qt::Key_Return);
            QTest::keyClicks(console.meSQL, lines[i]);
        }
    }
    static QStringList row(const QStandardItemModel* model, int r) {
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts << model->item(r, c)->text();
        return texts;
    }

    qint64 admin = 0, rita = 0;
};

// ---- Password change ----------------------------------------------------------------------

TEST_F(MaintenanceDialogsTest, APasswordChangedHereIsTheOneOfTheNextLogon) {
    T_fmDLNovaSenha dialog;
    drive([&] { return dialog.exec() == QDialog::Accepted; },
          [&] {
              // The user by number becomes the name as the field is left.
              fill(dialog.edUsuario, QString::number(rita));
              fill(dialog.edSenhaAtual, QStringLiteral("Salao#22"));
              // This holds only after the focus has moved on, so it is checked once the next field
              // has been filled.
              EXPECT_EQ(dialog.edUsuario->text(), QStringLiteral("RITA"));
              EXPECT_EQ(dialog.edNovaSenha->echoMode(), QLineEdit::Password);
              fill(dialog.edNovaSenha, QStringLiteral("Mesa-Nova7"));
              fill(dialog.edConfirmacao, QStringLiteral("Mesa-Nova7"));
              key(Qt::Key_F12);
          });
    EXPECT_TRUE(dialog.fm()->OkPressed);
    // Read from the table rather than the dialog, to show that what was saved is a hash and not
    // the new password.
    const QString stored = storedPassword(QStringLiteral("RITA"));
    EXPECT_TRUE(IsPasswordHash(stored));
    // The next logon takes the new password (as typed, lower case kept) and not the old.
    CheckUser(QStringLiteral("RITA"), QStringLiteral("Mesa-Nova7"));
    EXPECT_EQ(SessionInfo().CurrentUser.Name, QStringLiteral("RITA"));
    // The old password has to be refused with an error, or the change would have added a password
    // instead of replacing one.
    EXPECT_THROW(CheckUser(QStringLiteral("RITA"), QStringLiteral("Salao#22")), EError);
    // ADMIN's row did not change.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Cozinha#1"), storedPassword("ADMIN")));
}

TEST_F(MaintenanceDialogsTest, EachRefusalSaysWhyAndTheThirdClosesTheDialog) {
    struct Case {
        const char* current;
        const char* fresh;
        const char* confirmation;
        const char* message;
    };
    // Each case fails a different check while its other fields are good: no new password, a wrong
    // current one, then a confirmation that differs only in case.
    const Case cases[] = {
        {"Cozinha#1", "", "", "Por favor, especifique uma nova senha."},
        {"errada", "Nova-Senha1", "Nova-Senha1", "Desculpe, a sua senha não confere."},
        // A password is told by its case: a confirmation in other letters is another one.
        {"Cozinha#1", "Nova-Senha1", "NOVA-SENHA1",
         "A nova senha não confere com a senha digitada."},
    };
    T_fmDLNovaSenha dialog;
    drive([&] { return dialog.exec() == QDialog::Accepted; },
          [&] {
              for (const Case& c : cases) {
                  // The user field is left alone: the dialog starts with the user logged on, here
                  // ADMIN.
                  fill(dialog.edSenhaAtual, QString::fromUtf8(c.current));
                  fill(dialog.edNovaSenha, QString::fromUtf8(c.fresh));
                  fill(dialog.edConfirmacao, QString::fromUtf8(c.confirmation));
                  key(Qt::Key_F12);
                  // Reading the last element of an empty list is not allowed, so a missing message
                  // has to stop the lambda here.
                  ASSERT_FALSE(boxes.isEmpty());
                  EXPECT_EQ(boxes.last(), QString::fromUtf8(c.message));
              }
          });
    // One error per case gives three, and the third closes the dialog without a Cancel. It does
    // not count as confirmed.
    EXPECT_EQ(dialog.FErros, 3);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.fm()->OkPressed);
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Cozinha#1"), storedPassword("ADMIN")));
}

TEST_F(MaintenanceDialogsTest, AChangeForAUserDeletedMeanwhileIsReportedAsFailed) {
    // RITA is logged on; an administrator deletes her row while she types.
    CheckUser(QStringLiteral("RITA"), QStringLiteral("Salao#22"));
    T_fmDLNovaSenha dialog;
    drive([&] { return dialog.exec() == QDialog::Accepted; },
          [&] {
              EXPECT_EQ(dialog.edUsuario->text(), QStringLiteral("RITA"));
              fill(dialog.edSenhaAtual, QStringLiteral("Salao#22"));
              fill(dialog.edNovaSenha, QStringLiteral("Mesa-Nova7"));
              fill(dialog.edConfirmacao, QStringLiteral("Mesa-Nova7"));
              // Deleted only after every field is filled, so the dialog learns of it when F12
              // tries to change the row.
              ExecuteSQL(QStringLiteral("DELETE FROM vwUsuarios WHERE UsuarioNome = 'RITA'"));
              key(Qt::Key_F12);
              ASSERT_FALSE(boxes.isEmpty());
              EXPECT_EQ(boxes.last(), QStringLiteral("Desculpe, o usuário \"RITA\" não foi "
                                                     "encontrado."));
              // A first failure leaves the dialog open, so the test has to close it with Cancel.
              EXPECT_TRUE(dialog.isVisible());
              dialog.buCancelar->click();
          });
    EXPECT_FALSE(dialog.fm()->OkPressed);
    EXPECT_EQ(dialog.FErros, 1);
    // A failed change must not leave its transaction open, as the session's later work would
    // become part of it.
    EXPECT_FALSE(Session().inTransaction());
    // A change that did not happen leaves no audit row either.
    EXPECT_EQ(audits(QStringLiteral("Segurança")), 0);
}

// ---- SQL console ----------------------------------------------------------------------------

TEST_F(MaintenanceDialogsTest, TheConsoleShowsRowsOrTheCountAsTheEngineAnswers) {
    T_fmDLSQL console;
    // The console names the database it works on, here the path of the test's own file.
    EXPECT_EQ(console.lbConexao->text(), db.path());
    drive([&] { return console.exec() == QDialog::Accepted; },
          [&] {
              // Rows, though the text does not begin with "SELECT"; typed as is.
              typeSql(console, QStringLiteral("-- setores\nselect SetorID, SetorNome from "
                                              "vwSetores where SetorNome = 'COZINHA'"));
              // F12 runs the text and keeps the console open, which is why one dialog can serve
              // all the steps below.
              key(Qt::Key_F12);
              EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
              // Stops the lambda if the row is missing, because the cells are read without a check
              // next.
              ASSERT_EQ(console.adDataSet()->rowCount(), 1);
              EXPECT_EQ(row(console.adDataSet(), 0),
                        (QStringList{QStringLiteral("1"), QStringLiteral("COZINHA")}));
              EXPECT_EQ(console.adDataSet()->horizontalHeaderItem(1)->text(),
                        QStringLiteral("SetorNome"));

              // Two batches separated by "GO": two counts, one after the other.
              typeSql(console, QStringLiteral("UPDATE vwSetores SET SetorNome = SetorNome\ngo\n"
                                              "UPDATE vwSetores SET SetorNome = 'Copa' WHERE "
                                              "SetorID = 2"));
              key(Qt::Key_F12);
              // The number is read from the table so that the expected message follows the demo
              // data. The first update writes each name back to itself, yet every row counts as
              // affected.
              const int sectors =
                  LookupValue(QStringLiteral("SELECT COUNT(*) FROM vwSetores")).toInt();
              EXPECT_EQ(boxes, (QStringList{QStringLiteral("Sucesso!\nForam afetados %1 "
                                                           "registros.")
                                                .arg(sectors),
                                            QStringLiteral("Sucesso!\nFoi afetado 1 registro.")}));
              // A statement that returns no rows also clears those left by the earlier SELECT.
              EXPECT_EQ(console.adDataSet()->rowCount(), 0);
              EXPECT_TRUE(console.isVisible());

              // A failing statement: the error, and the history stays as it was.
              boxes.clear();
              // Naming a table that does not exist makes the engine itself fail, and its message
              // must reach the user with that name in it.
              typeSql(console, QStringLiteral("SELECT * FROM TabelaQueNaoExiste"));
              key(Qt::Key_F12);
              ASSERT_EQ(boxes.size(), 1);
              EXPECT_TRUE(boxes[0].contains(QStringLiteral("TabelaQueNaoExiste")))
                  << boxes[0].toStdString();
              console.buCancelar->click();
          });
    // The second batch was really carried out, and "Copa" keeps the case it was typed in.
    EXPECT_EQ(LookupValue(QStringLiteral("vwSetores"), QStringLiteral("SetorNome"),
                          QStringLiteral("SetorID = 2"))
                  .toString(),
              QStringLiteral("Copa"));
    // One audit row for each batch run, failed or not.
    EXPECT_EQ(audits(QStringLiteral("SQL")), 4);
    // The failed statement is audited too, with its text and the code of the user who ran it.
    // Together with the SELECT and the two updates that makes four rows.
    EXPECT_TRUE(RecordExists(QStringLiteral("vwAuditorias"),
                             QStringLiteral("(Local2 = 'SQL') AND (Procedimento2 = 'Executar') "
                                            "AND (Mensagem LIKE '%TabelaQueNaoExiste%') AND "
                                            "(UsuarioID = ") +
                                 QString::number(admin) + QLatin1Char(')')));
    // The history keeps whole texts, not batches: the SELECT is one entry, the two updates joined
    // by "go" another, and the failed text is left out.
    EXPECT_EQ(console.history().entries().size(), 2);
}

TEST_F(MaintenanceDialogsTest, TheNextConsoleOffersTheTextsRunBeforeTheLatestLoaded) {
    const QString first = QStringLiteral("SELECT SetorNome\nFROM vwSetores");
    // Between them the two texts hold a line break, a comma and both kinds of quote, which must
    // all come back unchanged from the stored history.
    const QString second = QStringLiteral("SELECT 'dois, \"três\"' AS Texto");
    {
        // The inner block destroys the first console before the next is built, so the texts can
        // only reach it through what was stored.
        T_fmDLSQL console;
        drive([&] { return console.exec() == QDialog::Accepted; },
              [&] {
                  for (const QString& text : {first, second}) {
                      console.meSQL->setPlainText(text);
                      // F12 goes to the focused widget, and setting the text does not move the
                      // focus there.
                      focus(console.meSQL);
                      key(Qt::Key_F12);
                  }
                  console.buCancelar->click();
              });
    }
    T_fmDLSQL next;
    drive([&] { return next.exec() == QDialog::Accepted; },
          [&] {
              ASSERT_EQ(next.cbSQL->count(), 2);
              EXPECT_TRUE(next.cbSQL->isEnabled());
              // The entries run from oldest to latest, so index 1 of the two is the latest, and
              // its text is already loaded.
              EXPECT_EQ(next.cbSQL->currentIndex(), 1);
              EXPECT_EQ(next.meSQL->toPlainText(), second);
              next.cbSQL->setCurrentIndex(0);
              // Changing the index by code does not emit this signal in Qt, which sends it only
              // for a choice by the user, so the test sends it itself.
              Q_EMIT next.cbSQL->activated(0);
              EXPECT_EQ(next.meSQL->toPlainText(), first);
              next.buCancelar->click();
          });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_F(MaintenanceDialogsTest, TheConsoleRunsNothingForAUserNoLongerAnAdministrator) {
    CheckUser(QStringLiteral("RITA"), QStringLiteral("Salao#22"));
    // The demo data may already hold rule 1, the administrators, and a second insert with the same
    // code would then clash.
    if (!RecordExists(QStringLiteral("vwRegras"), QStringLiteral("RegraID = 1")))
        ExecuteSQL(QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (1, "
                                  "'ADMINISTRADORES')"));
    // Status 0 makes RITA a current member of the rule; setting it to 1 further down takes her out
    // again.
    ExecuteSQL(QStringLiteral("INSERT INTO vwUsuariosRegras (UsuarioID, RegraID, Status) "
                              "VALUES (%1, 1, 0)")
                   .arg(rita));
    TConsoleSQL console(Session());
    int batches = 0;
    // An update that changes no value shows that the console works for her while she belongs to
    // the group. It accounts for the one batch counted at the end.
    console.Run(QStringLiteral("UPDATE vwSetores SET SetorNome = SetorNome WHERE SetorID = 1"),
                [&](const TSqlBatchOutcome&) { ++batches; });
    // Taken out of the administrators while the console is open.
    ExecuteSQL(
        QStringLiteral("UPDATE vwUsuariosRegras SET Status = 1 WHERE UsuarioID = %1").arg(rita));
    // The right is looked up at each run, not only when the console is made. The refusal comes
    // before the batch, so the callback is not called and the counter stays at 1.
    EXPECT_THROW(console.Run(QStringLiteral("DELETE FROM vwSetores"),
                             [&](const TSqlBatchOutcome&) { ++batches; }),
                 EError);
    EXPECT_EQ(batches, 1);
    // Had the DELETE run, it would have left the table empty, having no condition.
    EXPECT_GT(LookupValue(QStringLiteral("SELECT COUNT(*) FROM vwSetores")).toInt(), 0);
}

TEST_F(MaintenanceDialogsTest, ATransactionLeftOpenInTheConsoleHoldsNothingOfTheSession) {
    // Held by pointer so that the test can close the console at a chosen moment and still look at
    // the database afterwards.
    auto console = std::make_unique<TConsoleSQL>(Session());
    // The transaction is begun in one batch and used in the next, so both must run on the same
    // connection. No outcome is needed here, so the callback is empty.
    console->Run(QStringLiteral("BEGIN TRAN\nGO\nUPDATE vwSetores SET SetorNome = 'Teste' "
                                "WHERE SetorID = 1"),
                 {});
    // The console has a connection of its own, so its open transaction is not seen as the
    // session's.
    EXPECT_TRUE(console->connection().inTransaction());
    EXPECT_FALSE(Session().inTransaction());
    // The one writer of the embedded database: the console's further batches are audited
    // through its own connection, and its COMMIT is not held up by its audit.
    EXPECT_TRUE(console->HoldsWriteLock());
    // The console reads its own change, although it is not committed. This is the third batch, and
    // its audit row joins the open transaction.
    console->Run(QStringLiteral("SELECT SetorNome FROM vwSetores WHERE SetorID = 1"),
                 [](const TSqlBatchOutcome& o) {
                     ASSERT_TRUE(o.returnedRows);
                     EXPECT_EQ(o.rows->valueAt(0, 0).toString(), QStringLiteral("Teste"));
                 });
    // Closing the console undoes what it left open.
    console.reset();
    // The session finds the old name again, so the update was rolled back. Of the three batches'
    // audit rows two remain, as the third was undone with it.
    EXPECT_EQ(LookupValue(QStringLiteral("vwSetores"), QStringLiteral("SetorNome"),
                          QStringLiteral("SetorID = 1"))
                  .toString(),
              QStringLiteral("COZINHA"));
    // The audit rows written before the transaction had written stay; the one written through
    // the console's connection went with its rollback.
    EXPECT_EQ(audits(QStringLiteral("SQL")), 2);
}

// ---- Backup schedule ------------------------------------------------------------------------

TEST_F(MaintenanceDialogsTest, TheScheduleWrittenIsWhatTheBackupCheckReads) {
    // A stored schedule is what the dialog starts from: Ativo=1 ticks the box, 7D shows as 7, and
    // a text without a folder shows "(Default)".
    WriteBackupSchedule(TBackupScheduleFields::FromText(QStringLiteral("Ativo=1;Remover=7D")));
    const QString folder = QDir(db.folder()).filePath(QStringLiteral("copias"));
    // The folder has to exist before the backup is made in it.
    ASSERT_TRUE(QDir().mkpath(folder));
    T_fmDLBackup dialog;
    drive([&] { return dialog.exec() == QDialog::Accepted; },
          [&] {
              EXPECT_TRUE(dialog.ckBackupDiario->isChecked());
              EXPECT_EQ(dialog.edDias->text(), QStringLiteral("7"));
              EXPECT_EQ(dialog.edPasta->text(), QStringLiteral("(Default)"));
              // Entering the folder clears "(Default)".
              focus(dialog.edPasta);
              EXPECT_EQ(dialog.edPasta->text(), QString());
              // A quote and a semicolon would break the stored text, which puts the folder in
              // quotes and separates its parts with semicolons. They are typed on purpose, and the
              // value checked below does not contain them.
              QTest::keyClicks(dialog.edPasta, folder + QStringLiteral("\";"));
              fill(dialog.edDias, QStringLiteral("30"));
              // "Fazer agora": a verified backup in the folder typed.
              dialog.buFazerAgora->click();
              // The backup uses the folder typed although nothing has been saved yet; F12 comes
              // later. Only the start of the message is compared, since the rest of the file name
              // varies.
              ASSERT_EQ(boxes.size(), 1);
              EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Backup feito e verificado:\n") +
                                              folder + QStringLiteral("/zqv_")))
                  << boxes[0].toStdString();
              key(Qt::Key_F12);
          });
    // The button made one file, and saving the schedule with F12 did not make another.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("zqv_*.db")}, QDir::Files).size(), 1);
    // The text is written out in full: the period is added although the starting text had none,
    // and the 30 typed becomes 30D.
    EXPECT_EQ(
        ReadComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Agendamento"), QString()),
        QStringLiteral("Ativo=1;Periodo=1D;Remover=30D;Pastas=\"") + folder + QStringLiteral("\""));
    // Reading it back through the function the backup check uses shows that both sides agree on
    // the format: 30D becomes 30 and the folder loses its quotes.
    const TBackupSchedule read = ReadBackupSchedule();
    EXPECT_TRUE(read.active);
    EXPECT_EQ(read.keepDays, 30);
    EXPECT_EQ(read.folder, folder);
}

// ---- Network message ------------------------------------------------------------------------

TEST_F(MaintenanceDialogsTest, ANetworkMessageWithoutStationMessagesSaysItWasNotSent) {
    TMainMessenger off(nullptr, QStringLiteral("CAIXA01")); // no site key: never activated
    // The dialog is given a pointer to the messenger, so the messenger is declared first and
    // destroyed last.
    T_fmDLMensagemNET dialog(nullptr, &off);
    drive([&] { return dialog.exec() == QDialog::Accepted; },
          [&] {
              EXPECT_EQ(dialog.cbComputador->itemText(0), QStringLiteral("(Todos)"));
              // Even a message to all the stations is refused, since sending is off at this
              // computer.
              dialog.cbComputador->setCurrentIndex(0);
              fill(dialog.meMensagem, QStringLiteral("Teste"));
              key(Qt::Key_F12);
              ASSERT_EQ(boxes.size(), 1);
              EXPECT_EQ(boxes[0], QStringLiteral("Desculpe, as mensagens entre estações estão "
                                                 "desligadas neste computador: a mensagem não "
                                                 "foi enviada."));
              // The dialog stays open after the refusal, so the text typed is not lost, and the
              // test closes it with Cancel.
              EXPECT_TRUE(dialog.isVisible());
              dialog.buCancelar->click();
          });
}

} // namespace
