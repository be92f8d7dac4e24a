// The logon dialog and the confirmation of a user, driven with the keyboard: a good logon and
// what it keeps for the next one, three wrong passwords, Cancel, the first administrator, and
// a finger on the reader (a stand-in for the reader maker's library, loaded by name).
#include "Lib/Biometria/BioGriaule.h"
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/dlConfirmaUsuario.h"
#include "Lib/Forms/dlLogin.h"
#include "Lib/Seguranca.h"
#include "Lib/Senhas.h"
#include "tests/Forms/FormsFixture.h"
#include "tools/DigitalSintetica.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The dialog's setting, the enrolment and the test's own hooks use this one path, so they reach
// the same loaded library and share its state.
const QString kFakeLibrary = QStringLiteral(QUIREL_BINARY_DIR "/libquirel_leitor_falso.so");

// A station without a fingerprint reader.
class TNoReader : public TLeitorDeDigitais {
public:
    // An answer other than 0 means the reader did not start. The dialog takes this one quietly:
    // the good logon test expects the finger image hidden and no box shown.
    int Start(TBioGriaule&) override { return -201; }
    void Stop() override {}
    void Enroll() override {}
    void Identify(const std::vector<QByteArray>&) override {}
    void Cancel() override {}
};

// Each test prepares users, then runs a dialog through drive: the first function opens it and
// blocks, the second acts on it with the keyboard while it is open, and the dialog's result comes
// back at the end. Messages do not stop the run, because the base fixture answers them and
// collects their texts in boxes. What a logon leaves behind is then read from SessionInfo and the
// database.
class LoginTest : public FormsFixture {
protected:
    void SetUp() override {
        // Must come first: the base clears SessionInfo, which would wipe the names set below.
        FormsFixture::SetUp();
        SetPasswordPolicy(TPasswordPolicy{false, QString(), 1000});
        TSessionInfo& info = SessionInfo();
        // The logon offers the computers whose ComputadorNomeSO equals this name. That makes two
        // profiles, CAIXA 1 and CAIXA 2; BALCAO belongs to another machine and must not appear.
        info.OSComputerName = QStringLiteral("ESTACAO7");
        info.ProductName = QStringLiteral("Quirel");
        info.DatabaseTitle = QStringLiteral("loja.db");
        caixa1 = addComputer(QStringLiteral("CAIXA 1"), QStringLiteral("ESTACAO7"));
        caixa2 = addComputer(QStringLiteral("CAIXA 2"), QStringLiteral("ESTACAO7"));
        addComputer(QStringLiteral("BALCAO"), QStringLiteral("OUTRA"));
        // No reader on this station, unless a computer setting names the maker's library.
        SetFingerprintReaderFactory(
            [](const QString& library) -> std::unique_ptr<TLeitorDeDigitais> {
                // The library name is empty unless a test writes the BIOMETRIA setting, as the
                // test with the finger does.
                if (library.isEmpty()) return std::make_unique<TNoReader>();
                return StandardFingerprintReader(library);
            });
    }
    // The factory, the password policy and the settings cache belong to the process and would
    // outlive the test. A factory left behind could refer to local variables of a test that has
    // ended, and cached settings would describe a database that is gone. The base cleans up in its
    // destructor, which runs after this.
    void TearDown() override {
        SetFingerprintReaderFactory({});
        SetPasswordPolicy(TPasswordPolicy());
        ForgetConfigCache();
    }
    static int addComputer(const QString& name, const QString& osName) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, "
                                         "ComputadorNomeSO) VALUES (:N, :S)"),
                          QVariantList{name, osName});
        // The highest number is the new row's as long as numbers grow and nothing else inserts in
        // between, which holds in these tests.
        return LookupWithParams(QStringLiteral("SELECT MAX(ComputadorID) FROM vwComputadores"),
                                QVariant())
            .toInt();
    }
    // Adds an active user whose nickname is the name in lower case: JOAO gets joao. The password
    // goes through StoredPassword, the form the logon compares with. The user has no roles until a
    // test adds them.
    static qint64 addUser(const QString& name, const QString& password) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome, UsuarioApelido, "
                                         "Ativo, Senha) VALUES (:N, :N2, 1, :S)"),
                          QVariantList{name, name.toLower(), StoredPassword(password)});
        return LookupWithParams(QStringLiteral("SELECT MAX(UsuarioID) FROM vwUsuarios"), QVariant())
            .toLongLong();
    }
    static T_dlLogin* dialog() {
        // Null once the logon dialog has closed or when another kind of window is in front. Tests
        // rely on that to notice that a logon has ended.
        return qobject_cast<T_dlLogin*>(QApplication::activeModalWidget());
    }
    // The user and the password typed, and F12.
    static void logon(const QString& user, const QString& password) {
        // An ASSERT leaves just this helper, not the calling test, so callers check the outcome
        // themselves.
        T_dlLogin* d = dialog();
        ASSERT_NE(d, nullptr);
        // The dialog may open with a proposed user and the focus in the password, so the user
        // field is focused and emptied first.
        focus(d->edUsuario);
        d->edUsuario->clear();
        type(user);
        key(Qt::Key_Tab);
        // Tab also makes the dialog look at the name. If the focus did not move on, the password
        // would be typed into the wrong field.
        ASSERT_EQ(focused(), d->edSenha);
        type(password);
        key(Qt::Key_F12);
    }
    // The faces shown for the password need a font that has them. Without this one the comparison
    // of the characters is skipped.
    static bool facesInstalled() { return QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")); }

    int caixa1 = 0;
    int caixa2 = 0;
};

