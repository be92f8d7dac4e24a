/*
 * Logs a user on by password or by fingerprint, and on a database without users creates the first
 * administrator. The constructor builds the controls, fills the profiles and starts the reader
 * last, because the reader reports into those controls. Both ways in end in the same two methods:
 * logonSucceeded stores the chosen profile and closes as accepted, and logonFailed counts the
 * failure and leaves by EAbort. The two ways share one count of attempts, and m_done keeps the
 * reader from being asked again once the dialog is closing.
 */
#include "Lib/Forms/dlLogin.h"

#include "Lib/Biometria/BioGriaule.h"
#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmSplash.h"
#include "Lib/Seguranca.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QProxyStyle>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The faces of the password: smiling, neutral (no mouth) and sad, in the font that has them.
const QString kFacesFont = QStringLiteral("DejaVu Sans");
// The index is the number of failed attempts, so the array needs kAttempts entries: no failure
// shows the first face, two failures show the last.
constexpr char16_t kFaces[] = {u'\u263A', u'\u2687', u'\u2639'};
constexpr int kAttempts = 3;
// A touch the reader could take nothing from: the finger is asked for again.
constexpr int kPoorTouch = -108;
constexpr int kNoTemplate = -997;
constexpr QSize kFingerSize(120, 150);

// The password character of one edit.
class TPasswordFaces : public QProxyStyle {
public:
    void setFace(QChar face) { m_face = face; }
    // Only the password character is replaced; every other hint comes from the underlying style,
    // so the edit keeps the look of the others.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return m_face.unicode();
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    QChar m_face = kFaces[0];
};

bool facesInstalled() {
    // Qt silently substitutes another font for a missing family, so the family is checked first.
    // Each face is then checked too, since having the family does not prove that it has all the
    // glyphs.
    if (!QFontDatabase::hasFamily(kFacesFont)) return false;
    const QFontMetrics metrics{QFont(kFacesFont)};
    for (const char16_t face : kFaces)
        if (!metrics.inFont(QChar(face))) return false;
    return true;
}

// A sound of the program's "Bin" folder, beside the folder it started in; played when the
// file and a player exist, without waiting.
void playSound(const QString& name) {
    // A static is set once, at the first call, so a later change of the working folder does not
    // move the path.
    static const QString startFolder = QDir::currentPath();
    const QString path = QDir(startFolder).absoluteFilePath(QStringLiteral("../Bin/") + name);
    if (!QFileInfo::exists(path)) return;
    // The first player found gets the file and ends the search; paplay is preferred to aplay. With
    // neither installed nothing is played and nothing is reported.
    for (const char* player : {"paplay", "aplay"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (program.isEmpty()) continue;
        QProcess::startDetached(program, {path});
        return;
    }
}

QLabel* label(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // The "&" in a label's text works as a keyboard shortcut only with a buddy, which is the
    // widget that then takes the focus.
    l->setBuddy(buddy);
    return l;
}

} // namespace

T_dlLogin::T_dlLogin(QWidget* parent) : T_dl(parent, QStringLiteral("_dlLogin")) {
    const TSessionInfo& info = SessionInfo();
    setWindowTitle(QStringLiteral("Login: ") +
                   (info.ProductName.isEmpty() ? QStringLiteral("Quirel") : info.ProductName));
    fm()->setBorderStyle(TBorderStyle::Dialog);
    createControls();
    if (facesInstalled()) {
        m_faces = new TPasswordFaces;
        // QWidget::setStyle does not take ownership, so the edit is made the style's parent and
        // deletes it. Without the font m_faces stays null and setFace does nothing.
        m_faces->setParent(edSenha);
        edSenha->setFont(QFont(kFacesFont, edSenha->font().pointSize()));
        edSenha->setStyle(m_faces);
    }
    fillProfiles();
    // Decided once, when the dialog is built: it shows the confirmation controls and is read again
    // by buOKClick. The users may appear while the dialog is open, so createFirstAdministrator
    // asks the database again.
    m_firstAdministrator = !UsersExist();
    if (m_firstAdministrator) {
        edUsuario->setText(QStringLiteral("ADMIN"));
    } else if (!info.LoggedOn) {
        // The remembered name is offered only when nobody is logged on. Otherwise the field stays
        // empty, and showEvent then puts the focus on the name.
        edUsuario->setText(fm()->ReadConfig(QStringLiteral("edUsuario"), QString()));
    }
    lbConfirmacao->setVisible(m_firstAdministrator);
    edConfirmacao->setVisible(m_firstAdministrator);
    lbPrimeiroAdministrador->setVisible(m_firstAdministrator);
    startReader();
}

