/*
 * Builds a settings window whose pages are chosen in a tree and shown in a tab widget with its tab
 * bar hidden. Each page function creates its controls and appends entries to m_ajustes, which pair
 * a page with one lambda that reads a stored value into the controls and one that writes it back.
 * A page is read the first time it is shown, and later edits are recorded in m_alterados. OK
 * validates, then runs the writers of pages that were read within a single transaction. Pages that
 * were never opened therefore cost no reads and cannot overwrite stored values with blank
 * controls.
 */
#include "Lib/Forms/fmDLConfiguracoes.h"

#include "Lib/Configuracao.h"
#include "Lib/DadosGuardados.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Db/Text.h"
#include "Lib/EliminacaoDeAcentos.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmProgresso.h"
#include "Lib/Senhas.h"
#include "Lib/dm.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kSecao = QStringLiteral("CONFIGURAÇÕES");
// Serves both as the object name of the tab widget and as the configuration key under which the
// last page's index is remembered.
const QString kPaginas = QStringLiteral("pcPages");
constexpr int kDiasDeRetencaoPadrao = 90;

// The e-mail settings, in the order their text keeps them.
const char* const kEmail[] = {"Remetente_Nome",      "Remetente_Email", "Servidor_SMTP",
                              "Servidor_SMTP_Porta", "Servidor_Conta",  "Servidor_Senha",
                              "Servidor_Autenticar", "Auditoria_Email", "eMail_Cache"};

// Undoes the quote doubling of quotedValue after GetParam has picked the key out of the text, so a
// stored Loja ""Sul"" shows as Loja "Sul".
QString emailValue(const QString& text, const char* key) {
    return GetParam(text, QString::fromLatin1(key))
        .replace(QLatin1String("\"\""), QLatin1String("\""));
}

// Wraps a value in quotes and doubles the quotes inside it: Loja "Sul" becomes "Loja ""Sul""".
// emailValue reverses the doubling, so the two must change together.
QString quotedValue(const QString& value) {
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// With typedAsIs the field carries the TypedAsIs property. It is set here for paths, addresses,
// accounts, passwords and the history format, whose text matters character by character, and left
// out for the sender's name and the numeric fields.
QLineEdit* edit(const QString& name, QWidget* parent, bool typedAsIs = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (typedAsIs) e->setProperty(TypedAsIs, true);
    return e;
}

QCheckBox* check(const QString& name, const QString& caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// Turns a fraction of a day into a clock time. Subtracting the floor drops whole days and also
// brings negatives into range: -0.25 becomes 0.75, which is 18:00. The final modulo covers
// rounding up to a full day: 0.999999 gives 86400 seconds, which wraps to 00:00 instead of running
// past the day.
QTime timeOfDay(double fraction) {
    const double day = fraction - std::floor(fraction);
    return QTime(0, 0).addSecs(int(std::lround(day * 86400.0)) % 86400);
}

} // namespace

// The page functions must run before the tree is filled, because the nodes are made from the tabs
// that exist by then. The signals are connected before the first node is selected, so that
// selection already shows and reads the starting page.
T_fmDLConfiguracoes::T_fmDLConfiguracoes(QWidget* parent, bool todasAsPaginas)
    : T_fmDL(parent, QStringLiteral("_fmDLConfiguracoes")) {
    setWindowTitle(QStringLiteral("Configurações"));
    // Upper-case typing is switched off in the session while this window lives, and the former
    // value waits in m_caixaAlta. Both done() and the destructor put m_caixaAlta back.
    if (T_dm* module = SessionModule()) {
        m_caixaAlta = module->CaixaAlta;
        module->CaixaAlta = false;
    }
    auto* row = new QHBoxLayout(pnCampos);
    row->setContentsMargins(0, 0, 0, 0);
    tvPages = new QTreeWidget(pnCampos);
    tvPages->setObjectName(QStringLiteral("tvPages"));
    tvPages->setHeaderHidden(true);
    tvPages->setRootIsDecorated(false);
    tvPages->setFixedWidth(170);
    pcPages = new QTabWidget(pnCampos);
    pcPages->setObjectName(kPaginas);
    pcPages->tabBar()->hide();
    pcPages->setDocumentMode(true);
    row->addWidget(tvPages);
    row->addWidget(pcPages, 1);
    criarGeral();
    criarTeclas();
    criarRestaurante();
    criarLancamentos();
    criarEmail();
    criarSeguranca();
    criarTerminal();

    // removeTab takes the page out of the tab widget without deleting it, so its controls and its
    // m_ajustes entries stay valid. With no node in the tree the page is not reached or read, and
    // the save loop skips its entries.
    if (!todasAsPaginas)
        for (QWidget* hidden : {tsTeclas, tsEmail, tsSeguranca})
            pcPages->removeTab(pcPages->indexOf(hidden));
    // Node i is made from tab i, and the currentChanged handler below relies on the two indexes
    // being equal. Tabs must not be added, removed or moved after this loop.
    for (int i = 0; i < pcPages->count(); ++i) {
        auto* node = new QTreeWidgetItem(tvPages, {pcPages->tabText(i)});
        // The page travels as a QObject pointer because that is the type the selection handler
        // asks the variant for before casting it back to QWidget.
        node->setData(0, Qt::UserRole,
                      QVariant::fromValue(static_cast<QObject*>(pcPages->widget(i))));
    }
    connect(tvPages, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (!node) return;
        RunShown([&] {
            MostrarPagina(qobject_cast<QWidget*>(node->data(0, Qt::UserRole).value<QObject*>()));
        });
    });
    // A page brought forward by a refusal of its control gets its node too.
    connect(pcPages, &QTabWidget::currentChanged, this, [this](int index) {
        // Selecting the node leads back to MostrarPagina, which also gets the page read. The
        // exchange between tree and tabs ends by itself, since selecting the node or page that is
        // already current emits no further signal.
        if (index >= 0 && index < tvPages->topLevelItemCount())
            tvPages->setCurrentItem(tvPages->topLevelItem(index));
    });
    // The remembered index may come from a window with more pages. With todasAsPaginas there are
    // seven nodes, otherwise four, so a stored 6 is out of range in the short window and falls
    // back to the first page.
    const int chosen = fm()->ReadConfig(kPaginas, 0);
    tvPages->setCurrentItem(
        tvPages->topLevelItem(chosen >= 0 && chosen < tvPages->topLevelItemCount() ? chosen : 0));
    resize(640, 400);
}

