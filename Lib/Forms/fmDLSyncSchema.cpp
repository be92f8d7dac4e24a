/*
 * Builds and drives the window that synchronises a database's structure from a chosen file.
 * buOKClick is the main path: it checks the file name, remembers it, confirms an administrator and
 * hands both to a TSyncSchemaRun, whose onProgress callback moves the two bars while the run
 * blocks. A non-empty result goes to showReport and leaves the window open; an empty one ends in
 * the success message. m_ran outlives the run, so the start-up code that opens the window through
 * InstallSyncSchemaOffer can ask afterwards whether a run was completed.
 */
#include "Lib/Forms/fmDLSyncSchema.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/fm.h"
#include "Lib/SyncSchema.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The text can be selected with the mouse, so that a version or a date can be copied from the
// window.
QLabel* value(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

T_fmDLSyncSchema::T_fmDLSyncSchema(TConnection& connection, QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLSyncSchema")), m_connection(connection) {
    setWindowTitle(QStringLiteral("Sincronizar estruturas"));
    // T_dl::buOKClick is called before the run starts, so the window must not close there;
    // buOKClick closes it itself at the end.
    CloseAfterOK = false;
    auto* fields = new QVBoxLayout(pnCampos);
    fields->setContentsMargins(8, 8, 8, 8);

    lbEstrutura = new QLabel(pnCampos);
    lbEstrutura->setObjectName(QStringLiteral("lbEstrutura"));
    lbEstrutura->setWordWrap(true);
    lbEstrutura->hide();
    fields->addWidget(lbEstrutura);

    auto* file = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("Arquivo de sincronização:"), pnCampos);
    edFileName = new QLineEdit(pnCampos);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edFileName->setMinimumWidth(360);
    edFileName->setProperty(TypedAsIs, true);
    fileLabel->setBuddy(edFileName);
    buProcurar = new QToolButton(pnCampos);
    buProcurar->setObjectName(QStringLiteral("buProcurar"));
    buProcurar->setText(QStringLiteral("..."));
    buProcurar->setToolTip(QStringLiteral("Procurar o arquivo"));
    file->addWidget(fileLabel);
    file->addWidget(edFileName, 1);
    file->addWidget(buProcurar);
    fields->addLayout(file);

    auto* info = new QGroupBox(QStringLiteral("Informações"), pnCampos);
    auto* infoForm = new QFormLayout(info);
    dtLayout = value(info, QStringLiteral("dtLayout"));
    dtData = value(info, QStringLiteral("dtData"));
    dtSchema = value(info, QStringLiteral("dtSchema"));
    QFont bold = dtSchema->font();
    bold.setBold(true);
    dtSchema->setFont(bold);
    infoForm->addRow(QStringLiteral("Versão:"), dtLayout);
    infoForm->addRow(QStringLiteral("Data:"), dtData);
    infoForm->addRow(QStringLiteral("Estrutura:"), dtSchema);
    fields->addWidget(info);

    auto* admin = new QGroupBox(QStringLiteral("Administrador"), pnCampos);
    auto* adminForm = new QFormLayout(admin);
    edUsuario = new QLineEdit(admin);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edSenha = new QLineEdit(admin);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    adminForm->addRow(QStringLiteral("Usuário:"), edUsuario);
    adminForm->addRow(QStringLiteral("Senha:"), edSenha);
    fields->addWidget(admin);

    pbProgresso2 = new QProgressBar(pnCampos);
    pbProgresso2->setObjectName(QStringLiteral("pbProgresso2"));
    // The maximum is the number of steps of a run, so "%v de %m" reads as the current step out of
    // all of them.
    pbProgresso2->setRange(0, TSyncSchemaProgress::Steps);
    pbProgresso2->setFormat(QStringLiteral("Etapa %v de %m"));
    pbProgresso = new QProgressBar(pnCampos);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso->setFormat(QStringLiteral("%v de %m"));
    lbProgresso = new QLabel(pnCampos);
    lbProgresso->setObjectName(QStringLiteral("lbProgresso"));
    fields->addWidget(pbProgresso2);
    fields->addWidget(pbProgresso);
    fields->addWidget(lbProgresso);

    meRelatorio = new QPlainTextEdit(pnCampos);
    meRelatorio->setObjectName(QStringLiteral("meRelatorio"));
    meRelatorio->setReadOnly(true);
    // A long line of the report scrolls sideways instead of wrapping, which together with the
    // fixed font keeps its columns aligned.
    meRelatorio->setLineWrapMode(QPlainTextEdit::NoWrap);
    meRelatorio->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    meRelatorio->setMinimumSize(660, 260);
    meRelatorio->hide();
    fields->addWidget(meRelatorio, 1);
    setOkCaption(QStringLiteral("Sincronizar <F12>"));
    resetProgress();

    connect(buProcurar, &QToolButton::clicked, this,
            [this] { RunShown([this] { buProcurarClick(); }); });
    connect(edFileName, &QLineEdit::editingFinished, this,
            [this] { RunShown([this] { edFileNameAfterDialog(); }); });
    // setText does not emit editingFinished, hence the direct call that follows. The window is not
    // visible yet, so a remembered file that no longer exists leaves the header blank without an
    // error.
    edFileName->setText(fm()->ReadConfig(QStringLiteral("edFileName"), ShippedSyncSchemaFile()));
    edFileNameAfterDialog();
}