TEST_F(LoginTest, AGoodLogonKeepsTheUserAndTheProfileForTheNextOne) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // An ASSERT inside the steps returns from the lambda alone. This flag lets the test itself
    // stop when the dialog did not appear.
    bool started = false;
    const bool ok = drive([] { return T_dlLogin::Execute(); },
                          [&] {
                              T_dlLogin* d = dialog();
                              ASSERT_NE(d, nullptr);
                              started = true;
                              EXPECT_EQ(d->windowTitle(), QStringLiteral("Login: Quirel"));
                              EXPECT_EQ(d->edDB->text(), QStringLiteral("loja.db"));
                              EXPECT_TRUE(d->edDB->font().bold());
                              // The profiles of this computer only, the first proposed.
                              ASSERT_EQ(d->cbPerfil->count(), 2);
                              EXPECT_EQ(d->cbPerfil->currentText(), QStringLiteral("CAIXA 1"));
                              EXPECT_TRUE(d->cbPerfil->isEnabled());
                              EXPECT_EQ(focused(), d->edUsuario);
                              EXPECT_FALSE(d->imDigital->isVisible()); // no reader on this station
                              EXPECT_FALSE(d->edConfirmacao->isVisible());
                              focus(d->cbPerfil);
                              key(Qt::Key_Down); // opens the list
                              QAbstractItemView* list = d->cbPerfil->view();
                              // The second profile is picked in the open list and confirmed with
                              // Return, sent to the list itself. Choosing the one not proposed
                              // shows that the choice counts, not the default.
                              list->setCurrentIndex(list->model()->index(1, 0));
                              QTest::keyClick(list, Qt::Key_Return);
                              settle();
                              EXPECT_EQ(d->cbPerfil->currentText(), QStringLiteral("CAIXA 2"));
                              // Typed in lower case, yet the session must end up with the name as
                              // stored, JOAO.
                              logon(QStringLiteral("joao"), QStringLiteral("Senha-1"));
                          });
    ASSERT_TRUE(started);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_EQ(SessionInfo().CurrentUser.Name, QStringLiteral("JOAO"));
    EXPECT_EQ(SessionInfo().ComputerID, caixa2);

    // The next logon proposes them, and the password waits for the typing.
    const bool cancelled =
        !drive([] { return T_dlLogin::Execute(); },
               [&] {
                   T_dlLogin* d = dialog();
                   ASSERT_NE(d, nullptr);
                   EXPECT_EQ(d->edUsuario->text(), QStringLiteral("JOAO"));
                   EXPECT_EQ(d->cbPerfil->currentText(), QStringLiteral("CAIXA 2"));
                   EXPECT_EQ(focused(), d->edSenha);
                   key(Qt::Key_Escape);
               });
    EXPECT_TRUE(cancelled);
}

