// The window "Sincronizar estruturas", driven with the keyboard and the mouse: opened by the
// start-up on a database made by an older version, it brings it up to this one for an
// administrator and the program starts; its failure report; its file box.
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fmDLSyncSchema.h"
#include "Lib/Preferencias.h"
#include "Lib/SyncSchema.h"
#include "tests/support/OlderDatabase.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/Teclado.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>

// Drives the schema update window with key and mouse events on a database file that belongs to the
// test. One test lets the session's start-up open the window, the others open it themselves on a
// connection the fixture holds. The window runs modally, so the checks are made from inside its
// event loop and the steps have to end with it closed, by a successful update or by the cancel
// button. Message texts are read from boxes, and the backup folder shows whether an attempt got as
// far as touching the database.
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{\n" << list.join(QStringLiteral("\n")).toStdString() << "\n}";
}

namespace {

class SyncSchemaDialogTest : public SessionFixture {
protected:
    // Set in the constructor, so that the flag is already in place when SetUp runs.
    SyncSchemaDialogTest() { withDemo = true; }
    void SetUp() override {
        SessionFixture::SetUp();
        TPreferencesPlace place;
        place.folder = preferences.path() + QLatin1Char('/');
        place.programFolder = preferences.path();
        place.baseName = QStringLiteral("CAIXA01.Loja");
        SetPreferencesPlace(place);
    }
    void TearDown() override {
        // The offer, the preferences and the session connection are reached through free functions
        // and would outlast the test, so each is put back by hand. The connection is unset before
        // it is destroyed, because SetSessionConnection was given a bare pointer and session is
        // the owner.
        SetSyncSchemaOffer({});
        ClosePreferences();
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        session.reset();
        SessionFixture::TearDown();
    }
    // The window run modally; the steps run once it is up and must close it.
    static void run(T_fmDLSyncSchema& dialog, const std::function<void(T_fmDLSyncSchema&)>& steps) {
        // exec blocks until the window closes, so the steps are handed over beforehand and called
        // from its event loop. Steps that leave the window open would keep exec from returning.
        Teclado::whenUp<T_fmDLSyncSchema>([&] { dialog.exec(); }, steps);
    }
    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    QStringList backups() const {
        return QDir(dir.filePath(QStringLiteral("backup"))).entryList(QDir::Files);
    }
    // The window opened from the menu, on the session's connection.
    TConnection& connect() {
        // The fixture keeps ownership: the dialog is a local of the test body and is gone before
        // TearDown resets session.
        session = openDatabase();
        SetSessionConnection(session.get());
        return *session;
    }

    QTemporaryDir preferences;
    std::unique_ptr<TConnection> session;
};

} // namespace

TEST_F(SyncSchemaDialogTest, TheStartOpensItAndAnAdministratorBringsTheDatabaseUpToDate) {
    MakeOlderDatabase(databasePath());
    // The columns are listed before the update and used again for the second reading, so that
    // columns added by the update do not make the rows differ.
    const auto columns = TableColumns(databasePath());
    const auto before = TableRows(databasePath(), columns);
    InstallSyncSchemaOffer();
    int opened = 0;
    std::unique_ptr<T_dmVendas> module;
    // startSession does not return while the window is open; module is assigned after the steps
    // below have ended.
    const auto start = [&] { module = startSession(); };
    Teclado::whenUp<T_fmDLSyncSchema>(start, [&](T_fmDLSyncSchema& d) {
        ++opened;
        EXPECT_TRUE(d.lbEstrutura->text().contains(
            QStringLiteral("vwComputadores (ConferenciaComputadorID)")));
        // The file of this version, beside the program, is offered.
        EXPECT_EQ(d.edFileName->text(), ShippedSyncSchemaFile());
        EXPECT_EQ(d.dtLayout->text(), QStringLiteral("Quirel " QUIREL_VERSION));
        EXPECT_EQ(d.dtSchema->text(), QStringLiteral("Quirel"));

        // A wrong password: refused, and nothing is done, not even the backup.
        QTest::keyClicks(d.edUsuario, QStringLiteral("ADMIN"));
        QTest::keyClicks(d.edSenha, QStringLiteral("errada"));
        click(d.buOK);
        EXPECT_EQ(boxes.last(), QStringLiteral("Desculpe, senha inválida."));
        EXPECT_TRUE(d.isVisible());
        // The emptied box matters for the next step too: the right password is typed into it as it
        // stands, and a leftover "errada" would be put before it.
        EXPECT_TRUE(d.edSenha->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), d.edSenha);
        EXPECT_TRUE(backups().isEmpty());

        QTest::keyClicks(d.edSenha, AdminPassword);
        // F12 takes the place of the click on OK used for the first attempt.
        QTest::keyClick(d.edSenha, Qt::Key_F12);
        EXPECT_EQ(boxes.last(), SyncSchemaSuccess);
        EXPECT_EQ(d.lbProgresso->text(), QStringLiteral(">>"));
        // Nothing lost: every row and value of the older database is there.
        EXPECT_EQ(TableRows(databasePath(), columns), before);
        // One backup after two attempts: the refused one made none.
        EXPECT_EQ(backups().size(), 1);
    });
    // Without this count, a window that did not open would skip all the checks in the steps and
    // the test would still pass.
    EXPECT_EQ(opened, 1);
    EXPECT_GT(SessionInfo().ConnectionID, 0);
    EXPECT_TRUE(RecordExists(QStringLiteral("Fornecedores"), QStringLiteral("Código = 0")));
}

