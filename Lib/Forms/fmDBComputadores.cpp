/*
 * Sets up the register window for the rows of vwComputadores and the dialog that holds the further
 * settings of one computer. The window's controls are bound to dsDados, and state and data changes
 * of that source lead to atualizar(), which decides from the current record what may be used. A
 * save raises a flag before the post and takes it down after it, and from there the dialog is
 * opened once control is back in the event loop. The dialog fills its pages from a
 * TConfiguracoesAdicionais made for the computer and its unit, and copies them back and stores
 * them on OK.
 */
#include "Lib/Forms/fmDBComputadores.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/dmPAF.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmDLConfigImpressora.h"
#include "platform/Clock.h"
#include "platform/Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>

namespace {

// Items and values are paired by position, so when values is given it must have the order and
// length of items. The kind list, for instance, pairs its second caption with "3". The field is
// bound last, once both lists are in place.
TDBComboBox* choices(TDataSource* source, const QString& field, const QString& name,
                     const QStringList& items, const QStringList& values = {}) {
    auto* c = new TDBComboBox;
    c->setObjectName(name);
    c->addItems(items);
    c->values = values;
    c->bind(source, field);
    return c;
}

// The fiscal printer models and their numbers.
const QStringList kModelosFiscais = {
    QStringLiteral("Bematech"),  QStringLiteral("Sweda"),   QStringLiteral("Daruma"),
    QStringLiteral("Schalter"),  QStringLiteral("Mecaf"),   QStringLiteral("Yanco"),
    QStringLiteral("DataRegis"), QStringLiteral("Urano"),   QStringLiteral("ICash"),
    QStringLiteral("Quattro"),   QStringLiteral("FiscNET"), QStringLiteral("Epson"),
    QStringLiteral("NCR"),       QStringLiteral("SwedaSTX")};

// The unit of the computer this session runs on.
QVariant unidadeAtual() {
    // Finds the unit through the session's own computer number, not through the record on screen.
    // The number is formatted from an integer, so the condition needs no quoting.
    return LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("UnidadeID"),
                       QStringLiteral("ComputadorID = ") +
                           QString::number(SessionInfo().ComputerID));
}

} // namespace