TEST_F(LoginTest, AUsersNumberBecomesTheirNameAndASingleProfileCannotBeChanged) {
    const qint64 joao = addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // One computer is left for this station, and with nothing to choose the profile box is
    // disabled.
    ExecuteSQL(QStringLiteral("DELETE FROM vwComputadores WHERE ComputadorNome = 'CAIXA 2'"));
    EXPECT_TRUE(drive([] { return T_dlLogin::Execute(); },
                      [&] {
                          T_dlLogin* d = dialog();
                          ASSERT_NE(d, nullptr);
                          EXPECT_FALSE(d->cbPerfil->isEnabled());
                          // On a first logon the user field already has the focus, so the number
                          // can be typed at once. Leaving the field with Tab replaces it with the
                          // name and puts the focus in the password.
                          type(QString::number(joao));
                          key(Qt::Key_Tab);
                          EXPECT_EQ(d->edUsuario->text(), QStringLiteral("JOAO"));
                          type(QStringLiteral("Senha-1"));
                          key(Qt::Key_F12);
                      }));
    EXPECT_EQ(SessionInfo().ComputerID, caixa1);
}

TEST_F(LoginTest, ThreeWrongPasswordsShowTheFacesThenEndTheLogon) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    QList<QChar> faces;
    QList<int> attempts;
    const bool ok = drive([] { return T_dlLogin::Execute(); },
                          [&] {
                              T_dlLogin* d = dialog();
                              ASSERT_NE(d, nullptr);
                              faces << d->PasswordCharacter();
                              for (int i = 0; i < 3; ++i) {
                                  // Wrong in one letter's case alone: passwords tell capitals from
                                  // small letters.
                                  logon(QStringLiteral("JOAO"), QStringLiteral("senha-1"));
                                  // The third failure closes the dialog, so dialog() is null and
                                  // nothing is recorded. Two rounds leave attempts 1 and 2, and
                                  // with the character read before the loop there are three faces.
                                  if (dialog()) {
                                      attempts << d->Attempts();
                                      faces << d->PasswordCharacter();
                                      EXPECT_TRUE(d->edSenha->text().isEmpty());
                                      EXPECT_EQ(focused(), d->edSenha);
                                      EXPECT_TRUE(d->isVisible());
                                  }
                              }
                          });
    EXPECT_FALSE(ok);
    EXPECT_EQ(attempts, (QList<int>{1, 2}));
    if (facesInstalled()) {
        // One character for each count of failures, 0, 1 and 2.
        EXPECT_EQ(faces, (QList<QChar>{u'\u263A', u'\u2687', u'\u2639'}));
    }
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0], QStringLiteral("Desculpe, senha inválida."));
    EXPECT_EQ(boxes[1], QStringLiteral("Desculpe, senha inválida."));
    // The last box joins two messages: the wrong password and the end of the logon.
    EXPECT_EQ(boxes[2], QStringLiteral("Desculpe, senha inválida.\r\n\r\nDesculpe, 'JOAO' não é "
                                       "um usuário habilitado."));
    EXPECT_TRUE(SessionInfo().CurrentUser.Name.isEmpty());
}

TEST_F(LoginTest, CancelLogsNobodyOnAndKeepsNothing) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    EXPECT_FALSE(drive([] { return T_dlLogin::Execute(); },
                       [&] {
                           type(QStringLiteral("JOAO"));
                           dialog()->buCancelar->click();
                       }));
    EXPECT_TRUE(SessionInfo().CurrentUser.Name.isEmpty());
    EXPECT_EQ(SessionInfo().ComputerID, 0);
    // A second run shows what Cancel left: the name typed before it is not proposed, and a normal
    // logon still works.
    EXPECT_TRUE(drive([] { return T_dlLogin::Execute(); },
                      [&] {
                          EXPECT_TRUE(dialog()->edUsuario->text().isEmpty());
                          logon(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
                      }));
}