// Covers a window destroyed without passing through done(). After done() it merely assigns the
// same value again.
T_fmDLConfiguracoes::~T_fmDLConfiguracoes() {
    if (T_dm* module = SessionModule()) module->CaixaAlta = m_caixaAlta;
}

// Remembers the current page whatever the result is. The upper-case flag restored here is the one
// found at opening, unless the writer of ckCaixaAlta has replaced m_caixaAlta, in which case the
// new choice takes effect as the window closes.
void T_fmDLConfiguracoes::done(int result) {
    fm()->WriteConfig(kPaginas, tvPages->indexOfTopLevelItem(tvPages->currentItem()));
    if (T_dm* module = SessionModule()) module->CaixaAlta = m_caixaAlta;
    T_fmDL::done(result);
}

// The object name identifies the page; the caption becomes the tab text, which the constructor
// later copies to the tree node. Pages appear in the order of these calls.
QWidget* T_fmDLConfiguracoes::novaPagina(const QString& name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(name);
    pcPages->addTab(page, caption);
    return page;
}

// Any change or click on a setting's control marks it to be written.
void T_fmDLConfiguracoes::acompanhar(QWidget* c) {
    // Filling a control from the stored value emits the same signals as the user's typing. m_lendo
    // is above zero during that filling, so those signals mark nothing. A mark is not withdrawn
    // when the user restores the former value; the setting is then simply written again.
    const auto changed = [this, c] {
        if (m_lendo == 0) m_alterados.insert(c);
    };
    // Check boxes and radio buttons are both caught by QAbstractButton. A control of a type not
    // listed here is connected to nothing, so its edits would never be marked and an entry tied to
    // it would never be written; a new kind of control needs its own branch.
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        connect(b, &QAbstractButton::toggled, this, changed);
    else if (auto* e = qobject_cast<QLineEdit*>(c))
        connect(e, &QLineEdit::textChanged, this, changed);
    else if (auto* t = qobject_cast<QTimeEdit*>(c))
        connect(t, &QTimeEdit::timeChanged, this, changed);
    else if (auto* s = qobject_cast<QSpinBox*>(c))
        connect(s, &QSpinBox::valueChanged, this, changed);
}

// Registers a check box stored as a plain boolean. The lambdas run long after this call has
// returned, so they capture by copy; capturing section, key or defaultValue by reference would
// leave them dangling.
void T_fmDLConfiguracoes::booleano(QCheckBox* c, QWidget* page, const QString& section,
                                   const QString& key, bool defaultValue) {
    acompanhar(c);
    m_ajustes.push_back({c, page,
                         [=] { c->setChecked(ReadComputerConfig(0, section, key, defaultValue)); },
                         [=] { WriteComputerConfig(0, section, key, c->isChecked()); }});
}

// ---- Pages ----------------------------------------------------------------------------------