T_fmDBComputadores::T_fmDBComputadores(QWidget* parent)
    : T_fmDB(parent, QStringLiteral("_fmDBComputadores")) {
    setWindowTitle(QStringLiteral("Computadores"));
    tbDados.setTableName(QStringLiteral("vwComputadores"));
    // The captions of the sheet's columns, of the index chooser and of the filters.
    tbDados.fieldSetup = [setup = tbDados.fieldSetup](TDataField& f) {
        // The capture copies the setup that was there before this assignment, and it runs first.
        // The base's own preparation of the fields is kept, and the captions below win where both
        // set a label.
        if (setup) setup(f);
        // Static, so the table is built at the first field and then shared by later fields and
        // windows.
        static const QHash<QString, QString> captions = {
            {QStringLiteral("ComputadorID"), QStringLiteral("Código")},
            {QStringLiteral("ComputadorNome"), QStringLiteral("Descrição")},
            {QStringLiteral("ComputadorNomeSO"), QStringLiteral("Computador")},
            {QStringLiteral("Impressora"), QStringLiteral("Impressora")},
            {QStringLiteral("UnidadeID"), QStringLiteral("Unidade")},
            {QStringLiteral("SetorID"), QStringLiteral("Setor")},
            {QStringLiteral("Caixa"), QStringLiteral("Caixa")},
            {QStringLiteral("ContaCorrenteID"), QStringLiteral("Conta corrente")},
            {QStringLiteral("Tipo"), QStringLiteral("Tipo")},
            {QStringLiteral("Turnos"), QStringLiteral("Turnos")},
            {QStringLiteral("ECFFabricante"), QStringLiteral("Impressora fiscal")},
            {QStringLiteral("ECFPorta"), QStringLiteral("Porta")},
            {QStringLiteral("CaixaGrupo"), QStringLiteral("Grupo de caixas")},
            {QStringLiteral("Ativo"), QStringLiteral("Ativo")}};
        // A field without an entry here keeps the label it already had.
        const auto it = captions.constFind(f.fieldName());
        if (it != captions.constEnd()) f.setDisplayLabel(*it);
    };
    auto* grid = new QGridLayout(pnCampos);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(10);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The row the next controls go on. The helper below reads it by reference but does not advance
    // it, so two label and control pairs can share a row; the calls that follow move it on
    // themselves.
    int row = 0;
    // Puts the label in the given column and the control in the one after it. The span counts from
    // the control's column: a span of 3 from column 0 covers columns 1 to 3, while a span of 2
    // leaves column 3 free for a button.
    const auto add = [&](int column, const QString& caption, QWidget* control, int span = 1) {
        auto* label = new QLabel(caption, pnCampos);
        label->setBuddy(control);
        grid->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, row, column + 1, 1, span);
    };
    edCodigo =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("ComputadorID"), QStringLiteral("edCodigo"));
    edDescricao = BoundControl<TDBEdit>(dsDados, QStringLiteral("ComputadorNome"),
                                        QStringLiteral("edDescricao"));
    edComputador = BoundControl<TDBEdit>(dsDados, QStringLiteral("ComputadorNomeSO"),
                                         QStringLiteral("edComputador"));
    edImpressora = BoundControl<TDBEdit>(dsDados, QStringLiteral("Impressora"),
                                         QStringLiteral("edImpressora"));
    edImpressora->setProperty(TypedAsIs, true);
    cbUnidade = SharedLookup(dsDados, QStringLiteral("UnidadeID"), QStringLiteral("Unidades"),
                             QStringLiteral("UnidadeID"), QStringLiteral("UnidadeNome"),
                             QStringLiteral("DrawRxLookupUnidade"), QStringLiteral("cbUnidade"));
    cbSetor = SharedLookup(dsDados, QStringLiteral("SetorID"), QStringLiteral("Setores"),
                           QStringLiteral("SetorID"), QStringLiteral("SetorNome"),
                           QStringLiteral("DrawRxLookupSetor"), QStringLiteral("cbSetor"));
    ckCaixa = new TDBCheckBox(QStringLiteral("Caixa"));
    ckCaixa->setObjectName(QStringLiteral("ckCaixa"));
    ckCaixa->bind(dsDados, QStringLiteral("Caixa"));
    cbContaCorrente = SharedLookup(
        dsDados, QStringLiteral("ContaCorrenteID"), QStringLiteral("ContasCorrentes"),
        QStringLiteral("ContaCorrenteID"), QStringLiteral("ContaCorrenteNome"),
        QStringLiteral("DrawRxLookupContaCorrente"), QStringLiteral("cbContaCorrente"));
    // The stored numbers are 1 and 3, not the positions in the list. The handler for "Caixa"
    // writes the 1, and atualizar() tests for the 3, so a change here must be made there too.
    cbTipo =
        choices(dsDados, QStringLiteral("Tipo"), QStringLiteral("cbTipo"),
                {QStringLiteral("Sem autorização fiscal"), QStringLiteral("Impressora fiscal")},
                {QStringLiteral("1"), QStringLiteral("3")});
    // The fourteen model names take the numbers 2 to 15 by position: the first is stored as 2, the
    // fourth as 5, the last as 15. A new model belongs at the end with this range extended; put in
    // the middle, it would change what the numbers already saved mean.
    QStringList numbers;
    for (int n = 2; n <= 15; ++n)
        numbers << QString::number(n);
    cbImpressoraFiscal = choices(dsDados, QStringLiteral("ECFFabricante"),
                                 QStringLiteral("cbImpressoraFiscal"), kModelosFiscais, numbers);
    QStringList ports;
    for (int n = 1; n <= 9; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    cbECFPorta = choices(dsDados, QStringLiteral("ECFPorta"), QStringLiteral("cbECFPorta"), ports);
    edTurnos = BoundControl<TDBEdit>(dsDados, QStringLiteral("Turnos"), QStringLiteral("edTurnos"));
    // An empty field means no limit on the shifts, which is why atualizar() does not make it
    // required.
    edTurnos->setPlaceholderText(QStringLiteral("(Ilimitado)"));
    edGrupo =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("CaixaGrupo"), QStringLiteral("edGrupo"));
    ckAtivo = new TDBCheckBox(QStringLiteral("Ativo"));
    ckAtivo->setObjectName(QStringLiteral("ckAtivo"));
    ckAtivo->bind(dsDados, QStringLiteral("Ativo"));

    buLocalizarNaRede = new QPushButton(QStringLiteral("Localizar na rede..."), pnCampos);
    buLocalizarNaRede->setObjectName(QStringLiteral("buLocalizarNaRede"));
    buConfigurarImpressora = new QPushButton(QStringLiteral("Configurar impressora..."), pnCampos);
    buConfigurarImpressora->setObjectName(QStringLiteral("buConfigurarImpressora"));
    buConfiguracoesAdicionais =
        new QPushButton(QStringLiteral("Configurações adicionais..."), pnCampos);
    buConfiguracoesAdicionais->setObjectName(QStringLiteral("buConfiguracoesAdicionais"));
    // In a Qt dialog a push button is auto-default unless told otherwise, so Enter in a field
    // could press one of these.
    for (QPushButton* b : {buLocalizarNaRede, buConfigurarImpressora, buConfiguracoesAdicionais})
        b->setAutoDefault(false);

    add(0, QStringLiteral("Código:"), edCodigo);
    // The increment takes effect after the widget is placed, so the check box shares the row of
    // the code added just before it. The buttons further down are placed the same way.
    grid->addWidget(ckAtivo, row++, 3);
    add(0, QStringLiteral("Descrição:"), edDescricao, 3);
    ++row;
    add(0, QStringLiteral("Computador:"), edComputador, 2);
    grid->addWidget(buLocalizarNaRede, row++, 3);
    add(0, QStringLiteral("Impressora:"), edImpressora, 2);
    grid->addWidget(buConfigurarImpressora, row++, 3);
    add(0, QStringLiteral("Unidade:"), cbUnidade);
    add(2, QStringLiteral("Setor:"), cbSetor);
    ++row;
    grid->addWidget(ckCaixa, row, 1);
    add(2, QStringLiteral("Conta corrente:"), cbContaCorrente);
    ++row;
    add(0, QStringLiteral("Tipo:"), cbTipo);
    add(2, QStringLiteral("Turnos:"), edTurnos);
    ++row;
    add(0, QStringLiteral("Impressora Fiscal:"), cbImpressoraFiscal);
    add(2, QStringLiteral("Porta:"), cbECFPorta);
    ++row;
    add(0, QStringLiteral("Grupo de caixas:"), edGrupo);
    ++row;
    grid->addWidget(buConfiguracoesAdicionais, row++, 1, 1, 2, Qt::AlignLeft);
    // The row after the last control takes the spare height, which keeps the controls together at
    // the top.
    grid->setRowStretch(row, 1);

    connect(buLocalizarNaRede, &QPushButton::clicked, this,
            [this] { RunShown([this] { LocalizarNaRede(); }); });
    connect(buConfigurarImpressora, &QPushButton::clicked, this,
            [this] { RunShown([this] { ConfigurarImpressora(); }); });
    connect(buConfiguracoesAdicionais, &QPushButton::clicked, this,
            [this] { RunShown([this] { ConfiguracoesAdicionais(); }); });
    connect(dsDados, &TDataSource::stateChange, this,
            [this] { RunShown([this] { atualizar(); }); });
    // The field can be null, so it is tested before its name is read. The kind is set before
    // atualizar() runs, so the access to the controls is worked out from the new kind.
    connect(dsDados, &TDataSource::dataChange, this, [this](TDataField* field) {
        RunShown([this, field] {
            // Ticking "Caixa" makes an empty kind "Sem autorização fiscal".
            if (field && field->fieldName() == QLatin1String("Caixa") && field->asBoolean()) {
                TDataField& tipo = tbDados.dataFieldByName(QStringLiteral("Tipo"));
                // A null and a 0 both count as empty. A kind already chosen stays: with 3 stored,
                // ticking the box again leaves 3. Writing the kind cannot lead back into this
                // branch, which answers to "Caixa" alone.
                if (tipo.isNull() || tipo.asInteger() == 0) tipo.setValue(1);
            }
            atualizar();
        });
    });
    tbDados.BeforePost = [this](TTable& t) {
        // Read once, so a new record gets exactly the same time in both fields. Later saves move
        // "Edicao" and leave "Inclusao" as it was.
        const QDateTime now = Clock::Now().toQDateTime();
        if (t.state() == TDataSetState::Insert)
            t.dataFieldByName(QStringLiteral("Inclusao")).setValue(now);
        t.dataFieldByName(QStringLiteral("Edicao")).setValue(now);
        TDataField& computer = t.dataFieldByName(QStringLiteral("ComputadorNomeSO"));
        // Stored trimmed and in capitals, so " caixa01 " becomes "CAIXA01".
        // PerfilDesteComputador() looks for the name in capitals and relies on this form. A null
        // name stays null.
        if (!computer.isNull()) computer.setValue(computer.asString().trimmed().toUpper());
        // Tells the handler after the post that a save has gone through here.
        m_abrirAdicionais = true;
    };
    // Copied before the handler is replaced, so the earlier one still runs, and runs first.
    // Reading tbDados.AfterPost inside the new handler would find the new handler itself.
    const auto afterPost = tbDados.AfterPost;
    tbDados.AfterPost = [this, afterPost](TTable& t) {
        if (afterPost) afterPost(t);
        // The additional settings follow each save, when they can be opened.
        if (!m_abrirAdicionais) return;
        // Taken down before the dialog is scheduled, so one save opens it at most once.
        m_abrirAdicionais = false;
        // The zero timer lets the post and its callers finish before a modal dialog starts. With
        // the window as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] {
            // Refreshes the button, whose enabled state is the test that follows. If a new record
            // has been started in the meantime the button is disabled, and if the window has been
            // hidden the button is not visible; in both cases the dialog stays closed.
            atualizar();
            if (buConfiguracoesAdicionais->isEnabled() && buConfiguracoesAdicionais->isVisible())
                RunShown([this] { ConfiguracoesAdicionais(); });
        });
    };
    resize(640, 460);
}