// Only a database without any user lets ADMIN in to become its first administrator, and the
// password is typed twice; where users exist, ADMIN is an unknown user like any other.
TEST_F(LoginTest, TheFirstAdministratorComesOnlyFromADatabaseWithoutUsers) {
    // The demo database starts without users, so the dialog proposes ADMIN, shows the confirmation
    // field and puts the focus straight in the password.
    EXPECT_TRUE(drive([] { return T_dlLogin::Execute(); },
                      [&] {
                          T_dlLogin* d = dialog();
                          ASSERT_NE(d, nullptr);
                          EXPECT_EQ(d->edUsuario->text(), QStringLiteral("ADMIN"));
                          EXPECT_TRUE(d->edConfirmacao->isVisible());
                          EXPECT_TRUE(d->lbPrimeiroAdministrador->isVisible());
                          EXPECT_EQ(focused(), d->edSenha);
                          type(QStringLiteral("Gerente#1"));
                          key(Qt::Key_Tab);
                          type(QStringLiteral("Gerente#2"));
                          key(Qt::Key_F12);
                          EXPECT_EQ(d->Attempts(),
                                    0); // a confirmation that differs is no failed logon
                          // After the mismatch just the confirmation is emptied and focused. The
                          // first password stays, so typing Gerente#1 once more is enough. Until
                          // both agree no user is written.
                          EXPECT_EQ(focused(), d->edConfirmacao);
                          EXPECT_TRUE(d->edConfirmacao->text().isEmpty());
                          EXPECT_FALSE(UsersExist());
                          type(QStringLiteral("Gerente#1"));
                          key(Qt::Key_F12);
                      }));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Desculpe, as senhas digitadas não conferem.")});
    EXPECT_EQ(SessionInfo().CurrentUser.Name, QStringLiteral("ADMIN"));
    EXPECT_TRUE(SessionInfo().CurrentUser.SA);
    // The column holds a stored form of the password, so it is checked with PasswordMatches and
    // not by comparing texts.
    EXPECT_TRUE(PasswordMatches(QStringLiteral("Gerente#1"),
                                LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("Senha"),
                                            QStringLiteral("UsuarioNome = 'ADMIN'"))
                                    .toString()));

    // Now the database has a user: ADMIN is not created again, nor anyone else.
    ExecuteSQL(QStringLiteral("DELETE FROM vwUsuarios"));
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // The first run left ADMIN in the session and a message in boxes. Both are cleared, so the
    // checks below see the second run alone.
    SessionInfo().CurrentUser = TUser();
    boxes.clear();
    EXPECT_FALSE(drive([] { return T_dlLogin::Execute(); },
                       [&] {
                           T_dlLogin* d = dialog();
                           ASSERT_NE(d, nullptr);
                           EXPECT_FALSE(d->edConfirmacao->isVisible());
                           logon(QStringLiteral("ADMIN"), QStringLiteral("qualquer"));
                           // An unknown name counts as a failed attempt just as a wrong password
                           // does.
                           EXPECT_EQ(d->Attempts(), 1);
                           d->buCancelar->click();
                       }));
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Desculpe, \"ADMIN\" não é um usuário do sistema.")});
    EXPECT_EQ(LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("COUNT(*)")).toInt(), 1);
}