T_dlLogin::~T_dlLogin() {
    // The reader holds a pointer to qeDigitais, and as a member the query is destroyed before the
    // base class deletes the child objects. So the reader is stopped here first, while both are
    // alive, and then the query is closed. The reader may already have been finalized by
    // logonSucceeded or logonFailed.
    bgDigital->FinalizeGrFinger();
    if (qeDigitais.active()) CloseDataSet(&qeDigitais);
}

bool T_dlLogin::Execute(QWidget* parent) {
    T_dlLogin dialog(parent);
    // showEvent hides the splash, so it is shown again after the dialog, whatever the result.
    const bool loggedOn = dialog.exec() == QDialog::Accepted;
    ShowSplash(); // the start-up goes on
    return loggedOn;
}

void T_dlLogin::createControls() {
    auto* fields = new QHBoxLayout(pnCampos);
    fields->setContentsMargins(12, 12, 12, 12);
    fields->setSpacing(16);

    auto* finger = new QVBoxLayout;
    imDigital = new QLabel(pnCampos);
    imDigital->setObjectName(QStringLiteral("imDigital"));
    imDigital->setFixedSize(kFingerSize);
    imDigital->setAlignment(Qt::AlignCenter);
    imDigital->setFrameShape(QFrame::StyledPanel);
    imDigital->setAutoFillBackground(true);
    QPalette white = imDigital->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, QColor(150, 150, 150));
    imDigital->setPalette(white);
    imDigital->setText(QStringLiteral("Leitor de\ndigitais")); // until a finger comes
    lbDigital = new QLabel(pnCampos);
    lbDigital->setObjectName(QStringLiteral("lbDigital"));
    lbDigital->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbDigital->setWordWrap(true);
    lbDigital->setFixedWidth(kFingerSize.width());
    finger->addWidget(imDigital);
    finger->addWidget(lbDigital);
    finger->addStretch();
    fields->addLayout(finger);

    auto* right = new QVBoxLayout;
    lbSistema = new QLabel(UserInterface::ApplicationTitle(), pnCampos);
    lbSistema->setObjectName(QStringLiteral("lbSistema"));
    QFont big = lbSistema->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lbSistema->setFont(big);
    edDB = new QLabel(SessionInfo().DatabaseTitle, pnCampos);
    edDB->setObjectName(QStringLiteral("edDB"));
    QFont bold = edDB->font();
    bold.setBold(true);
    edDB->setFont(bold);
    edDB->setToolTip(SessionInfo().DatabaseTitle);
    right->addWidget(lbSistema);
    right->addWidget(edDB);
    right->addSpacing(8);

    auto* grid = new QGridLayout;
    edUsuario = new QLineEdit(pnCampos);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->setMaxLength(60);
    edSenha = new QLineEdit(pnCampos);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    edConfirmacao = new QLineEdit(pnCampos);
    edConfirmacao->setObjectName(QStringLiteral("edConfirmacao"));
    edConfirmacao->setEchoMode(QLineEdit::Password);
    cbPerfil = new QComboBox(pnCampos);
    cbPerfil->setObjectName(QStringLiteral("cbPerfil"));
    cbPerfil->setMinimumWidth(200);
    lbConfirmacao = label(QStringLiteral("Confirme a senha:"), edConfirmacao, pnCampos);
    grid->addWidget(label(QStringLiteral("&Usuário:"), edUsuario, pnCampos), 0, 0);
    grid->addWidget(edUsuario, 0, 1);
    grid->addWidget(label(QStringLiteral("&Senha:"), edSenha, pnCampos), 1, 0);
    grid->addWidget(edSenha, 1, 1);
    grid->addWidget(lbConfirmacao, 2, 0);
    grid->addWidget(edConfirmacao, 2, 1);
    grid->addWidget(label(QStringLiteral("&Perfil:"), cbPerfil, pnCampos), 3, 0);
    grid->addWidget(cbPerfil, 3, 1);
    right->addLayout(grid);
    lbPrimeiroAdministrador = new QLabel(
        QStringLiteral("Este banco de dados ainda não tem usuários: entre como ADMIN e escolha a "
                       "senha do administrador, digitando-a duas vezes."),
        pnCampos);
    lbPrimeiroAdministrador->setObjectName(QStringLiteral("lbPrimeiroAdministrador"));
    lbPrimeiroAdministrador->setWordWrap(true);
    lbPrimeiroAdministrador->setMaximumWidth(280);
    right->addWidget(lbPrimeiroAdministrador);
    right->addStretch();
    fields->addLayout(right, 1);
    setTabOrder(edUsuario, edSenha);
    setTabOrder(edSenha, edConfirmacao);
    setTabOrder(edConfirmacao, cbPerfil);

    bgDigital = new TBioGriaule(this);
    bgDigital->setObjectName(QStringLiteral("bgDigital"));
    connect(bgDigital, &TBioGriaule::OnImagem, this, &T_dlLogin::showFinger);
    connect(bgDigital, &TBioGriaule::OnIdentify, this, &T_dlLogin::bgDigitalIdentify);
    // An exception must not leave a slot into Qt's event loop, so the lookup of the name goes
    // through RunShown, as the work of bgDigitalIdentify does.
    connect(edUsuario, &QLineEdit::editingFinished, this,
            [this] { RunShown([this] { edUsuarioExit(); }); });
}