void T_fmDLConfiguracoes::criarGeral() {
    tsGeral = novaPagina(QStringLiteral("tsGeral"), QStringLiteral("Geral"));
    auto* form = new QVBoxLayout(tsGeral);
    auto* logo = new QGroupBox(QStringLiteral("&Logotipo dos relatórios"), tsGeral);
    auto* logoRow = new QHBoxLayout(logo);
    edLogotipo = edit(QStringLiteral("edLogotipo"), logo, true);
    buLogotipo = new QToolButton(logo);
    buLogotipo->setObjectName(QStringLiteral("buLogotipo"));
    buLogotipo->setText(QStringLiteral("..."));
    logoRow->addWidget(edLogotipo, 1);
    logoRow->addWidget(buLogotipo);
    connect(buLogotipo, &QToolButton::clicked, this,
            [this] { RunShown([this] { buLogotipoClick(); }); });
    acompanhar(edLogotipo);
    // An entry holds, in order, the control whose mark triggers the write, the page it belongs to,
    // the reader and the writer. A null control means that the writer runs whenever its page was
    // read and decides for itself what changed.
    m_ajustes.push_back(
        {edLogotipo, tsGeral,
         [this] {
             edLogotipo->setText(
                 ReadComputerConfig(0, kSecao, QStringLiteral("Logotipo\\Caminho"), QString()));
         },
         [this] {
             // Quotes are removed from the whole path before it is trimmed, so a path pasted as
             // "C:\Imagens\logo.png" is stored without them.
             WriteComputerConfig(0, kSecao, QStringLiteral("Logotipo\\Caminho"),
                                 edLogotipo->text().remove(QLatin1Char('"')).trimmed());
         }});
    auto* typing = new QGroupBox(QStringLiteral("Digitação"), tsGeral);
    auto* typingColumn = new QVBoxLayout(typing);
    ckSemAcentuacao =
        check(QStringLiteral("ckSemAcentuacao"), QStringLiteral("Nao usar &acentuacao"), typing);
    ckCaixaAlta = check(QStringLiteral("ckCaixaAlta"),
                        QStringLiteral("TODAS AS LETRAS EM &MAIÚSCULO"), typing);
    typingColumn->addWidget(ckSemAcentuacao);
    typingColumn->addWidget(ckCaixaAlta);
    acompanhar(ckSemAcentuacao);
    m_ajustes.push_back({ckSemAcentuacao, tsGeral,
                         [this] {
                             // The value read is kept beside the check box because buOKClick later
                             // has to tell a real change from off to on from a box that was
                             // toggled and put back.
                             m_semAcentuacaoLida = ReadComputerConfig(
                                 0, kSecao, QStringLiteral("SemAcentuacao"), true);
                             ckSemAcentuacao->setChecked(m_semAcentuacaoLida);
                         },
                         [this] {
                             WriteComputerConfig(0, kSecao, QStringLiteral("SemAcentuacao"),
                                                 ckSemAcentuacao->isChecked());
                             // The running session follows at once, so the new choice needs no
                             // restart. A session without a module just gets the stored value.
                             if (T_dm* module = SessionModule())
                                 module->SemAcentuacao = ckSemAcentuacao->isChecked();
                         }});
    acompanhar(ckCaixaAlta);
    m_ajustes.push_back({ckCaixaAlta, tsGeral,
                         [this] {
                             ckCaixaAlta->setChecked(
                                 ReadComputerConfig(0, kSecao, QStringLiteral("CaixaAlta"), true));
                         },
                         [this] {
                             WriteComputerConfig(0, kSecao, QStringLiteral("CaixaAlta"),
                                                 ckCaixaAlta->isChecked());
                             // Goes to m_caixaAlta and not to the module, whose flag stays false
                             // until this window closes; done() hands the value over.
                             m_caixaAlta = ckCaixaAlta->isChecked();
                         }});
    form->addWidget(logo);
    form->addWidget(typing);
    form->addStretch();
}

void T_fmDLConfiguracoes::criarTeclas() {
    tsTeclas = novaPagina(QStringLiteral("tsTeclas"), QStringLiteral("Teclas"));
    auto* column = new QVBoxLayout(tsTeclas);
    auto* enter = new QGroupBox(QStringLiteral("<Enter>"), tsTeclas);
    enter->setObjectName(QStringLiteral("rgEnter"));
    auto* options = new QVBoxLayout(enter);
    rbEnterBotao = new QRadioButton(QStringLiteral("&Clique no botão padrão"), enter);
    rbEnterBotao->setObjectName(QStringLiteral("rbEnterBotao"));
    rbEnterCampo = new QRadioButton(QStringLiteral("Mover para o &próximo campo"), enter);
    rbEnterCampo->setObjectName(QStringLiteral("rbEnterCampo"));
    options->addWidget(rbEnterBotao);
    options->addWidget(rbEnterCampo);
    column->addWidget(enter);
    column->addStretch();
    // Tracking one of the two radio buttons is enough. They share a parent and are exclusive, so
    // choosing either one toggles rbEnterCampo as well.
    acompanhar(rbEnterCampo);
    m_ajustes.push_back(
        {rbEnterCampo, tsTeclas,
         [this] {
             // The choice is stored as a boolean: true moves to the next field, false clicks the
             // default button. With nothing stored, true is the default.
             const bool advances = ReadComputerConfig(0, kSecao, QStringLiteral("Enter"), true);
             (advances ? rbEnterCampo : rbEnterBotao)->setChecked(true);
         },
         [this] {
             WriteComputerConfig(0, kSecao, QStringLiteral("Enter"), rbEnterCampo->isChecked());
             if (T_dm* module = SessionModule()) module->EnterAdvances = rbEnterCampo->isChecked();
         }});
}

