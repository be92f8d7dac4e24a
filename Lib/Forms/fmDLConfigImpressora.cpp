/*
 * Edits a printer configuration held as one text. The constructor fills the lists, parses the text
 * with TConfigImpressora::Ler and shows it through mostrar; Configuracao does the reverse for the
 * test print and for the result. The two must stay mirror images, field by field, or opening the
 * dialog and pressing OK would change the settings. ConfigurarImpressora runs it all and returns
 * an empty text unless OK was pressed.
 */
#include "Lib/Forms/fmDLConfigImpressora.h"

#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "platform/Messages.h"
#include "platform/Spooler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kDefault = QStringLiteral("(Default)");

// The device list, filled again each time it drops down.
class TListaDeDispositivos : public QComboBox {
public:
    TListaDeDispositivos(QWidget* parent, T_fmDLConfigImpressora* dialog)
        : QComboBox(parent), m_dialog(dialog) {}
    void showPopup() override {
        // The refill has to come before the base call, which opens the list with the items it
        // finds.
        m_dialog->AtualizarDispositivos();
        QComboBox::showPopup();
    }

private:
    // Not owned: the dialog owns this box through the widget tree.
    T_fmDLConfigImpressora* m_dialog;
};

QLineEdit* numero(const QString& name, int minimum, int maximum, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setValidator(new QIntValidator(minimum, maximum, e));
    e->setMaximumWidth(70);
    return e;
}

QCheckBox* tresEstados(const QString& name, const QString& caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    // The third state stands for no choice made, leaving the matter to the printer model.
    c->setTristate(true);
    return c;
}

QComboBox* lista(const QString& name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

// Selects the item of a value; a value the list does not offer is added, so that it is kept.
void escolher(QComboBox* c, const QVariant& value, const QString& text) {
    // If code page 437 is configured and not offered, an item "437" is added at the end and
    // selected; without it the index would be -1 and the value lost on OK.
    int at = c->findData(value);
    if (at < 0) {
        c->addItem(text, value);
        at = c->count() - 1;
    }
    c->setCurrentIndex(at);
}

// An empty box, or a lone minus sign that the validator lets stand while typing, reads as 0.
int valor(const QLineEdit* e) {
    return e->text().trimmed().toInt();
}

// The counterpart of valor: 0 is shown as an empty box and read back as 0, while -1 stays "-1".
QString texto(int value) {
    return value == 0 ? QString() : QString::number(value);
}

// No value becomes the middle state, and opcao turns the middle state back into no value.
Qt::CheckState estado(const std::optional<bool>& value) {
    if (!value) return Qt::PartiallyChecked;
    return *value ? Qt::Checked : Qt::Unchecked;
}

std::optional<bool> opcao(const QCheckBox* c) {
    if (c->checkState() == Qt::PartiallyChecked) return std::nullopt;
    return c->checkState() == Qt::Checked;
}

} // namespace