// A finger on the reader: the stand-in library takes it on a thread of its own, the dialog
// shows it and logs its person's user on; a stranger's finger is not found.
TEST_F(LoginTest, AFingerOnTheReaderLogsItsUserOn) {
    const qint64 joao = addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // Computer 0 is the ComputerID the session has before anyone logs on. The cache is dropped
    // afterwards so that the dialog reads this setting anew.
    WriteComputerConfig(0, QStringLiteral("BIOMETRIA"), QStringLiteral("Biblioteca"), kFakeLibrary);
    ForgetConfigCache();
    // Loads the same file the dialog will use, to reach two extra functions in it: one puts a
    // finger on the reader, the other tells whether it is capturing.
    QLibrary hooks(kFakeLibrary);
    ASSERT_TRUE(hooks.load());
    // The signature must match the exported function by hand, because resolve returns a bare
    // pointer and nothing checks the cast.
    const auto place = reinterpret_cast<void (*)(const unsigned char*, unsigned, unsigned, int)>(
        hooks.resolve("LeitorFalsoColocaDedo"));
    const auto capturing = reinterpret_cast<int (*)()>(hooks.resolve("LeitorFalsoCapturando"));
    ASSERT_TRUE(place && capturing);
    const auto put = [&](const TDigitalSintetica& f) {
        place(reinterpret_cast<const unsigned char*>(f.pixels.constData()), unsigned(f.width),
              unsigned(f.height), 500);
    };
    // The reader works on its own thread and its news arrives through the event loop, so waiting
    // means running that loop in slices of at most 20 ms. It gives up after 10 seconds and then
    // tests the condition once more, so one that came true at the last moment still counts.
    const auto waitFor = [](const std::function<bool()>& condition) {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    };
    const TDigitalSintetica finger = DigitalSintetica(7);
    {
        // Enrolled as the fingerprints window does.
        TBioGriaule enrol;
        // This component lives in a block of its own, so it is gone before the dialog starts its
        // reader on the same library.
        enrol.LibraryName = kFakeLibrary;
        ASSERT_EQ(enrol.InitializeGrFinger(), 0);
        // The finger is put down once the library reports that it is capturing, not before.
        ASSERT_TRUE(waitFor([&] { return capturing() != 0; }));
        bool extracted = false;
        // Connected before the extraction is asked for, so the signal cannot be missed.
        QObject::connect(&enrol, &TBioGriaule::OnExtractTemplate, [&] { extracted = true; });
        enrol.ExtractTemplate();
        put(finger);
        ASSERT_TRUE(waitFor([&] { return extracted; }));
        // The person's number is the user's: this link is how a recognised finger leads to JOAO.
        ExecuteWithParams(QStringLiteral("INSERT INTO vwDigitais (PessoaID, Datilograma) "
                                         "VALUES (:P, :D)"),
                          QVariantList{joao, enrol.Template().data});
    }

    const bool ok =
        drive([] { return T_dlLogin::Execute(); },
              [&] {
                  T_dlLogin* d = dialog();
                  ASSERT_NE(d, nullptr);
                  EXPECT_TRUE(d->FingerprintsEnabled());
                  EXPECT_TRUE(d->imDigital->isVisible());
                  ASSERT_TRUE(waitFor([&] { return capturing() != 0; }));
                  // Another seed gives another finger, one that is not enrolled. Its box is the
                  // sign that the identification has finished, and it does not count as a failed
                  // attempt.
                  put(DigitalSintetica(8));
                  ASSERT_TRUE(waitFor([&] { return boxes.size() == 1; }));
                  EXPECT_EQ(boxes[0], QStringLiteral("Desculpe, digital não encontrada."));
                  EXPECT_FALSE(d->imDigital->pixmap().isNull()); // the finger is shown
                  EXPECT_EQ(d->Attempts(), 0);
                  put(finger);
                  // No key is pressed: the dialog must close by itself once the enrolled finger is
                  // recognised.
                  ASSERT_TRUE(waitFor([&] { return dialog() == nullptr; }));
              });
    EXPECT_TRUE(ok);
    EXPECT_EQ(SessionInfo().CurrentUser.Name, QStringLiteral("JOAO"));
    // Nobody touched the profile, so the first one proposed is the one logged on.
    EXPECT_EQ(SessionInfo().ComputerID, caixa1);
    EXPECT_EQ(LookupValue(QStringLiteral("vwAuditorias"), QStringLiteral("Procedimento2")),
              QVariant(QStringLiteral("Logon")));
    EXPECT_EQ(capturing(), 0); // the dialog stopped the reader
}

// A reader that fails (here: one that only verifies) is set aside after one warning, and the
// password logs on as before; a poor touch only asks for the finger again.
TEST_F(LoginTest, AFailingReaderIsSetAsideAndAPoorTouchAsksAgain) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    // Gives each user a fingerprint row to compare with. Its content does not matter here, since
    // the reader below answers without looking at the templates.
    ExecuteSQL(QStringLiteral("INSERT INTO vwDigitais (PessoaID, Datilograma) SELECT UsuarioID, "
                              "'x' FROM vwUsuarios"));
    // A reader that starts normally and gives one fixed answer to the first two requests. The
    // third is counted but left unanswered, or a poor touch would make the dialog ask again
    // without end.
    struct TAnswering : TLeitorDeDigitais {
        explicit TAnswering(int answer) : answer(answer) {}
        int Start(TBioGriaule& c) override {
            component = &c;
            return 0;
        }
        void Stop() override {}
        void Enroll() override {}
        void Identify(const std::vector<QByteArray>&) override {
            if (++asked < 3)
                QTimer::singleShot(0, component, [this] { component->Identified(answer, -1); });
        }
        void Cancel() override {}
        TBioGriaule* component = nullptr;
        int answer;
        int asked = 0;
    };
    // -107 is the failure that sets the reader aside: one request, one box. -108 is the poor
    // touch: requests 1 and 2 are answered and show a box each, request 3 stays open, so asked is
    // 3 and boxes has 2.
    for (const int answer : {-107, -108}) {
        SCOPED_TRACE(answer);
        TAnswering* reader = nullptr;
        SetFingerprintReaderFactory([&](const QString&) -> std::unique_ptr<TLeitorDeDigitais> {
            auto r = std::make_unique<TAnswering>(answer);
            // A plain pointer to look at the reader, which its owner deletes. It is used just
            // inside the steps, while the dialog is open.
            reader = r.get();
            return r;
        });
        boxes.clear();
        EXPECT_TRUE(drive([] { return T_dlLogin::Execute(); },
                          [&] {
                              T_dlLogin* d = dialog();
                              ASSERT_NE(d, nullptr);
                              // Each answer leads to a new request, which sets a new timer, so one
                              // pass over the events would not carry the exchange to its end.
                              for (int i = 0; i < 10; ++i)
                                  QCoreApplication::processEvents();
                              const bool setAside = answer == -107;
                              EXPECT_EQ(d->FingerprintsEnabled(), !setAside);
                              EXPECT_EQ(d->imDigital->isVisible(), !setAside);
                              EXPECT_EQ(reader->asked,
                                        setAside ? 1 : 3); // asked again after each poor touch
                              logon(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
                          }));
        EXPECT_EQ(boxes.size(), answer == -107 ? 1 : 2);
        // value(0) gives an empty text if no box came, so the check fails cleanly instead of
        // reading past the end of the list.
        EXPECT_EQ(boxes.value(0), QStringLiteral("Desculpe, erro na identificação da digital."));
    }
}