// Makes the window for the computer the session runs on. The same name, in capitals as BeforePost
// stores it, serves as the key to look for and as the default of a new record, so a profile
// started here already belongs to this computer. The window is returned without being shown, which
// is left to the caller.
T_fmDBComputadores* T_fmDBComputadores::PerfilDesteComputador(QWidget* parent) {
    auto* w = new T_fmDBComputadores(parent);
    const QString computer = SessionInfo().OSComputerName.toUpper();
    w->KeyFieldNames = QStringLiteral("ComputadorNomeSO");
    w->KeyFieldValues = computer;
    w->DefaultFieldNames = QStringLiteral("ComputadorNomeSO");
    w->DefaultFieldValues = computer;
    // Without a profile of its own, this computer's starts.
    QTimer::singleShot(0, w, [w] {
        if (w->tbDados.active() && w->tbDados.isEmpty()) RunShown([w] { w->Adicionar(); });
    });
    return w;
}

// Completes what the base puts into a new record. The base runs first because its default values
// may already name the unit, and the unit below is filled in only when it is still null.
void T_fmDBComputadores::NewRecord(TTable& t) {
    T_fmDB::NewRecord(t);
    // While searching, the record holds what is looked for, and these defaults would become
    // conditions of the search.
    if (SearchMode()) return;
    t.dataFieldByName(QStringLiteral("Ativo")).setValue(true);
    t.dataFieldByName(QStringLiteral("Status")).setValue(0);
    t.dataFieldByName(QStringLiteral("Caixa")).setValue(false);
    if (t.dataFieldByName(QStringLiteral("UnidadeID")).isNull())
        t.dataFieldByName(QStringLiteral("UnidadeID")).setValue(unidadeAtual());
    // Put off until the current call has ended, so the controls are set from the record with its
    // defaults in place.
    QTimer::singleShot(0, this, [this] { RunShown([this] { atualizar(); }); });
}