T_fmDLConfigImpressora::T_fmDLConfigImpressora(const QString& configuracao, bool nomesDeRede,
                                               QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLConfigImpressora")), m_nomesDeRede(nomesDeRede) {
    setWindowTitle(QStringLiteral("Configurações de impressora"));
    auto* grid = new QGridLayout(pnCampos);
    cbPorta = new TListaDeDispositivos(pnCampos, this);
    cbPorta->setObjectName(QStringLiteral("cbPorta"));
    cbPorta->setEditable(true);
    cbPorta->setInsertPolicy(QComboBox::NoInsert);
    cbPorta->setMinimumWidth(280);
    // A queue's name, an address or a file's path stands as typed.
    cbPorta->lineEdit()->setProperty(TypedAsIs, true);
    cbPorta->setToolTip(QStringLiteral("Uma impressora instalada, \"socket://endereço:porta\" "
                                       "(impressora de rede) ou o caminho de um dispositivo "
                                       "(/dev/usb/lp0)."));
    cbDriver = lista(QStringLiteral("cbDriver"), pnCampos);
    // The data of a default entry is what the configuration holds when nothing is chosen: an empty
    // text here, 0 for the buffer and the wait.
    cbDriver->addItem(kDefault, QString());
    for (const QString& model : ModelosDeImpressora())
        cbDriver->addItem(model, model);
    edLinhas = numero(QStringLiteral("edLinhas"), 0, 9999, pnCampos);
    edColunas = numero(QStringLiteral("edColunas"), 0, 999, pnCampos);
    // The one number field that accepts -1, which means that nothing is printed.
    edCopias = numero(QStringLiteral("edCopias"), -1, 99, pnCampos);
    edCopias->setToolTip(QStringLiteral("-1: não imprime."));
    edEjetar = numero(QStringLiteral("edEjetar"), 0, 999, pnCampos);
    cbCodePage = lista(QStringLiteral("cbCodePage"), pnCampos);
    // The default is -1 here, because 0 is a real choice: printing without accents.
    cbCodePage->addItem(kDefault, -1);
    cbCodePage->addItem(QStringLiteral("0 (sem acentos)"), 0);
    cbCodePage->addItem(QStringLiteral("850 (com acentos)"), 850);
    cbBuffer = lista(QStringLiteral("cbBuffer"), pnCampos);
    cbBuffer->addItem(kDefault, 0);
    for (const int size : TamanhosDeBuffer())
        cbBuffer->addItem(QString::number(size), size);
    cbWait = lista(QStringLiteral("cbWait"), pnCampos);
    cbWait->addItem(kDefault, 0);
    for (int s = 1; s <= 30; ++s)
        cbWait->addItem(QString::number(s), s);

    const auto label = [this](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, pnCampos);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&Porta de impressão:"), cbPorta), 0, 0);
    grid->addWidget(cbPorta, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("&Modelo:"), cbDriver), 1, 0);
    grid->addWidget(cbDriver, 1, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("&Linhas por página:"), edLinhas), 2, 0);
    grid->addWidget(edLinhas, 2, 1);
    grid->addWidget(label(QStringLiteral("C&olunas:"), edColunas), 2, 2);
    grid->addWidget(edColunas, 2, 3);
    grid->addWidget(label(QStringLiteral("Có&pias:"), edCopias), 3, 0);
    grid->addWidget(edCopias, 3, 1);
    grid->addWidget(label(QStringLiteral("Linhas ao &ejetar:"), edEjetar), 3, 2);
    grid->addWidget(edEjetar, 3, 3);
    grid->addWidget(label(QStringLiteral("Página de &código:"), cbCodePage), 4, 0);
    grid->addWidget(cbCodePage, 4, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("&Buffer (bytes):"), cbBuffer), 5, 0);
    grid->addWidget(cbBuffer, 5, 1);
    grid->addWidget(label(QStringLiteral("Espera (se&gundos):"), cbWait), 5, 2);
    grid->addWidget(cbWait, 5, 3);

    auto* recursos = new QGroupBox(QStringLiteral("Recursos da impressora"), pnCampos);
    recursos->setObjectName(QStringLiteral("gbRecursos"));
    auto* checks = new QGridLayout(recursos);
    ckCondensado =
        tresEstados(QStringLiteral("ckCondensado"), QStringLiteral("Co&ndensado"), recursos);
    ckExpandido =
        tresEstados(QStringLiteral("ckExpandido"), QStringLiteral("E&xpandido"), recursos);
    ckCodigoDeBarras = tresEstados(QStringLiteral("ckCodigoDeBarras"),
                                   QStringLiteral("Código de ba&rras"), recursos);
    ckGuilhotina =
        tresEstados(QStringLiteral("ckGuilhotina"), QStringLiteral("Cor&tar papel"), recursos);
    checks->addWidget(ckCondensado, 0, 0);
    checks->addWidget(ckExpandido, 0, 1);
    checks->addWidget(ckCodigoDeBarras, 1, 0);
    checks->addWidget(ckGuilhotina, 1, 1);
    recursos->setToolTip(QStringLiteral("Marcado: usa; desmarcado: não usa; indefinido: como o "
                                        "modelo da impressora."));
    grid->addWidget(recursos, 6, 0, 1, 4);

    buTeste = new QPushButton(QStringLiteral("Teste >>"), pnBotoes);
    buTeste->setObjectName(QStringLiteral("buTeste"));
    buTeste->setFocusPolicy(Qt::TabFocus);
    buTeste->setAutoDefault(false);
    // Position 0 puts the test button before the buttons already there. The cast requires pnBotoes
    // to be laid out by a QHBoxLayout.
    static_cast<QHBoxLayout*>(pnBotoes->layout())->insertWidget(0, buTeste);
    connect(buTeste, &QPushButton::clicked, this, [this] { RunShown([this] { buTesteClick(); }); });

    AtualizarDispositivos();
    // Comes after the lists are filled: escolher would otherwise miss the offered items and add
    // duplicates.
    mostrar(TConfigImpressora::Ler(configuracao));
}