void T_fmDLConfiguracoes::criarRestaurante() {
    tsRestaurante = novaPagina(QStringLiteral("tsRestaurante"), QStringLiteral("Restaurante"));
    auto* form = new QFormLayout(tsRestaurante);
    edHoraInicial = new QTimeEdit(tsRestaurante);
    edHoraInicial->setObjectName(QStringLiteral("edHoraInicial"));
    edHoraInicial->setDisplayFormat(QStringLiteral("HH:mm"));
    edHoraInicial->setMaximumWidth(90);
    edHoraInicial->setToolTip(QStringLiteral("Os pedidos feitos antes desta hora são do dia de "
                                             "trabalho anterior."));
    form->addRow(QStringLiteral("&Início do dia de trabalho:"), edHoraInicial);
    acompanhar(edHoraInicial);
    m_ajustes.push_back(
        {edHoraInicial, tsRestaurante,
         [this] {
             // The hour is kept as a fraction of a day. The default 7.0 / 24.0 becomes 25200
             // seconds in timeOfDay, which shows as 07:00.
             edHoraInicial->setTime(timeOfDay(
                 ReadComputerConfig(0, kSecao, QStringLiteral("HoraInicial"), 7.0 / 24.0)));
         },
         [this] {
             // The inverse of timeOfDay: 07:30 is 27000000 ms, and divided by the 86400000 ms of a
             // day it is stored as 0.3125.
             WriteComputerConfig(0, kSecao, QStringLiteral("HoraInicial"),
                                 edHoraInicial->time().msecsSinceStartOfDay() / 86400000.0);
         }});
    ckArredondar =
        check(QStringLiteral("ckArredondar"),
              QStringLiteral("&Arredondar os preços totais (senão, truncar)"), tsRestaurante);
    ckBaixaComposicoes =
        check(QStringLiteral("ckBaixaComposicoes"),
              QStringLiteral("Baixar os &componentes dos produtos compostos"), tsRestaurante);
    ckFechamentoDeCaixaDiario = check(QStringLiteral("ckFechamentoDeCaixaDiario"),
                                      QStringLiteral("&Fechamento de caixa diário"), tsRestaurante);
    ckTaxaDeEntregaEServico =
        check(QStringLiteral("ckTaxaDeEntregaEServico"),
              QStringLiteral("A &taxa de entrega é taxa de serviço"), tsRestaurante);
    for (QCheckBox* c :
         {ckArredondar, ckBaixaComposicoes, ckFechamentoDeCaixaDiario, ckTaxaDeEntregaEServico})
        form->addRow(QString(), c);
    booleano(ckArredondar, tsRestaurante, kSecao, QStringLiteral("Arredondar"), false);
    booleano(ckBaixaComposicoes, tsRestaurante, kSecao, QStringLiteral("BaixaComposições"), true);
    booleano(ckFechamentoDeCaixaDiario, tsRestaurante, kSecao,
             QStringLiteral("FechamentoDeCaixaDiário"), true);
    // This setting lives in the section RESTAURANTE, unlike the three above it. Reading it from
    // kSecao would miss the stored value and show the default.
    booleano(ckTaxaDeEntregaEServico, tsRestaurante, QStringLiteral("RESTAURANTE"),
             QStringLiteral("TaxaDeEntregaÉServiço"), false);
    edDiasDeRetencao = new QSpinBox(tsRestaurante);
    edDiasDeRetencao->setObjectName(QStringLiteral("edDiasDeRetencao"));
    edDiasDeRetencao->setRange(1, 3650);
    edDiasDeRetencao->setSuffix(QStringLiteral(" dias"));
    edDiasDeRetencao->setMaximumWidth(130);
    edDiasDeRetencao->setToolTip(QStringLiteral("Os registros de tickets entregues e das linhas "
                                                "recusadas resolvidas são apagados depois disso."));
    form->addRow(QStringLiteral("&Guardar os registros da importação por:"), edDiasDeRetencao);
    acompanhar(edDiasDeRetencao);
    m_ajustes.push_back({edDiasDeRetencao, tsRestaurante,
                         [this] {
                             const int d =
                                 ReadComputerConfig(0, kSecao, QStringLiteral("DiasDeRetenção"),
                                                    kDiasDeRetencaoPadrao);
                             // Zero or a negative number of days shows as the default of 90. A
                             // value above 3650 is cut to 3650 by the range of the spin box.
                             // Neither correction marks the control, so the stored value stays as
                             // it is until the user edits the field.
                             edDiasDeRetencao->setValue(d < 1 ? kDiasDeRetencaoPadrao : d);
                         },
                         [this] {
                             WriteComputerConfig(0, kSecao, QStringLiteral("DiasDeRetenção"),
                                                 edDiasDeRetencao->value());
                         }});
    edFormatoDeHistorico = edit(QStringLiteral("edFormatoDeHistorico"), tsRestaurante, true);
    edFormatoDeHistorico->setMaximumWidth(120);
    form->addRow(QStringLiteral("F&ormato dos históricos:"), edFormatoDeHistorico);
    acompanhar(edFormatoDeHistorico);
    m_ajustes.push_back({edFormatoDeHistorico, tsRestaurante,
                         [this] {
                             edFormatoDeHistorico->setText(ReadComputerConfig(
                                 0, kSecao, QStringLiteral("Históricos\\Formato"), "0.00.00"));
                         },
                         [this] {
                             WriteComputerConfig(0, kSecao, QStringLiteral("Históricos\\Formato"),
                                                 edFormatoDeHistorico->text().trimmed());
                         }});
}

