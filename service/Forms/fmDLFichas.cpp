/*
 * Builds the visit sheet dialog over a one-record parameter table, fills in what it can and prints
 * the sheet when the record is saved. The constructor defines the fields first and then binds one
 * control to each. Remembered values arrive in two steps: some when the record is created, others
 * when the dialog is first shown in edit mode. Entering an empty start or end field proposes a
 * time. On saving, tbParametrosBeforePost stores the entries for next time, gathers the fields
 * into a TFichaDeVisita and sends it to the chosen printer.
 */
#include "service/Forms/fmDLFichas.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/FieldRules.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmDLConfigImpressora.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "printing/FichaDeVisita.h"
#include "printing/TextPrinter.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

T_fmDLFichas::T_fmDLFichas(QWidget* parent) : T_dt(parent, QStringLiteral("_fmDLFichas")) {
    setWindowTitle(QStringLiteral("Ficha de visita"));
    // Adds one field and returns it by reference, so that the callers below can set a mask, a
    // format or a handler on it. Names and labels go through fromUtf8 because they contain
    // accents, and the controls later find the field by exactly this name.
    const auto field = [this](const char* name, TFieldType type, int size, const char* label,
                              bool required) -> TDataField& {
        TDataField& f = tbParametros.addField(QString::fromUtf8(name), type, size);
        f.setDisplayLabel(QString::fromUtf8(label));
        f.required = required;
        return f;
    };
    field("Impressora", TFieldType::String, 240, "Impressora", true);
    field("Empresa", TFieldType::String, 40, "Empresa", true);
    field("Requisição", TFieldType::String, 250, "Requisição", true);
    TDataField& inicio = field("Início", TFieldType::DateTime, 0, "Início", true);
    inicio.editMask = RegionalDateTimeMask();
    inicio.displayFormat = QStringLiteral("dd/MM/yyyy hh:nn");
    TDataField& termino = field("Término", TFieldType::Time, 0, "Término", true);
    termino.editMask = TimeMask;
    termino.displayFormat = TimeDisplayFormat;
    field("Técnico", TFieldType::String, 20, "Técnico", true);
    field("Solução", TFieldType::Memo, 0, "Solução", true);
    field("Supervisor", TFieldType::String, 20, "Supervisor", true);
    TDataField& valor = field("Valor", TFieldType::Currency, 0, "Valor da ficha", false);
    // An empty amount is allowed and means no charge. The words appear only for display; when the
    // text is fetched for editing it is empty, so the user does not have to delete them first.
    valor.OnGetText = [](const TDataField&, const QVariant& value, bool display) {
        if (value.isNull()) return display ? QStringLiteral("(não será cobrado)") : QString();
        return RegionalLocale().toString(value.toDouble(), 'f', 2);
    };
    // Comes after the last field, when masks and required flags are already set.
    InstallFieldRules(tbParametros);

    auto* form = new QFormLayout(pnCampos);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The buddy is the edit control even when the row holds a whole layout, so the label's Alt
    // shortcut still leads to the field and not to the button or second field beside it.
    const auto row = [&](const char* caption, QWidget* control, QLayout* layout = nullptr) {
        auto* label = new QLabel(QString::fromUtf8(caption), pnCampos);
        label->setBuddy(control);
        if (layout)
            form->addRow(label, layout);
        else
            form->addRow(label, control);
    };
    edImpressora = BoundControl<TDBEdit>(dsDados, QStringLiteral("Impressora"),
                                         QStringLiteral("edImpressora"));
    edImpressora->setProperty(TypedAsIs, true);
    buConfigurarImpressora = new QPushButton(QStringLiteral("Configurar impressora..."), pnCampos);
    buConfigurarImpressora->setObjectName(QStringLiteral("buConfigurarImpressora"));
    // Qt makes the push buttons of a dialog auto-default; without this, Enter could open the
    // printer choice instead of confirming the sheet.
    buConfigurarImpressora->setAutoDefault(false);
    auto* printer = new QHBoxLayout;
    printer->addWidget(edImpressora, 1);
    printer->addWidget(buConfigurarImpressora);
    row("&Impressora:", edImpressora, printer);
    edEmpresa =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("Empresa"), QStringLiteral("edEmpresa"));
    row("&Empresa:", edEmpresa);
    edRequisicao = BoundControl<TDBEdit>(dsDados, QStringLiteral("Requisição"),
                                         QStringLiteral("edRequisicao"));
    row("&Requisição:", edRequisicao);
    edTecnico =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("Técnico"), QStringLiteral("edTecnico"));
    edTecnico->setMaximumWidth(200);
    row("&Técnico:", edTecnico);
    edInicio = BoundControl<TDBEdit>(dsDados, QStringLiteral("Início"), QStringLiteral("edInicio"));
    edInicio->setMaximumWidth(150);
    edTermino =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("Término"), QStringLiteral("edTermino"));
    edTermino->setMaximumWidth(70);
    // Start and end share one row, so the end gets a label and a buddy of its own.
    auto* period = new QHBoxLayout;
    period->addWidget(edInicio);
    auto* lbTermino = new QLabel(QStringLiteral("Tér&mino:"), pnCampos);
    lbTermino->setBuddy(edTermino);
    period->addSpacing(12);
    period->addWidget(lbTermino);
    period->addWidget(edTermino);
    period->addStretch();
    row("&Início:", edInicio, period);
    meSolucao =
        BoundControl<TDBMemo>(dsDados, QStringLiteral("Solução"), QStringLiteral("meSolucao"));
    meSolucao->setMinimumHeight(90);
    row("&Solução:", meSolucao);
    edSupervisor = BoundControl<TDBEdit>(dsDados, QStringLiteral("Supervisor"),
                                         QStringLiteral("edSupervisor"));
    edSupervisor->setMaximumWidth(200);
    row("&Supervisor:", edSupervisor);
    edValor = BoundControl<TDBEdit>(dsDados, QStringLiteral("Valor"), QStringLiteral("edValor"));
    edValor->setMaximumWidth(150);
    row("&Valor da ficha:", edValor);
    fm()->BindDataSets({&tbParametros});
    resize(620, 460);

    // Both edits report their focus to eventFilter, which is where the proposed times come from.
    edInicio->installEventFilter(this);
    edTermino->installEventFilter(this);
    // Kept in a replaceable function, so another way of choosing can be put in without touching
    // the click handler.
    ConfigurePrinter = [this](const QString& atual) {
        return ConfigurarImpressora(atual, true, this);
    };
    connect(buConfigurarImpressora, &QPushButton::clicked, this,
            [this] { RunShown([this] { buConfigurarImpressoraClick(); }); });
}