// ---- The confirmation of a user --------------------------------------------------------------

TEST_F(LoginTest, AConfirmationStaysUntilAUserWithTheRightConfirms) {
    addUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    addUser(QStringLiteral("GERENTE"), QStringLiteral("Chefe-1"));
    // The right reaches GERENTE in three steps: role 2, the user's membership of it, and the
    // role's permission for opVendasCCa. JOAO gets no role and so lacks the right.
    ExecuteSQL(QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (2, 'GERENTES')"));
    ExecuteSQL(QStringLiteral("INSERT INTO vwUsuariosRegras (UsuarioID, RegraID) SELECT "
                              "UsuarioID, 2 FROM vwUsuarios WHERE UsuarioNome = 'GERENTE'"));
    ExecuteSQL(QStringLiteral("INSERT INTO vwRegrasDireitos (RegraID, AplicativoID, Direito, "
                              "Direito0) VALUES (2, 1, 'opVendasCCa', 1)"));
    // Logs JOAO on, so the dialog proposes him and starts in the password field.
    CheckUser(QStringLiteral("JOAO"), QStringLiteral("Senha-1"));
    QString confirmed;
    const bool ok = drive(
        [&] {
            return T_dlConfirmaUsuario::Confirm(QStringLiteral("opVendasCCa"),
                                                QStringLiteral("Desfazer o encerramento da venda "
                                                               "1041"),
                                                &confirmed);
        },
        [&] {
            auto* d = qobject_cast<T_dlConfirmaUsuario*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->edUsuario->text(), QStringLiteral("JOAO"));
            EXPECT_EQ(d->lbOperacao->text(),
                      QStringLiteral("Desfazer o encerramento da venda 1041"));
            EXPECT_EQ(focused(), d->edSenha);
            // Three tries in one dialog: a wrong password empties the field, the right password of
            // a user without the right is refused, and GERENTE is accepted. The first two add a
            // box each and leave the dialog open.
            type(QStringLiteral("errada"));
            key(Qt::Key_F12);
            EXPECT_TRUE(d->edSenha->text().isEmpty());
            type(QStringLiteral("Senha-1"));
            key(Qt::Key_F12); // JOAO has no right to it
            focus(d->edUsuario);
            d->edUsuario->clear();
            type(QStringLiteral("GERENTE"));
            key(Qt::Key_Tab);
            type(QStringLiteral("Chefe-1"));
            key(Qt::Key_F12);
        });
    EXPECT_TRUE(ok);
    EXPECT_EQ(confirmed, QStringLiteral("GERENTE"));
    // One box for each refused try, in order. The message writes the right's name in capitals.
    EXPECT_EQ(boxes,
              (QStringList{QStringLiteral("Desculpe, a sua senha não confere."),
                           QStringLiteral("Desculpe, você não tem permissão para executar a "
                                          "operação requisitada.\r\n\r\n*ID: OPVENDASCCA")}));
    EXPECT_EQ(SessionInfo().CurrentUser.Name, QStringLiteral("JOAO")); // nobody else logged on
}

} // namespace