// The profiles of this computer (only the one the command line chose, when it chose one).
void T_dlLogin::fillProfiles() {
    QString s;
    AddLine(s, QStringLiteral("SELECT ComputadorID, ComputadorNome"));
    AddLine(s, QStringLiteral("FROM vwComputadores"));
    AddLine(s, QStringLiteral("WHERE"));
    // A chosen profile is found by its ID alone, whatever computer it belongs to; otherwise the
    // operating system's name for this computer selects the rows.
    AddLine(s, ChosenProfile() > 0
                   ? QStringLiteral("  ComputadorID = ") + QString::number(ChosenProfile())
                   : QStringLiteral("  ComputadorNomeSO = ") +
                         QuoteText(SessionInfo().OSComputerName));
    AddLine(s, QStringLiteral("ORDER BY ComputadorNome"));
    {
        const TOneOffQuery q(s);
        for (q->first(); !q.empty() && !q->eof(); q->next())
            cbPerfil->addItem(q->field(1).asString(), q->field(0).asInteger());
    }
    // logonSucceeded saves the profile by its name, not its ID. findText gives -1 for a name no
    // longer in the list, and the first profile is then selected.
    const int saved = cbPerfil->findText(fm()->ReadConfig(QStringLiteral("cbPerfil"), QString()));
    cbPerfil->setCurrentIndex(saved >= 0 ? saved : 0);
}

// The reader of this computer ("BIOMETRIA", "Biblioteca": the maker's library; empty: the
// platform's). Without a reader, or without templates to compare with, the finger is hidden.
void T_dlLogin::startReader() {
    try {
        // The templates are opened before the reader is given them. An EError from the query, the
        // configuration or the reader is logged and hides the finger, but does not stop the
        // dialog: the password can still be used.
        qeDigitais.setSQL(FingerprintTemplatesStatement());
        OpenDataSet(&qeDigitais);
        bgDigital->Dataset = &qeDigitais;
        bgDigital->LibraryName =
            ReadComputerConfig(SessionInfo().ComputerID, QStringLiteral("BIOMETRIA"),
                               QStringLiteral("Biblioteca"), QString());
        m_fingerprints = bgDigital->InitializeGrFinger() >= 0;
    } catch (const EError& e) {
        UserInterface::Log(QStringLiteral("Logon pela digital indisponível: ") + e.message());
        m_fingerprints = false;
    }
    imDigital->setVisible(m_fingerprints);
    lbDigital->setVisible(m_fingerprints);
    if (!m_fingerprints) return;
    // The reader works, so m_fingerprints stays true and the message stays visible, but no
    // identification is requested because there is nothing to compare with.
    if (qeDigitais.isEmpty()) {
        lbDigital->setText(QStringLiteral("Nenhuma digital cadastrada."));
        return;
    }
    lbDigital->setText(QStringLiteral("Ou coloque o dedo no leitor."));
    identifyNext();
}

void T_dlLogin::identifyNext() {
    // startReader makes the first request and bgDigitalIdentify asks again after each result. A
    // reader set aside, a finished dialog or an empty template list ends that cycle.
    if (m_fingerprints && !m_done && !qeDigitais.isEmpty()) bgDigital->Identify();
}