void T_fmDLConfigImpressora::AtualizarDispositivos() {
    // Clearing the box also clears its edit text, and the first item added to an empty box becomes
    // the current one. The text is therefore kept here and put back at the end.
    const QString typed = cbPorta->currentText();
    cbPorta->clear();
    for (const QString& name : Spooler::InstalledPrinters())
        cbPorta->addItem(DispositivoInstalado(name, m_nomesDeRede, SessionInfo().OSComputerName));
    cbPorta->addItems(DispositivosEspeciais());
    // Drops the selection that filling the list made, so that no device counts as chosen by
    // itself.
    cbPorta->setCurrentIndex(-1);
    cbPorta->setEditText(typed);
}

// Lines, columns and lines to eject show as blank when zero or negative, so a stored -5 is read
// back as 0. The copies are passed on unchanged because -1 has a meaning there.
void T_fmDLConfigImpressora::mostrar(const TConfigImpressora& c) {
    cbPorta->setEditText(c.Dispositivo);
    escolher(cbDriver, c.Driver, c.Driver);
    edLinhas->setText(texto(c.Linhas > 0 ? c.Linhas : 0));
    edColunas->setText(texto(c.Colunas > 0 ? c.Colunas : 0));
    edCopias->setText(texto(c.Copias));
    edEjetar->setText(texto(c.Ejetar > 0 ? c.Ejetar : 0));
    // Any negative code page selects the default entry, whose data is -1.
    escolher(cbCodePage, c.CodePage < 0 ? -1 : c.CodePage, QString::number(c.CodePage));
    escolher(cbBuffer, c.Buffer, QString::number(c.Buffer));
    escolher(cbWait, c.Wait, QString::number(c.Wait));
    ckCondensado->setCheckState(estado(c.Condensado));
    ckExpandido->setCheckState(estado(c.Expandido));
    ckCodigoDeBarras->setCheckState(estado(c.CodigoDeBarras));
    ckGuilhotina->setCheckState(estado(c.Guilhotina));
    // Settings that have no control here are kept aside, so that Configuracao can write them back.
    m_outras = c.Outras;
}

// Builds the text from the controls as they stand, whether or not OK was pressed, so the test
// print can use settings not yet accepted.
QString T_fmDLConfigImpressora::Configuracao() const {
    TConfigImpressora c;
    c.Dispositivo = cbPorta->currentText().trimmed();
    c.Driver = cbDriver->currentData().toString();
    c.Linhas = valor(edLinhas);
    c.Colunas = valor(edColunas);
    c.Copias = valor(edCopias);
    c.Ejetar = valor(edEjetar);
    c.CodePage = cbCodePage->currentData().toInt();
    c.Buffer = cbBuffer->currentData().toInt();
    c.Wait = cbWait->currentData().toInt();
    c.Condensado = opcao(ckCondensado);
    c.Expandido = opcao(ckExpandido);
    c.CodigoDeBarras = opcao(ckCodigoDeBarras);
    c.Guilhotina = opcao(ckGuilhotina);
    c.Outras = m_outras;
    return c.Texto();
}

QString T_fmDLConfigImpressora::Resultado() const {
    // The controls stay as OK left them once the dialog has closed.
    return fm()->OkPressed ? Configuracao() : QString();
}

// Spaces alone count as no port. Nothing is returned to the callers, so halting them is left to
// ShowControlError.
void T_fmDLConfigImpressora::exigirPorta() {
    if (cbPorta->currentText().trimmed().isEmpty())
        ShowControlError(cbPorta, QStringLiteral("Por favor, informe a porta de impressão."));
}

void T_fmDLConfigImpressora::buTesteClick() {
    // Tested before the port: with -1 copies the user gets this warning even if the port is blank.
    if (valor(edCopias) == -1) {
        ShowWarning(QStringLiteral("Caro usuário, quando o número de cópias é \"-1\" não há "
                                   "impressão."));
        return;
    }
    exigirPorta();
    ImprimirTeste(Configuracao());
}

void T_fmDLConfigImpressora::buOKClick() {
    exigirPorta();
    T_dl::buOKClick();
}

QString ConfigurarImpressora(const QString& configuracao, bool nomesDeRede, QWidget* parent) {
    // The dialog is still alive after exec() returns, so its controls can be read for the result.
    T_fmDLConfigImpressora dialog(configuracao, nomesDeRede, parent);
    dialog.exec();
    return dialog.Resultado();
}