void T_fmDLSyncSchema::setMissing(const QString& missing) {
    lbEstrutura->setText(QStringLiteral("O banco de dados não tem o que esta versão do programa "
                                        "precisa: ") +
                         missing +
                         QStringLiteral(".\nUm administrador deve sincronizar as estruturas "
                                        "para que o programa possa iniciar."));
    lbEstrutura->setVisible(!missing.isEmpty());
}

void T_fmDLSyncSchema::edFileNameAfterDialog() {
    const QString path = edFileName->text().trimmed();
    // The old header goes first: if the new file is missing or reading it throws, the labels do
    // not describe the previous file.
    dtLayout->clear();
    dtData->clear();
    dtSchema->clear();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // Before the window shows, as in the constructor, a bad name is passed over in silence;
        // buOKClick checks it again.
        if (!isVisible()) return;
        try {
            CheckSyncSchemaFileName(path);
        } catch (const EError& e) {
            ShowControlError(edFileName, e.message());
        }
        return;
    }
    const TSyncSchemaHeader header = ReadSyncSchemaHeader(path);
    dtLayout->setText(header.layout);
    dtData->setText(header.date);
    dtSchema->setText(header.database);
}

void T_fmDLSyncSchema::buProcurarClick() {
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Arquivo de sincronização"),
        QFileInfo(edFileName->text()).absolutePath(),
        QStringLiteral("Arquivos de sincronização (*.sinc);;Todos os arquivos (*)"));
    if (chosen.isEmpty()) return;
    edFileName->setText(chosen);
    edFileNameAfterDialog();
}

void T_fmDLSyncSchema::resetProgress() {
    // A range of 0 to 0 would turn the bar into Qt's moving busy indicator, so an idle bar gets 0
    // to 1 with the value 0.
    pbProgresso->setRange(0, 1);
    pbProgresso->setValue(0);
    pbProgresso2->setValue(0);
    lbProgresso->setText(QStringLiteral(">>"));
}

// The order matters: the file name is checked before anything is stored, and the administrator is
// confirmed before the run object exists. An exception from the run leaves m_ran and m_report as
// they were.
void T_fmDLSyncSchema::buOKClick() {
    const QString path = edFileName->text().trimmed();
    try {
        CheckSyncSchemaFileName(path);
    } catch (const EError& e) {
        ShowControlError(edFileName, e.message());
    }
    T_dl::buOKClick();
    // Stored before the logon and the run, so the name is remembered even when either of them
    // fails.
    fm()->WriteConfig(QStringLiteral("edFileName"), path);
    // Nothing runs, not even the backup, before an administrator is confirmed.
    TAdministrator administrator;
    try {
        administrator = ConfirmAdministrator(edUsuario->text(), edSenha->text());
    } catch (const EError& e) {
        // The password has to be typed again after a refusal. The error points at the user box
        // when that is blank, otherwise at the password box.
        edSenha->clear();
        ShowControlError(edUsuario->text().trimmed().isEmpty() ? edUsuario : edSenha, e.message());
    }
    meRelatorio->hide();
    TSyncSchemaRun run(m_connection);
    // Called from within Run, which blocks this thread. User input stays queued during
    // processEvents, so a second click on OK cannot start a run inside this one.
    run.onProgress = [this](const TSyncSchemaProgress& p) {
        pbProgresso2->setValue(p.step);
        // A step with no items gives a range of 0 to 1 instead of 0 to 0, which Qt would show as a
        // busy bar; a step with 12 items gives 0 to 12.
        pbProgresso->setRange(0, std::max(1, p.items));
        pbProgresso->setValue(p.item);
        lbProgresso->setText(p.action);
        // The window shows each step as it goes.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const TWaitCursor hourglass;
    try {
        m_report = run.Run(path, administrator);
    } catch (...) {
        resetProgress();
        throw;
    }
    resetProgress();
    // Set before the report is looked at: a run that ended with failed statements still counts as
    // run.
    m_ran = true;
    if (!m_report.isEmpty()) {
        showReport(m_report);
        return;
    }
    ShowInformation(SyncSchemaSuccess);
    // The window stays open when it is the program's main window.
    if (MainForm() != this) closeWith(QDialog::Accepted);
}

void T_fmDLSyncSchema::showReport(const QStringList& lines) {
    meRelatorio->setPlainText(lines.join(QLatin1Char('\n')));
    meRelatorio->show();
    // Nothing is left to cancel once a run has ended, so the button now reads as closing the
    // window.
    buCancelar->setText(QStringLiteral("Fechar"));
}

// The installed function returns false without a session, and otherwise whether a run reached its
// end while the dialog was open. Closing the dialog after a run with failures therefore still
// returns true.
void InstallSyncSchemaOffer() {
    SetSyncSchemaOffer([](const QString& missing) {
        TConnection* session = SessionConnection();
        if (!session) return false;
        T_fmDLSyncSchema dialog(*session);
        dialog.setMissing(missing);
        // The splash is hidden while the dialog is open and comes back afterwards, as the start-up
        // is still going on.
        UserInterface::SplashVisible(false);
        dialog.exec();
        UserInterface::SplashVisible(true);
        return dialog.ran();
    });
}