// Works out which buttons and fields can be used from the table's state and the current record. It
// runs on state and data changes, after a new record and after a save, so it must give the same
// result however often it is called, and it writes nothing to the record.
void T_fmDBComputadores::atualizar() {
    const TDataSetState state = tbDados.state();
    const bool working =
        !SearchMode() && (state == TDataSetState::Browse || state == TDataSetState::Edit ||
                          state == TDataSetState::Insert);
    buLocalizarNaRede->setEnabled(working);
    buConfigurarImpressora->setEnabled(working);
    // The settings belong to a saved computer. A record being inserted may already carry its
    // number, so Insert is ruled out by state and not by the key alone. The field is looked up
    // last, after the tests that there is a row to read.
    buConfiguracoesAdicionais->setEnabled(
        !SearchMode() && (state == TDataSetState::Browse || state == TDataSetState::Edit) &&
        !tbDados.isEmpty() && !tbDados.dataFieldByName(QStringLiteral("ComputadorID")).isNull());
    // Without a current record there are no values to go by, so the fields keep the access they
    // had. An empty table outside Browse goes on, since its first record may be the one being
    // typed.
    if (!tbDados.active() || (tbDados.isEmpty() && state == TDataSetState::Browse)) return;
    const bool caixa = tbDados.dataFieldByName(QStringLiteral("Caixa")).asBoolean();
    // A cashier computer names its cash account and its kind; its shifts and group may stay
    // empty (unlimited, none).
    fm()->CtrlAccess({cbContaCorrente, cbTipo}, caixa, coSetRequired);
    fm()->CtrlAccess({edTurnos, edGrupo}, caixa);
    // The fiscal printer and its port need both conditions. With the box ticked and kind 1, the
    // account and kind are open but these two are not; with kind 3 and the box unticked, they are
    // closed as well.
    const bool fiscal = caixa && tbDados.dataFieldByName(QStringLiteral("Tipo")).asInteger() == 3;
    fm()->CtrlAccess({cbImpressoraFiscal, cbECFPorta}, fiscal);
}

