/*
 * Registers and deletes fingerprints in a loop driven by the reader's signals. iniciar asks for a
 * template; extraido receives it and asks for an identification; identificado stores it through
 * gravar if no match came back, then asks for the next one. FEvento carries the "waiting to be
 * stored" mark between these steps, and qeDigitais is the set of stored templates handed to the
 * reader. Every write goes through run and is followed by releitura, so the set matches the table
 * before the next finger is compared.
 */
#include "Lib/Forms/fmSegurancaDigitais.h"

#include "Lib/Biometria/BioGriaule.h"
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/UserInterface.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QSize kFingerSize(150, 180);

// Runs one statement in its own transaction, with the values in the order of the placeholders in
// the text. A failure is rolled back and rethrown, so the callers' reread and success message are
// skipped.
void run(TConnection& c, const QString& statement, const QVariantList& values = {}) {
    c.beginTrans();
    try {
        TStatement s(c, statement);
        s.execute(values);
        c.commitTrans();
    } catch (...) {
        // The test avoids a rollback when the failure came after the transaction had already
        // ended.
        if (c.inTransaction()) c.rollbackTrans();
        throw;
    }
}

} // namespace

T_fmSegurancaDigitais::T_fmSegurancaDigitais(TConnection& connection, qint64 pessoaID,
                                             const QString& pessoaNome, QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmSegurancaDigitais")), FPessoaID(pessoaID),
      FPessoaNome(pessoaNome), m_connection(connection) {
    setWindowTitle(QStringLiteral("Digitais"));
    auto* row = new QHBoxLayout(pnCampos);
    imDigital = new QLabel(pnCampos);
    imDigital->setObjectName(QStringLiteral("imDigital"));
    imDigital->setFixedSize(kFingerSize);
    imDigital->setAlignment(Qt::AlignCenter);
    imDigital->setFrameShape(QFrame::StyledPanel);
    imDigital->setText(QStringLiteral("Leitor de\ndigitais"));
    row->addWidget(imDigital);
    auto* column = new QVBoxLayout;
    auto* form = new QFormLayout;
    edUsuario = new QLineEdit(pnCampos);
    edUsuario->setObjectName(QStringLiteral("edUsuario"));
    edUsuario->setText(pessoaNome);
    edUsuario->setMinimumWidth(220);
    form->addRow(QStringLiteral("Usuário:"), edUsuario);
    column->addLayout(form);
    lbMensagem = new QLabel(pnCampos);
    lbMensagem->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem->setWordWrap(true);
    lbMensagem->setMinimumHeight(40);
    column->addWidget(lbMensagem);
    buExcluirDoUsuario =
        new QPushButton(QStringLiteral("Excluir as digitais do usuário"), pnCampos);
    buExcluirDoUsuario->setObjectName(QStringLiteral("buExcluirDoUsuario"));
    buExcluirTodas = new QPushButton(QStringLiteral("Excluir todas as digitais"), pnCampos);
    buExcluirTodas->setObjectName(QStringLiteral("buExcluirTodas"));
    for (QPushButton* b : {buExcluirDoUsuario, buExcluirTodas}) {
        // Without this, QDialog could treat a focused delete button as the default one, and Enter
        // would press it.
        b->setAutoDefault(false);
        column->addWidget(b);
    }
    column->addStretch();
    row->addLayout(column, 1);
    // Only a window to close: what is registered is written as it comes.
    buCancelar->hide();
    buOK->setText(QStringLiteral("Fechar"));
    fm()->CtrlAccess({edUsuario}, false, coKeepAppearance);
    fm()->CtrlAccess({buExcluirDoUsuario, buExcluirTodas}, IsAdmin());
    connect(buExcluirDoUsuario, &QPushButton::clicked, this,
            [this] { RunShown([this] { ExcluirDoUsuario(); }); });
    connect(buExcluirTodas, &QPushButton::clicked, this,
            [this] { RunShown([this] { ExcluirTodas(); }); });

    qeDigitais.setConnection(&m_connection);
    // Templates of all persons are read, not just this user's, so a finger registered for somebody
    // else counts as stored too. Rows with the lowest Status bit set are left out: 0 and 2 pass, 1
    // and 3 don't. gravar inserts with 0, so its rows show up after the reread.
    qeDigitais.setSQL(QStringLiteral("SELECT *\nFROM vwDigitais\nWHERE\n  ((Status & 1) = 0);"));
    qeDigitais.open();
    bgDigital = new TBioGriaule(this);
    bgDigital->setObjectName(QStringLiteral("bgDigital"));
    // The reader keeps a pointer to this member, so the query has to stay alive while the reader
    // works.
    bgDigital->Dataset = &qeDigitais;
    connect(bgDigital, &TBioGriaule::OnImagem, this, &T_fmSegurancaDigitais::mostrarImagem);
    connect(bgDigital, &TBioGriaule::OnExtractTemplate, this,
            [this](int quality) { RunShown([this, quality] { extraido(quality); }); });
    connect(bgDigital, &TBioGriaule::OnIdentify, this, [this](int result, const QString& id) {
        RunShown([this, result, id] { identificado(result, id); });
    });
    // Comes last because it asks for the first finger: the dataset and the signal handlers must be
    // in place by then.
    iniciar();
}

T_fmSegurancaDigitais::~T_fmSegurancaDigitais() {
    // bgDigital is a child object, deleted by the base destructor after the member qeDigitais is
    // gone. It is therefore finalized here, while the query it points to still exists.
    bgDigital->FinalizeGrFinger();
    qeDigitais.close();
}

void T_fmSegurancaDigitais::iniciar() {
    // The library name depends on the computer and must be set before the initialization that
    // follows.
    bgDigital->LibraryName =
        ReadComputerConfig(SessionInfo().ComputerID, QStringLiteral("BIOMETRIA"),
                           QStringLiteral("Biblioteca"), QString());
    const int started = bgDigital->InitializeGrFinger();
    // A negative code is an error: it is logged and shown, and no finger is asked for, but the
    // window stays open.
    if (started < 0) {
        bgDigital->WriteError(started);
        lbMensagem->setText(QStringLiteral("Erro na inicialização do leitor biométrico"));
        ShowError(QStringLiteral("Erro na inicialização do leitor biométrico"));
        return;
    }
    bgDigital->WriteLog(QStringLiteral("Leitor iniciado com sucesso"));
    lbMensagem->setText(QStringLiteral("Coloque o dedo no leitor."));
    bgDigital->ExtractTemplate();
}

void T_fmSegurancaDigitais::mostrarImagem() {
    const TRawImage& raw = bgDigital->Imagem();
    if (raw.isEmpty()) return;
    // The image uses the reader's buffer without copying it, one byte per pixel. The row length is
    // passed because QImage otherwise assumes rows padded to 4 bytes: a width of 150 would be read
    // as 152 and the picture would slant.
    const QImage image(reinterpret_cast<const uchar*>(raw.pixels.constData()), raw.width,
                       raw.height, raw.width, QImage::Format_Grayscale8);
    // Fits the picture into 146 x 176, leaving room for the frame. A 300 x 400 image is scaled by
    // 0.44 to 132 x 176.
    imDigital->setPixmap(QPixmap::fromImage(
        image.scaled(kFingerSize - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void T_fmSegurancaDigitais::extraido(int quality) {
    static const char* const texts[] = {"Digital extraída com qualidade ruim",
                                        "Digital extraída com qualidade média",
                                        "Digital extraída com qualidade alta"};
    // The quality indexes the texts, so 1 gives "qualidade média". A negative one is rejected
    // below and a new finger is asked for; one above 2 gets the unrecognized text but still goes
    // on to the identification.
    const QString text = quality >= 0 && quality <= 2 ? QString::fromUtf8(texts[quality])
                                                      : QStringLiteral("Status não reconhecido.");
    bgDigital->WriteLog(text);
    if (quality < 0) {
        lbMensagem->setText(QStringLiteral("Digital inválida. Coloque o dedo no leitor."));
        bgDigital->ExtractTemplate();
        return;
    }
    lbMensagem->setText(text + QStringLiteral(". Coloque o mesmo dedo outra vez."));
    // Set before Identify(), since identificado reads it to decide whether to store.
    FEvento = 1;
    bgDigital->Identify();
}

void T_fmSegurancaDigitais::identificado(int result, const QString& id) {
    if (FPessoaID <= 0) RaiseSorry(QStringLiteral("informe um usuário."));
    // A returned id wins over the result code: the finger is already stored, so nothing is
    // written. Without an id, a negative result is an error, and any other result means no match,
    // which leads to gravar if a template is waiting.
    if (!id.isEmpty()) {
        FEvento = 0;
        lbMensagem->setText(QStringLiteral("Digital já cadastrada"));
    } else if (result < 0) {
        FEvento = 0;
        bgDigital->WriteError(result);
        lbMensagem->setText(QStringLiteral("Erro na identificação da digital"));
    } else if (FEvento == 1) {
        gravar();
    }
    // Reached after a match, an error or a store alike, so the reader goes on to the next finger.
    bgDigital->ExtractTemplate();
}

void T_fmSegurancaDigitais::gravar() {
    // Cleared before anything can fail, so one extraction leads to at most one insert.
    FEvento = 0;
    if (!bgDigital->TemplateIsValid()) {
        lbMensagem->setText(QStringLiteral("Digital inválida"));
        return;
    }
    run(m_connection,
        QStringLiteral("INSERT INTO vwDigitais\n  (Inclusao, Edicao, Status, PessoaID, "
                       "Datilograma)\nVALUES\n  (GETDATE(), GETDATE(), 0, :PessoaID, "
                       ":Datilograma)"),
        {FPessoaID, bgDigital->Template().data});
    // Told once it is stored.
    releitura();
    lbMensagem->setText(QStringLiteral("Digital cadastrada com sucesso"));
}

// Counts in the rows already loaded, without asking the database, so the result is as recent as
// the last reread.
int T_fmSegurancaDigitais::Digitais() const {
    int count = 0;
    const int field = qeDigitais.fieldIndex(QStringLiteral("PessoaID"));
    for (int row = 0; row < qeDigitais.recordCount(); ++row)
        if (qeDigitais.valueAt(row, field).toLongLong() == FPessoaID) ++count;
    return count;
}

// The reader's pending request is cancelled before the rows it compares with are replaced. Callers
// must see that ExtractTemplate() runs again afterwards: the two deletions call it themselves,
// gravar leaves it to identificado.
void T_fmSegurancaDigitais::releitura() {
    bgDigital->Cancel();
    qeDigitais.requery();
}

void T_fmSegurancaDigitais::ExcluirDoUsuario() {
    // Checked here as well as on the button, because the method is public and can be called
    // without it.
    if (!IsAdmin()) return;
    if (!Confirm(QStringLiteral("Você realmente deseja excluir as digitais de ") + FPessoaNome +
                 QStringLiteral("?")))
        return;
    // There is no Status condition, so the user's rows that qeDigitais leaves out are deleted too.
    run(m_connection, QStringLiteral("DELETE FROM vwDigitais WHERE PessoaID = :PessoaID"),
        {FPessoaID});
    releitura();
    lbMensagem->setText(QStringLiteral("Digitais excluídas."));
    bgDigital->ExtractTemplate();
}

void T_fmSegurancaDigitais::ExcluirTodas() {
    if (!IsAdmin()) return;
    if (!Confirm(QStringLiteral("Você realmente deseja excluir todas as digitais cadastradas?")))
        return;
    // Has no WHERE: the rows of every person go, not just those of the user shown.
    run(m_connection, QStringLiteral("DELETE FROM vwDigitais"));
    releitura();
    lbMensagem->setText(QStringLiteral("Digitais excluídas."));
    bgDigital->ExtractTemplate();
}