// Ties a check box, a day count and an administrators box to one stored integer. Zero means no
// lock, the absolute value is the number of days, and a negative sign means that administrators
// are locked too. Thirty days including administrators is stored as -30, and without them as 30.
void T_fmDLConfiguracoes::bloqueio(QCheckBox* c, QLineEdit* dias, QLabel* label,
                                   QCheckBox* administradores, QWidget* page, const QString& key) {
    // Passes the state of the lock's box to CtrlAccess for the controls that depend on it. The
    // pointers are captured by copy because this runs on later toggles, after the function has
    // returned.
    const auto follow = [this, c, dias, label, administradores] {
        fm()->CtrlAccess({dias, label, administradores}, c->isChecked());
    };
    connect(c, &QCheckBox::toggled, this, follow);
    acompanhar(c);
    // The three controls are one setting.
    const auto changed = [this, c] {
        // The mark goes to c even when the days or the administrators box changed, because the
        // entry below names c as its control and the save loop looks for nothing else.
        if (m_lendo == 0) m_alterados.insert(c);
    };
    connect(dias, &QLineEdit::textChanged, this, changed);
    connect(administradores, &QCheckBox::toggled, this, changed);
    m_ajustes.push_back(
        {c, page,
         [=] {
             // Reading -30 checks the lock, shows 30 and checks the administrators box. Reading 0
             // unchecks both boxes and leaves the days empty rather than showing a zero.
             const int value = ReadComputerConfig(0, kSecao, key, 0);
             c->setChecked(value != 0);
             dias->setText(value == 0 ? QString() : QString::number(std::abs(value)));
             administradores->setChecked(value < 0);
             // Called explicitly because setChecked emits toggled just when the state changes; a
             // lock that was already unchecked and stays so would not trigger it.
             follow();
         },
         [=] {
             // An unchecked lock is stored as 0 whatever number is still in the field, and the
             // sign has no effect on zero. A checked lock with empty or zero days would also give
             // 0 and read back as unchecked, which is why validar demands at least 1.
             const int d = c->isChecked() ? dias->text().trimmed().toInt() : 0;
             WriteComputerConfig(0, kSecao, key, administradores->isChecked() ? -d : d);
         }});
    // Sets the dependent controls for the initial unchecked state, before the page is first read.
    follow();
}

void T_fmDLConfiguracoes::criarLancamentos() {
    tsLancamentos = novaPagina(QStringLiteral("tsLancamentos"), QStringLiteral("Lançamentos"));
    auto* column = new QVBoxLayout(tsLancamentos);
    auto* box = new QGroupBox(QStringLiteral("Bloquear as alterações anteriores a"), tsLancamentos);
    auto* grid = new QGridLayout(box);
    // Creates one row and stores the new controls in the members passed by reference. bloqueio
    // copies those pointers, so each row has to exist before bloqueio is called for it.
    const auto line = [&](int row, const QString& name, const QString& caption, QCheckBox*& ck,
                          QLineEdit*& ed, QLabel*& lb, QCheckBox*& admins) {
        ck = check(QStringLiteral("ckBloquear") + name, caption, box);
        ed = edit(QStringLiteral("edDias") + name, box);
        // The validator limits typing to whole numbers but lets the field be empty or zero; the
        // lower limit of 1 is applied by validar when OK is pressed.
        ed->setValidator(new QIntValidator(0, 99999, ed));
        ed->setMaximumWidth(70);
        lb = new QLabel(QStringLiteral("Dias"), box);
        lb->setObjectName(QStringLiteral("lbDias") + name);
        admins = check(QStringLiteral("ck") + name + QStringLiteral("Administradores"),
                       QStringLiteral("Inclusive p/ administradores"), box);
        grid->addWidget(ck, row, 0);
        grid->addWidget(ed, row, 1);
        grid->addWidget(lb, row, 2);
        grid->addWidget(admins, row, 3);
    };
    line(0, QStringLiteral("Lancamentos"), QStringLiteral("Lançamentos até"), ckBloquearLancamentos,
         edDiasLancamentos, lbDiasLancamentos, ckLancamentosAdministradores);
    line(1, QStringLiteral("Relatorios"), QStringLiteral("Relatórios até"), ckBloquearRelatorios,
         edDiasRelatorios, lbDiasRelatorios, ckRelatoriosAdministradores);
    column->addWidget(box);
    column->addStretch();
    bloqueio(ckBloquearLancamentos, edDiasLancamentos, lbDiasLancamentos,
             ckLancamentosAdministradores, tsLancamentos, QStringLiteral("BloquearLançamentos"));
    bloqueio(ckBloquearRelatorios, edDiasRelatorios, lbDiasRelatorios, ckRelatoriosAdministradores,
             tsLancamentos, QStringLiteral("BloquearRelatórios"));
}