// There is no browsing of the network's computers here: the name offered is this computer's.
void T_fmDBComputadores::LocalizarNaRede() {
    // Only a browsed record has to be put into editing; one being edited or inserted already takes
    // values, and the button is disabled in other states.
    if (tbDados.state() == TDataSetState::Browse) tbDados.edit();
    tbDados.dataFieldByName(QStringLiteral("ComputadorNomeSO"))
        .setValue(SessionInfo().OSComputerName.toUpper());
    edComputador->setFocus();
    // The offered name is left selected, so typing replaces it at once.
    edComputador->selectAll();
}

void T_fmDBComputadores::ConfigurarImpressora() {
    TDataField& field = tbDados.dataFieldByName(QStringLiteral("Impressora"));
    // The leading colons are needed: inside the class the plain name means this method, which
    // would hide the free function that shows the printer settings.
    const QString text = ::ConfigurarImpressora(field.asString(), false, this);
    // An empty result changes nothing, and since editing starts only after this test, a browsed
    // record is not left in edit mode for no reason.
    if (text.isEmpty()) return;
    if (tbDados.state() == TDataSetState::Browse) tbDados.edit();
    field.setValue(text);
}

// Opens the settings of the current record, with the unit as it stands in the record, and waits
// until the dialog is closed. It runs from the button and after a save. A number of 0 or less
// names no computer, so no dialog is made.
void T_fmDBComputadores::ConfiguracoesAdicionais() {
    const qint64 computador = tbDados.dataFieldByName(QStringLiteral("ComputadorID")).asInteger();
    const qint64 unidade = tbDados.dataFieldByName(QStringLiteral("UnidadeID")).asInteger();
    if (computador <= 0) return;
    T_fmDBComputadores_CA dialog(computador, unidade, this);
    dialog.exec();
}