void T_dlLogin::showFinger() {
    const TRawImage& raw = bgDigital->Imagem();
    // The fourth argument is the length of a line in bytes: one byte per pixel and no padding,
    // where QImage would otherwise expect lines aligned to 32 bits. This QImage only refers to the
    // reader's buffer; scaled makes the copy that the label keeps.
    const QImage image(reinterpret_cast<const uchar*>(raw.pixels.constData()), raw.width,
                       raw.height, raw.width, QImage::Format_Grayscale8);
    imDigital->setPixmap(QPixmap::fromImage(
        image.scaled(kFingerSize - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void T_dlLogin::showEvent(QShowEvent* event) {
    T_dl::showEvent(event);
    HideSplash();
    QApplication::beep();
    // With one profile or none there is nothing to choose.
    cbPerfil->setEnabled(cbPerfil->count() > 1);
    raise();
    activateWindow();
    QLineEdit* first = edUsuario->text().isEmpty() ? edUsuario : edSenha;
    first->setFocus();
    first->end(false);
}

// A user's number becomes the user's name.
void T_dlLogin::edUsuarioExit() {
    const QString name = UserNameOfNumber(edUsuario->text());
    if (name != edUsuario->text()) edUsuario->setText(name);
}

QChar T_dlLogin::PasswordCharacter() const {
    // Asks the style in use on the edit rather than m_faces, so the answer also holds when the
    // font is missing and the ordinary character shows.
    return QChar(char16_t(
        edSenha->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edSenha)));
}

void T_dlLogin::setFace(int attempts) {
    if (!m_faces) return;
    // One failure gives index 1, two give index 2, and qMin keeps a larger count on the last face.
    // The cast is needed because the header knows the style only as a QProxyStyle.
    static_cast<TPasswordFaces*>(m_faces)->setFace(kFaces[qMin(attempts, kAttempts - 1)]);
    // The line edit keeps the password character it last read from its style; a StyleChange event
    // makes it read the hint again and repaint.
    QEvent changed(QEvent::StyleChange);
    QApplication::sendEvent(edSenha, &changed);
}

// ADMIN on a database without any user: the password typed twice becomes the first
// administrator's.
void T_dlLogin::createFirstAdministrator() {
    // buOKClick goes on to CheckUser after this return, so the name and password are then checked
    // against the users that now exist.
    if (UsersExist()) return; // another station has created its users meanwhile
    if (edSenha->text() != edConfirmacao->text()) {
        edConfirmacao->clear();
        ShowControlError(edConfirmacao,
                         QStringLiteral("Desculpe, as senhas digitadas não conferem."));
    }
    CreateFirstAdministrator(edSenha->text());
}

void T_dlLogin::buOKClick() {
    // OK may be pressed with the focus still in the name field, so a typed number is turned into a
    // name here too before it is read.
    edUsuarioExit();
    const QString name = edUsuario->text().trimmed();
    if (m_firstAdministrator && name.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0)
        createFirstAdministrator();
    try {
        // A newly created administrator passes through the same check as any other user. An EAbort
        // goes on without being counted, while another EError becomes a failed attempt;
        // logonFailed never returns, so logonSucceeded is reached only after a successful check.
        CheckUser(name, edSenha->text());
    } catch (const EAbort&) {
        throw;
    } catch (const EError& e) {
        logonFailed(e.message());
    }
    logonSucceeded();
}

// Receives the outcome of one Identify request: a negative result is an error, and an empty id
// means that no template matched. Both only warn and do not count as attempts; a refusal by
// LogonByFingerprint does count.
void T_dlLogin::bgDigitalIdentify(int result, const QString& id) {
    // A reader that fails for another reason than the touch is set aside: the password stays.
    if (result < 0 && result != kPoorTouch && result != kNoTemplate) {
        m_fingerprints = false;
        imDigital->hide();
        lbDigital->hide();
    }
    RunShown([&] {
        if (result < 0) WarnAndAbort(QStringLiteral("erro na identificação da digital."));
        if (id.trimmed().isEmpty()) WarnAndAbort(QStringLiteral("digital não encontrada."));
        try {
            LogonByFingerprint(id);
        } catch (const EAbort&) {
            throw;
        } catch (const EError& e) {
            logonFailed(e.message());
        }
        edUsuario->setText(SessionInfo().CurrentUser.Name);
        logonSucceeded();
    });
    // Asks for the next finger. After a logon or the last failure m_done is set, so this does
    // nothing with the finalized reader.
    identifyNext();
}

void T_dlLogin::logonSucceeded() {
    m_done = true;
    playSound(QStringLiteral("Logon.wav"));
    // The ID is the item data that fillProfiles stored with each profile, so the session now works
    // with the profile picked here.
    SessionInfo().ComputerID = cbPerfil->currentData().toInt();
    fm()->WriteConfig(QStringLiteral("edUsuario"), SessionInfo().CurrentUser.Name);
    fm()->WriteConfig(QStringLiteral("cbPerfil"), cbPerfil->currentText());
    bgDigital->FinalizeGrFinger();
    closeWith(QDialog::Accepted);
}

// The message in an error box over the dialog; after the third failure the dialog closes.
void T_dlLogin::logonFailed(const QString& message) {
    // Password and finger failures add to the same count. With kAttempts at 3, the first two clear
    // the password, change the face and leave the dialog open; the third finalizes the reader and
    // rejects the dialog before the message is shown.
    ++m_attempts;
    QString text = message;
    if (m_attempts >= kAttempts) {
        m_done = true;
        bgDigital->FinalizeGrFinger();
        closeWith(QDialog::Rejected);
        text += QStringLiteral("\r\n\r\nDesculpe, '") + edUsuario->text().trimmed() +
                QStringLiteral("' não é um usuário habilitado.");
    } else {
        edSenha->clear();
        setFace(m_attempts);
        edSenha->setFocus();
    }
    ShowError(text);
    // The message has already been shown, so the caller's work is ended with an EAbort instead of
    // the original error.
    throw EAbort();
}