void T_fmDLConfiguracoes::criarEmail() {
    tsEmail = novaPagina(QStringLiteral("tsEmail"), QStringLiteral("E-mail e Internet"));
    auto* column = new QVBoxLayout(tsEmail);
    auto* mail = new QGroupBox(QStringLiteral("E-mail"), tsEmail);
    auto* form = new QFormLayout(mail);
    edRemetenteNome = edit(QStringLiteral("edRemetenteNome"), mail);
    edRemetenteEmail = edit(QStringLiteral("edRemetenteEmail"), mail, true);
    edServidorSMTP = edit(QStringLiteral("edServidorSMTP"), mail, true);
    edServidorSMTPPorta = edit(QStringLiteral("edServidorSMTPPorta"), mail);
    edServidorSMTPPorta->setValidator(new QIntValidator(0, 65535, edServidorSMTPPorta));
    edServidorConta = edit(QStringLiteral("edServidorConta"), mail, true);
    edServidorSenha = edit(QStringLiteral("edServidorSenha"), mail, true);
    edServidorSenha->setEchoMode(QLineEdit::Password);
    // The field is emptied at every read, so this text tells the user that leaving it blank keeps
    // the stored password.
    edServidorSenha->setPlaceholderText(QStringLiteral("(a gravada não muda)"));
    ckServidorAutenticar = check(QStringLiteral("ckServidorAutenticar"),
                                 QStringLiteral("O servidor requer autenticação"), mail);
    edAuditoriaEmail = edit(QStringLiteral("edAuditoriaEmail"), mail, true);
    ckEmailCache = check(QStringLiteral("ckEmailCache"),
                         QStringLiteral("Guardar uma cópia das mensagens enviadas"), mail);
    form->addRow(QStringLiteral("Nome do remetente:"), edRemetenteNome);
    form->addRow(QStringLiteral("E-mail do remetente:"), edRemetenteEmail);
    form->addRow(QStringLiteral("Servidor SMTP:"), edServidorSMTP);
    form->addRow(QStringLiteral("Porta:"), edServidorSMTPPorta);
    form->addRow(QStringLiteral("Conta:"), edServidorConta);
    form->addRow(QStringLiteral("Senha:"), edServidorSenha);
    form->addRow(QString(), ckServidorAutenticar);
    form->addRow(QStringLiteral("E-mail da auditoria:"), edAuditoriaEmail);
    form->addRow(QString(), ckEmailCache);
    auto* proxy = new QGroupBox(QStringLiteral("Proxy"), tsEmail);
    auto* proxyForm = new QFormLayout(proxy);
    edProxyServidorIP = edit(QStringLiteral("edProxyServidorIP"), proxy, true);
    edProxyPorta = edit(QStringLiteral("edProxyPorta"), proxy);
    edProxyPorta->setValidator(new QIntValidator(0, 65535, edProxyPorta));
    edProxyLogin = edit(QStringLiteral("edProxyLogin"), proxy, true);
    edProxySenha = edit(QStringLiteral("edProxySenha"), proxy, true);
    edProxySenha->setEchoMode(QLineEdit::Password);
    edProxySenha->setPlaceholderText(QStringLiteral("(a gravada não muda)"));
    proxyForm->addRow(QStringLiteral("Servidor:"), edProxyServidorIP);
    proxyForm->addRow(QStringLiteral("Porta:"), edProxyPorta);
    proxyForm->addRow(QStringLiteral("Usuário:"), edProxyLogin);
    proxyForm->addRow(QStringLiteral("Senha:"), edProxySenha);
    column->addWidget(mail);
    column->addWidget(proxy);
    column->addStretch();

    // Each control is tracked separately although the entries below carry no control. gravarEmail
    // and gravarProxy look through m_alterados themselves to find out whether their group changed.
    for (QWidget* w : std::initializer_list<QWidget*>{
             edRemetenteNome, edRemetenteEmail, edServidorSMTP, edServidorSMTPPorta,
             edServidorConta, edServidorSenha, ckServidorAutenticar, edAuditoriaEmail, ckEmailCache,
             edProxyServidorIP, edProxyPorta, edProxyLogin, edProxySenha})
        acompanhar(w);
    // The e-mail page is one setting, read and written as a whole.
    m_ajustes.push_back(
        {nullptr, tsEmail,
         [this] {
             // The whole text is kept in m_email because the password is not put in its field;
             // gravarEmail takes the old one from here when no new one is typed.
             m_email = ReadComputerConfig(0, kSecao, QStringLiteral("EMAIL"), QString());
             edRemetenteNome->setText(emailValue(m_email, kEmail[0]));
             edRemetenteEmail->setText(emailValue(m_email, kEmail[1]));
             edServidorSMTP->setText(emailValue(m_email, kEmail[2]));
             edServidorSMTPPorta->setText(emailValue(m_email, kEmail[3]));
             edServidorConta->setText(emailValue(m_email, kEmail[4]));
             // Clearing happens while m_lendo is raised, so it does not count as the user erasing
             // the password.
             edServidorSenha->clear();
             ckServidorAutenticar->setChecked(emailValue(m_email, kEmail[6]) == QLatin1String("1"));
             edAuditoriaEmail->setText(emailValue(m_email, kEmail[7]));
             ckEmailCache->setChecked(emailValue(m_email, kEmail[8]) == QLatin1String("1"));
         },
         [this] { gravarEmail(); }});
    m_ajustes.push_back(
        {nullptr, tsEmail,
         [this] {
             edProxyServidorIP->setText(
                 ReadComputerConfig(0, kSecao, QStringLiteral("ProxyServidorIP"), QString()));
             edProxyPorta->setText(
                 ReadComputerConfig(0, kSecao, QStringLiteral("ProxyPorta"), QString()));
             edProxyLogin->setText(
                 ReadComputerConfig(0, kSecao, QStringLiteral("ProxyLogin"), QString()));
             // The stored password is held in a member and not shown. The flag set next lets
             // gravarProxy tell an empty stored password from one that was never read.
             m_proxySenha = ReadComputerConfig(0, kSecao, QStringLiteral("ProxySenha"), QString());
             m_proxySenhaLida = true;
             edProxySenha->clear();
         },
         [this] { gravarProxy(); }});
}