void T_fmDLFichas::showEvent(QShowEvent* event) {
    T_dt::showEvent(event);
    // Restores once only, or showing the dialog again would overwrite what was typed. The flag is
    // set only when the record is being edited, so a show before that does not use up the one
    // chance.
    if (m_restored || !tbParametros.editing()) return;
    m_restored = true;
    fm()->ReadConfig(QList<QWidget*>{edRequisicao, edTecnico, meSolucao, edSupervisor});
}

void T_fmDLFichas::tbParametrosNewRecord() {
    // The supervisor is also in the list of showEvent, so it is read at both moments.
    fm()->ReadConfig(QList<QWidget*>{edImpressora, edEmpresa, edSupervisor});
}

// Only adds the proposals: the event goes on to the base class in every case, and the focus moves
// as usual.
bool T_fmDLFichas::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == edInicio) RunShown([this] { enterInicio(); });
        if (watched == edTermino) RunShown([this] { enterTermino(); });
    }
    return T_dt::eventFilter(watched, event);
}

// An empty start is the user's first logon of the day.
void T_fmDLFichas::enterInicio() {
    TDataField& f = tbParametros.dataFieldByName(QStringLiteral("Início"));
    // A start already filled in is kept, and nothing is written outside edit mode.
    if (!f.isNull() || !tbParametros.editing()) return;
    QVariant first;
    try {
        // Searches from midnight today for the current user. With logons at 08:10 and 13:30 the
        // proposal is 08:10.
        first = LookupValue(QStringLiteral("Conexões"), QStringLiteral("MIN(DataDaInclusão)"),
                            QStringLiteral("(DataDaInclusão >= ") +
                                DateLiteral(false, TDateTime(Clock::Now().datePart())) +
                                QStringLiteral(") AND (Usuário = ") +
                                QuoteText(SessionInfo().CurrentUser.ID) + QStringLiteral(")"));
    } catch (const EError&) {
        return; // none, then
    }
    // The minimum may come back as a date-time or as text, so both are accepted. A zero date, as
    // when nothing was found, leaves the field empty for the user to fill in.
    const TDateTime when = first.canConvert<TDateTime>() ? first.value<TDateTime>()
                                                         : TDateTime::fromText(first.toString());
    if (!when.isZero()) f.setValue(QVariant::fromValue(when));
}