// ---- Additional settings ------------------------------------------------------------------

T_fmDBComputadores_CA::T_fmDBComputadores_CA(qint64 computador, qint64 unidade, QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDBComputadores_CA")),
      m_cfg(std::make_unique<TConfiguracoesAdicionais>(Session(), computador, unidade)) {
    // The settings object was made before this body began, so the pages below can be filled from
    // it as they are built.
    setWindowTitle(QStringLiteral("Configuações Adicionais"));
    auto* column = new QVBoxLayout(pnCampos);
    auto* pages = new QTabWidget(pnCampos);
    pages->setObjectName(QStringLiteral("pcPaginas"));
    column->addWidget(pages);

    auto* scale = new QWidget;
    scale->setObjectName(QStringLiteral("tsBalanca"));
    pages->addTab(scale, QStringLiteral("Balança"));
    auto* form = new QGridLayout(scale);
    ckAtiva = new QCheckBox(QStringLiteral("Ativa"), scale);
    ckAtiva->setObjectName(QStringLiteral("ckAtiva"));
    cbPorta = new QComboBox(scale);
    cbPorta->setObjectName(QStringLiteral("cbPorta"));
    // The ports are in order from 1, so the stored number is the position plus one; the reading
    // and the saving below both depend on that.
    for (int n = 1; n <= 16; ++n)
        cbPorta->addItem(QStringLiteral("COM%1:").arg(n));
    cbModelo = new QComboBox(scale);
    cbModelo->setObjectName(QStringLiteral("cbModelo"));
    cbModelo->addItems(TConfiguracoesAdicionais::Modelos());
    cbBaudRate = new QComboBox(scale);
    cbBaudRate->setObjectName(QStringLiteral("cbBaudRate"));
    // Each rate is also kept as the entry's data, since its position says nothing about its value.
    // Loading searches for that data and saving reads it back.
    for (const int rate : TConfiguracoesAdicionais::Velocidades())
        cbBaudRate->addItem(QString::number(rate), rate);
    cbDecimais = new QComboBox(scale);
    cbDecimais->setObjectName(QStringLiteral("cbDecimais"));
    // The position is the number of decimals itself: the first entry gives 0 and "2" stands at
    // position 2. An entry put in between would break that.
    cbDecimais->addItems({QStringLiteral("(Nenhum)"), QStringLiteral("1"), QStringLiteral("2"),
                          QStringLiteral("3")});
    form->addWidget(ckAtiva, 0, 1);
    const std::pair<const char*, QComboBox*> rows[] = {
        {"Porta de comunicação:", cbPorta},
        {"Modelo:", cbModelo},
        {"Taxa de transmissão:", cbBaudRate},
        {"Dígitos decimais de retorno:", cbDecimais}};
    int r = 1;
    for (const auto& [caption, box] : rows) {
        // The captions are plain byte strings with accented letters, so they are decoded as UTF-8
        // here.
        auto* l = new QLabel(QString::fromUtf8(caption), scale);
        l->setBuddy(box);
        form->addWidget(l, r, 0, Qt::AlignRight);
        form->addWidget(box, r++, 1);
    }
    form->setRowStretch(r, 1);
    const TConfiguracoesAdicionais::TBalanca& b = m_cfg->balanca;
    ckAtiva->setChecked(b.ativa);
    // Port 3 selects position 2. A stored 0 gives -1, which leaves the box with nothing selected.
    cbPorta->setCurrentIndex(b.porta - 1);
    cbModelo->setCurrentIndex(b.modelo);
    // A rate that is not in the list is found at -1, and the larger of that and 0 selects the
    // first rate.
    cbBaudRate->setCurrentIndex(qMax(0, cbBaudRate->findData(b.baudRate)));
    cbDecimais->setCurrentIndex(b.decimais);
    const auto follow = [this] {
        fm()->CtrlAccess({cbPorta, cbModelo, cbBaudRate, cbDecimais}, ckAtiva->isChecked());
    };
    connect(ckAtiva, &QCheckBox::toggled, this, follow);
    // The box was set before the signal was connected, so the first state has to be applied by
    // hand.
    follow();

    auto* terminal = new QWidget;
    terminal->setObjectName(QStringLiteral("tsTerminal"));
    pages->addTab(terminal, QStringLiteral("Terminal"));
    auto* terminalForm = new QFormLayout(terminal);
    edIntervalo = new QSpinBox(terminal);
    edIntervalo->setObjectName(QStringLiteral("edIntervalo"));
    // The range the service accepts; anything else it reads as 3 seconds.
    edIntervalo->setRange(1, 12);
    edIntervalo->setSuffix(QStringLiteral(" segundos"));
    edIntervalo->setMaximumWidth(130);
    // Set after the range, because a spin box forces its value into the range it has: a stored 30
    // is shown as 12 and a 0 as 1.
    edIntervalo->setValue(m_cfg->intervalo);
    // The ampersand gives the label a shortcut key that moves to the spin box, which the form
    // layout makes its buddy.
    terminalForm->addRow(QStringLiteral("&Importar os pedidos a cada:"), edIntervalo);

    auto* types = new QWidget;
    types->setObjectName(QStringLiteral("tsModalidades"));
    pages->addTab(types, QStringLiteral("Modalidades"));
    auto* grid = new QGridLayout(types);
    grid->addWidget(new QLabel(QStringLiteral("Ambiente"), types), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tabela de preços"), types), 0, 2);
    // The unit's environments and the price lists are the same for every modality.
    using TOpcoes = QList<QPair<QVariant, QString>>;
    // Runs a statement of two columns, taking the first as the identifier and the second as the
    // name shown. A statement without rows gives an empty list, and the boxes then offer the
    // unit's entry alone.
    const auto read = [](const QString& statement) {
        TOpcoes out;
        const TOneOffQuery q(statement);
        for (q->first(); !q.empty() && !q->eof(); q->next())
            out.append({q->field(0).value(), q->field(1).asString()});
        return out;
    };
    const TOpcoes ambientes =
        read(QStringLiteral("SELECT AmbienteID, AmbienteNome\nFROM vwUnidadesAmbientes\nWHERE "
                            "UnidadeID = ") +
             QString::number(unidade));
    const TOpcoes precos =
        read(QStringLiteral("SELECT PrecoID, PrecoNome\nFROM vwPrecos\nORDER BY PrecoNome"));
    // Fills a box with the unit's entry first, carrying a null value, and then the options. A null
    // choice selects that first entry, and so does an identifier that is no longer among the
    // options, since the search then gives -1.
    const auto list = [](QComboBox* c, const TOpcoes& opcoes, const QVariant& chosen) {
        c->addItem(QStringLiteral("(Da unidade)"), QVariant());
        for (const auto& [id, nome] : opcoes)
            c->addItem(nome, id);
        const int at = chosen.isNull() ? 0 : c->findData(chosen);
        c->setCurrentIndex(at < 0 ? 0 : at);
    };
    int line = 1;
    for (const TConfiguracoesAdicionais::TModalidade& m : m_cfg->modalidades) {
        TLinha l;
        l.ckAtivo = new QCheckBox(m.nome, types);
        l.ckAtivo->setObjectName(QStringLiteral("ckModalidade%1").arg(m.modalidadeID));
        l.ckAtivo->setTristate(true);
        // Three states for an optional value: half checked when the computer has no setting of its
        // own, checked for true and unchecked for false. The value is read only after the test
        // that there is one.
        l.ckAtivo->setCheckState(!m.ativo ? Qt::PartiallyChecked
                                          : (*m.ativo ? Qt::Checked : Qt::Unchecked));
        l.cbAmbiente = new QComboBox(types);
        list(l.cbAmbiente, ambientes, m.ambienteID);
        l.cbPreco = new QComboBox(types);
        list(l.cbPreco, precos, m.precoID);
        // Only what the unit offers is chosen here.
        for (QWidget* w : {static_cast<QWidget*>(l.ckAtivo), static_cast<QWidget*>(l.cbAmbiente),
                           static_cast<QWidget*>(l.cbPreco)})
            w->setEnabled(m.oferecida);
        grid->addWidget(l.ckAtivo, line, 0);
        grid->addWidget(l.cbAmbiente, line, 1);
        grid->addWidget(l.cbPreco, line++, 2);
        // One line is added for each modality, offered or not, in the order of the settings.
        // buOKClick() matches the two by position, so leaving one out here would store the later
        // lines under the wrong modality.
        linhas.push_back(l);
    }
    grid->setRowStretch(line, 1);
    resize(520, 360);
}

// Copies the pages into the settings, stores them and then lets the base finish. The scale's boxes
// are checked only when the scale is in use, and before anything is copied, so a check that throws
// leaves the settings as they were loaded.
void T_fmDBComputadores_CA::buOKClick() {
    if (ckAtiva->isChecked()) {
        ValidateControl(cbPorta, QStringLiteral("Porta de comunicação"), TValueType::Text);
        ValidateControl(cbModelo, QStringLiteral("Modelo"), TValueType::Text);
        ValidateControl(cbBaudRate, QStringLiteral("Taxa de transmissão"), TValueType::Text);
        ValidateControl(cbDecimais, QStringLiteral("Dígitos decimais de retorno"),
                        TValueType::Text);
    }
    TConfiguracoesAdicionais::TBalanca& b = m_cfg->balanca;
    b.ativa = ckAtiva->isChecked();
    // The reverse of the loading: position 0 is port 1. A box with nothing selected gives -1 and
    // so stores 0.
    b.porta = cbPorta->currentIndex() + 1;
    b.modelo = cbModelo->currentIndex();
    b.baudRate = cbBaudRate->currentData().toInt();
    b.decimais = cbDecimais->currentIndex();
    m_cfg->intervalo = edIntervalo->value();
    for (size_t i = 0; i < linhas.size(); ++i) {
        TConfiguracoesAdicionais::TModalidade& m = m_cfg->modalidades[i];
        const Qt::CheckState s = linhas[i].ckAtivo->checkState();
        // Half checked goes back to no value, so the computer again has no setting of its own; the
        // other two states become true or false.
        m.ativo = s == Qt::PartiallyChecked ? std::nullopt : std::optional<bool>(s == Qt::Checked);
        // The unit's entry carries a null value, so choosing it clears the computer's own
        // environment, and likewise its price list.
        m.ambienteID = linhas[i].cbAmbiente->currentData();
        m.precoID = linhas[i].cbPreco->currentData();
    }
    // Stored before the base handles the OK, so if storing throws, the base's part is not reached.
    m_cfg->Gravar();
    T_dl::buOKClick();
}