void T_fmDLConfiguracoes::criarSeguranca() {
    tsSeguranca = novaPagina(QStringLiteral("tsSeguranca"), QStringLiteral("Segurança"));
    auto* column = new QVBoxLayout(tsSeguranca);
    ckAuditarRelatorios =
        check(QStringLiteral("ckAuditarRelatorios"),
              QStringLiteral("Auditar a visualização e a impressão dos relatórios"), tsSeguranca);
    ckUmSistemaPorPerfil = check(QStringLiteral("ckUmSistemaPorPerfil"),
                                 QStringLiteral("Um sistema aberto por perfil"), tsSeguranca);
    ckLimitarExibicao = check(QStringLiteral("ckLimitarExibicao"),
                              QStringLiteral("Limitar a exibição de registros"), tsSeguranca);
    ckAutorizacaoDePagamento = check(QStringLiteral("ckAutorizacaoDePagamento"),
                                     QStringLiteral("Autorização de pagamento"), tsSeguranca);
    ckAutorizacaoDeCompra = check(QStringLiteral("ckAutorizacaoDeCompra"),
                                  QStringLiteral("Autorização de compra"), tsSeguranca);
    // Several keys have accented letters, so they are converted with fromUtf8 below. fromLatin1,
    // used for the plain ASCII keys elsewhere, would turn each accented letter into two characters
    // and name a different setting.
    const std::pair<QCheckBox*, const char*> settings[] = {
        {ckAuditarRelatorios, "Relatórios\\Auditar"},
        {ckUmSistemaPorPerfil, "UmSistemaPorPerfil"},
        {ckLimitarExibicao, "LimitarExibiçãoDeRegistros"},
        {ckAutorizacaoDePagamento, "AutorizaçãoDePagamento"},
        {ckAutorizacaoDeCompra, "AutorizaçãoDeCompra"}};
    for (const auto& [c, key] : settings) {
        column->addWidget(c);
        booleano(c, tsSeguranca, kSecao, QString::fromUtf8(key), false);
    }
    column->addStretch();
}

void T_fmDLConfiguracoes::criarTerminal() {
    tsTerminal = novaPagina(QStringLiteral("tsTerminal"), QStringLiteral("Terminal"));
    auto* column = new QVBoxLayout(tsTerminal);
    const QString computer = SessionInfo().OSComputerName;
    auto* box =
        new QGroupBox(computer.isEmpty() ? QStringLiteral("Este computador")
                                         : QStringLiteral("Este computador (%1)").arg(computer),
                      tsTerminal);
    auto* form = new QFormLayout(box);
    edIntervalo = new QSpinBox(box);
    edIntervalo->setObjectName(QStringLiteral("edIntervalo"));
    // The range the service accepts; anything else it reads as 3 seconds.
    edIntervalo->setRange(1, 12);
    edIntervalo->setSuffix(QStringLiteral(" segundos"));
    edIntervalo->setMaximumWidth(130);
    edIntervalo->setToolTip(QStringLiteral("A cada quantos segundos o serviço deste computador "
                                           "importa os pedidos dos terminais (de 1 a 12)."));
    form->addRow(QStringLiteral("&Importar os pedidos a cada:"), edIntervalo);
    column->addWidget(box);
    column->addStretch();
    acompanhar(edIntervalo);
    m_ajustes.push_back(
        {edIntervalo, tsTerminal,
         [this] {
             // Read and written under this computer's own ID, while the other pages pass 0, so
             // each computer keeps its own interval. A value outside the range, such as 15, shows
             // as 3; without the test the spin box would cut it to 12.
             const int s = ReadComputerConfig(SessionInfo().ComputerID, QStringLiteral("TERMINAL"),
                                              QStringLiteral("Timer"), 3);
             edIntervalo->setValue(s < 1 || s > 12 ? 3 : s);
         },
         [this] {
             WriteComputerConfig(SessionInfo().ComputerID, QStringLiteral("TERMINAL"),
                                 QStringLiteral("Timer"), edIntervalo->value());
         }});
}

// ---- Showing and saving -------------------------------------------------------------------

void T_fmDLConfiguracoes::MostrarPagina(QWidget* page) {
    // The guard covers a node whose stored pointer does not convert to a widget.
    if (!page) return;
    pcPages->setCurrentWidget(page);
    lerPagina(page);
}

// Runs the readers of one page, once in the life of the window. Coming back to a page does not
// read it again, which is what keeps edits that are not yet saved.
void T_fmDLConfiguracoes::lerPagina(QWidget* page) {
    if (m_lidas.contains(page)) return;
    m_lidas.insert(page);
    // A counter, raised while controls are filled. It has to come down on an exception as well:
    // left raised, it would stop every later edit from being marked, and OK would write none of
    // them.
    ++m_lendo;
    try {
        for (const Ajuste& a : m_ajustes)
            if (a.pagina == page) a.ler();
    } catch (...) {
        --m_lendo;
        throw;
    }
    --m_lendo;
}

void T_fmDLConfiguracoes::buLogotipoClick() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Logotipo"), edLogotipo->text(),
        QStringLiteral("Imagens (*.bmp *.jpg *.jpeg *.png);;Todos os arquivos (*)"));
    // A cancelled file dialog returns an empty name, and the present path is kept. Otherwise
    // setText fires textChanged, which marks the setting just as typing does.
    if (!file.isEmpty()) edLogotipo->setText(file);
}

// Checks the days of each lock that was touched and is switched on. An unchecked lock is stored as
// 0, so its days do not matter. buOKClick calls this before opening the transaction.
void T_fmDLConfiguracoes::validar() {
    const std::pair<QCheckBox*, QLineEdit*> locks[] = {{ckBloquearLancamentos, edDiasLancamentos},
                                                       {ckBloquearRelatorios, edDiasRelatorios}};
    for (const auto& [c, dias] : locks)
        if (m_alterados.contains(c) && c->isChecked())
            ValidateControl(dias, QStringLiteral("Dias"), TValueType::Integer, 1, 99999);
}