void T_fmDLFichas::enterTermino() {
    TDataField& f = tbParametros.dataFieldByName(QStringLiteral("Término"));
    if (!f.isNull() || !tbParametros.editing()) return;
    // The field holds a time only, so the date is cut off and the end carries no day of its own.
    f.setValue(QVariant::fromValue(TDateTime(Clock::Now().timePart())));
}

void T_fmDLFichas::buConfigurarImpressoraClick() {
    TDataField& f = tbParametros.dataFieldByName(QStringLiteral("Impressora"));
    // No chooser, a cancelled choice or a blank answer all end as empty text, and the present
    // printer stays.
    const QString chosen = ConfigurePrinter ? ConfigurePrinter(f.asString()) : QString();
    if (chosen.trimmed().isEmpty()) return;
    // The button also works when the record is not being edited; it is put into edit mode before
    // the value changes.
    if (!tbParametros.editing()) tbParametros.edit();
    f.setValue(chosen.trimmed());
}

void T_fmDLFichas::tbParametrosBeforePost() {
    const auto text = [this](const char* name) {
        return tbParametros.dataFieldByName(QString::fromUtf8(name)).asString();
    };
    // Remembered for the next sheet (an empty value removes its key).
    fm()->WriteConfig(
        QList<QWidget*>{edImpressora, edEmpresa, edRequisicao, edTecnico, meSolucao, edSupervisor});
    TFichaDeVisita ficha;
    ficha.Empresa = text("Empresa");
    ficha.Requisicao = text("Requisição");
    ficha.Inicio = tbParametros.dataFieldByName(QStringLiteral("Início")).asDateTime();
    ficha.Termino = tbParametros.dataFieldByName(QStringLiteral("Término")).asDateTime();
    ficha.Tecnico = text("Técnico");
    ficha.Solucao = text("Solução");
    ficha.Supervisor = text("Supervisor");
    // An empty amount is not passed on as 0; the sheet's own default stays.
    if (const TDataField& v = tbParametros.dataFieldByName(QStringLiteral("Valor")); !v.isNull())
        ficha.Valor = v.asFloat();
    const TSessionInfo& session = SessionInfo();
    // Who prints the sheet, from where and when, taken from the session and not from the typed
    // fields. Empresa here is the session's company, while ficha.Empresa is the client typed in.
    TFichaDeVisitaOrigem origem;
    origem.Empresa = session.CompanyName;
    origem.ConnectionID = session.ConnectionID;
    origem.Usuario = session.CurrentUser.Name;
    origem.Agora = Clock::Now();
    // The printer is opened last, once all the data has been gathered.
    TTextPrinter printer(text("Impressora"));
    ImprimirFichaDeVisita(printer, ficha, origem);
}