TEST_F(SyncSchemaDialogTest, FailedStatementsAreReportedInTheWindow) {
    const QString file = dir.filePath(QStringLiteral("falha.sinc"));
    // The first statement is valid and the second names a table that does not exist, so the report
    // has one failure to show within a script that partly works.
    WriteScriptsFile(file, {script(1, "Corrige", QDateTime(QDate(2026, 3, 9), QTime(8, 0)),
                                   "UPDATE vwProdutos SET Venda = 1\nGO\n"
                                   "INSERT INTO Inexistente VALUES (1)\nGO\n")});
    T_fmDLSyncSchema dialog(connect());
    run(dialog, [&](T_fmDLSyncSchema& d) {
        d.edFileName->setFocus();
        d.edFileName->clear();
        QTest::keyClicks(d.edFileName, file);
        // Tab takes the focus out of the box, and the labels are checked before OK is pressed:
        // they describe the file as soon as its name is entered.
        QTest::keyClick(d.edFileName, Qt::Key_Tab);
        EXPECT_EQ(d.dtLayout->text(), QStringLiteral("teste"));
        // Not the date of the script, which is 9 March.
        EXPECT_EQ(d.dtData->text(), QStringLiteral("10/03/2026"));
        d.edUsuario->setText(QStringLiteral("ADMIN"));
        d.edSenha->setText(AdminPassword);
        click(d.buOK);
        ASSERT_TRUE(d.meRelatorio->isVisible());
        const QStringList lines = d.meRelatorio->toPlainText().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(0), QStringLiteral("RELATÓRIO DE FALHAS DE SINCRONIZAÇÃO"));
        EXPECT_EQ(lines.value(2), QStringLiteral("Corrige"));
        // The report quotes the statement that failed, without the GO that ends it.
        EXPECT_EQ(lines.value(5), QStringLiteral("INSERT INTO Inexistente VALUES (1)"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.buCancelar->text(), QStringLiteral("Fechar"));
        click(d.buCancelar);
    });
    // ran tells that the scripts were executed, not that they succeeded; after a refusal, as in
    // the next test, it stays false.
    EXPECT_TRUE(dialog.ran());
    EXPECT_FALSE(boxes.contains(SyncSchemaSuccess));
}

TEST_F(SyncSchemaDialogTest, TheFileBoxRefusesAnEmptyOrMissingName) {
    T_fmDLSyncSchema dialog(connect());
    run(dialog, [&](T_fmDLSyncSchema& d) {
        const struct {
            QString name;
            const char* message;
        } cases[] = {
            {QString(), "Por favor, informe o nome do arquivo de sincronização."},
            {dir.filePath(QStringLiteral("nao-existe.sinc")),
             "Desculpe, o arquivo de sincronização não foi encontrado."},
        };
        for (const auto& c : cases) {
            d.edFileName->setText(c.name);
            // The focus is moved away first, so that finding it in the file box afterwards shows
            // that the refusal put it there.
            d.edUsuario->setFocus();
            click(d.buOK);
            EXPECT_EQ(boxes.last(), QString::fromUtf8(c.message));
            EXPECT_EQ(QApplication::focusWidget(), d.edFileName);
        }
        EXPECT_TRUE(backups().isEmpty());
        click(d.buCancelar);
    });
    EXPECT_FALSE(dialog.ran());
}