// Rebuilds the complete e-mail text from the controls, since all nine values share one stored
// setting. It must run after the page was read; otherwise blank controls would replace the stored
// values.
void T_fmDLConfiguracoes::gravarEmail() {
    static const QSet<QString> changing = {
        QStringLiteral("edRemetenteNome"), QStringLiteral("edRemetenteEmail"),
        QStringLiteral("edServidorSMTP"),  QStringLiteral("edServidorSMTPPorta"),
        QStringLiteral("edServidorConta"), QStringLiteral("edServidorSenha")};
    bool changed = false;
    for (QWidget* w : m_alterados)
        changed = changed || changing.contains(w->objectName());
    if (!changed || !m_lidas.contains(tsEmail)) return;
    // A password is never shown again: the stored one stays unless a new one is typed.
    const QString password = edServidorSenha->text().isEmpty()
                                 ? emailValue(m_email, kEmail[5])
                                 : ScramblePassword(edServidorSenha->text());
    // The order must match kEmail, because the loop below pairs value i with key i. Texts are
    // quoted; the port, held to digits by its validator, and the two flags go in bare. The old
    // password comes from m_email in its stored form, so it is not scrambled a second time.
    const QStringList values = {
        quotedValue(edRemetenteNome->text()),
        quotedValue(edRemetenteEmail->text()),
        quotedValue(edServidorSMTP->text()),
        edServidorSMTPPorta->text().trimmed(),
        quotedValue(edServidorConta->text()),
        quotedValue(password),
        ckServidorAutenticar->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
        quotedValue(edAuditoriaEmail->text()),
        ckEmailCache->isChecked() ? QStringLiteral("1") : QStringLiteral("0")};
    QStringList pairs;
    // The result reads like Remetente_Nome="Loja";...;Servidor_SMTP_Porta=587;...;eMail_Cache=1,
    // the form that emailValue takes apart again.
    for (int i = 0; i < values.size(); ++i)
        pairs << QString::fromLatin1(kEmail[i]) + QLatin1Char('=') + values[i];
    WriteComputerConfig(0, kSecao, QStringLiteral("EMAIL"), pairs.join(QLatin1Char(';')));
}

void T_fmDLConfiguracoes::gravarProxy() {
    bool changed = false;
    for (QWidget* w : {edProxyServidorIP, edProxyPorta, edProxyLogin, edProxySenha})
        changed = changed || m_alterados.contains(w);
    // Without a completed read, m_proxySenha would be empty, and writing it would erase the stored
    // password.
    if (!changed || !m_proxySenhaLida) return;
    // An empty server means no proxy: all four values are then written empty, the password
    // included, whatever the other fields hold.
    const bool none = edProxyServidorIP->text().trimmed().isEmpty();
    const auto write = [&](const char* key, const QString& value) {
        WriteComputerConfig(0, kSecao, QString::fromLatin1(key), none ? QString() : value);
    };
    write("ProxyServidorIP", edProxyServidorIP->text().trimmed());
    write("ProxyPorta", edProxyPorta->text().trimmed());
    write("ProxyLogin", edProxyLogin->text());
    // A blank field writes back the password read earlier, as the placeholder promises, unless the
    // server was emptied.
    write("ProxySenha", edProxySenha->text().isEmpty() ? m_proxySenha : edProxySenha->text());
}

// The order matters: validation comes before anything is written, the settings are committed as
// one unit, and the optional removal of accents follows. An exception at any step skips the base
// class's OK at the end.
void T_fmDLConfiguracoes::buOKClick() {
    validar();
    // True when the box was touched, is now on and was off when read. Toggling it twice leaves it
    // marked but equal to the value read, so no question is asked.
    const bool accentsTurnedOn = m_alterados.contains(ckSemAcentuacao) &&
                                 ckSemAcentuacao->isChecked() && !m_semAcentuacaoLida;
    TConnection& session = Session();
    session.beginTrans();
    try {
        // An entry is written if its page was read and its control is marked. Entries without a
        // control, those of e-mail and proxy, pass as soon as their page was read and do their own
        // test for changes.
        for (const Ajuste& a : m_ajustes)
            if (m_lidas.contains(a.pagina) && (!a.controle || m_alterados.contains(a.controle)))
                a.gravar();
        session.commitTrans();
    } catch (...) {
        // A failure may already have ended the transaction, so it is rolled back just when one is
        // still open. The original exception then goes on to the caller.
        if (session.inTransaction()) session.rollbackTrans();
        throw;
    }
    // What this station keeps of the settings is read again now; the others' at their next
    // cycle.
    DadosGuardados::EsquecerTudo();
    // Asked after the commit, so declining, or a failure in the removal, leaves the new settings
    // stored.
    if (accentsTurnedOn &&
        Confirm(QStringLiteral("A partir de agora os textos são digitados sem acentos.\n\n"
                               "Eliminar também os acentos dos nomes, descrições e observações "
                               "já gravados nos cadastros? Uma cópia de segurança do banco de "
                               "dados é feita antes de gravar."),
                false)) {
        try {
            EliminarAcentuacao(session, [](const QString& tabela, int passo, int passos) {
                // A step equal to the total signals the end and closes the progress display: with
                // five steps, 0 to 4 advance it and 5 closes it.
                if (passo >= passos) return CloseProgress();
                StepProgress(passo, passos,
                             QStringLiteral("Eliminando a acentuação da tabela '%1'.").arg(tabela));
            });
        } catch (...) {
            // An exception can arrive between two steps, before the callback has seen the last
            // one, and the progress display would otherwise stay open.
            CloseProgress();
            throw;
        }
        CloseProgress();
    }
    // Comes last because the base class's handling of OK must follow the writing; any exception
    // above leaves before reaching it.
    T_fmDL::buOKClick();
}
