/*
 * Builds the audit and sessions reports and the two dialogs that choose their criteria. A dialog
 * restores its last choices when it is created; on OK it remembers them, turns its controls into a
 * filter through Filtro(), builds the report from that filter and hands it to OnReport. The report
 * takes its SQL and its description from the same filter, so the heading matches the rows. Both
 * dialogs share the period controls and the user and computer lists.
 */
#include "Lib/Forms/fmDLAuditoria.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/fm.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimeEdit>

namespace {

// Minutes are "nn" in this format, used by the report columns; the Qt editors below write them as
// "mm".
const QString kDateTime = QStringLiteral("dd/MM/yyyy hh:nn");
// Holds the names left unchecked, not the checked ones, so a procedure that first appears in the
// audit later on starts out checked.
const QString kUnchecked = QStringLiteral("clProcedimentos");
const QString kGrouping = QStringLiteral("cbAgrupar");

QComboBox* combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(220);
    return c;
}

// A list of names from the database, headed by the choice of all.
void fill(QComboBox* box, const QString& statement, const QString& all) {
    box->clear();
    box->addItem(all);
    TOneOffQuery q(statement);
    // With no rows the box still offers the choice of all, so a current text exists either way.
    if (q.empty()) return;
    for (q->first(); !q->eof(); q->next())
        if (const QString name = q->field(0).asString(); !name.isEmpty()) box->addItem(name);
}

// The user and the computer, which both filters choose from.
void userAndComputer(QFormLayout* form, QWidget* parent, QComboBox*& usuario,
                     QComboBox*& computador) {
    // The pointers are references to the dialog's own members, which are set once this returns.
    usuario = combo(parent, "cbUsuario");
    computador = combo(parent, "cbComputador");
    form->addRow(QStringLiteral("U&suário:"), usuario);
    form->addRow(QStringLiteral("C&omputador:"), computador);
    fill(usuario, QStringLiteral("SELECT Nome FROM Usuários ORDER BY Nome"), TodosFiltro);
    fill(computador, QStringLiteral("SELECT Computador FROM Computadores ORDER BY Computador"),
         TodosFiltro);
}

} // namespace

// ---- The reports ------------------------------------------------------------------------------

T_RLAuditoria::T_RLAuditoria(const TAuditoriaFiltro& filtro)
    : T_RL(QStringLiteral("_RLAuditoria")) {
    // The statement and the description come from one filter object, so what is printed above the
    // rows is what selected them.
    qeRelatorio.setSQL(filtro.Statement());
    qrRelatorio.Titulo = QStringLiteral("Auditoria");
    qrRelatorio.Descricao = filtro.Descricao();
    qrRelatorio.Colunas = {
        {QStringLiteral("Data e hora"), QStringLiteral("DataDaInclusão"), 1.6, false, kDateTime},
        {QStringLiteral("Usuário"), QStringLiteral("NomeDoUsuario"), 1.5},
        {QStringLiteral("Computador"), QStringLiteral("NomeDoComputador"), 1.3},
        {QStringLiteral("Local"), QStringLiteral("Local2"), 1.0},
        {QStringLiteral("Procedimento"), QStringLiteral("Procedimento2"), 1.4},
        {QStringLiteral("Mensagem"), QStringLiteral("Mensagem"), 3.0},
        {QStringLiteral("Motivo"), QStringLiteral("Motivo"), 1.0},
    };
}

T_RLConexoes::T_RLConexoes(const TConexoesFiltro& filtro) : T_RL(QStringLiteral("_RLConexoes")) {
    qeRelatorio.setSQL(filtro.Statement());
    qrRelatorio.Titulo = QStringLiteral("Conexões");
    qrRelatorio.Descricao = filtro.Descricao();
    qrRelatorio.Contagem = QStringLiteral("%c conex+ão*ões");
    // The same Grupo column both breaks the groups and gives them their title; without grouping
    // neither is set and the rows run on as one list.
    if (filtro.grupo != TConexoesFiltro::TGrupo::Nenhum) {
        qrRelatorio.CampoDoGrupo = QStringLiteral("Grupo");
        qrRelatorio.TituloDoGrupo = [](const TTable& d) {
            return d.dataFieldByName(QStringLiteral("Grupo")).asString();
        };
    }
    // This column names no field: its text comes from the function below, because a null end date
    // has to read as a phrase instead of a blank.
    TReportColumn saida(QStringLiteral("Saída"), QString(), 1.3);
    saida.value = [](const TTable& d) -> QVariant {
        const TDataField& f = d.dataFieldByName(QStringLiteral("DataDaSaída"));
        return f.isNull() ? QStringLiteral("<não registrada>")
                          : FormatDateTime(kDateTime, f.asDateTime());
    };
    qrRelatorio.Colunas = {
        {QStringLiteral("Conexão"), QStringLiteral("Código"), 0.8, false,
         QStringLiteral("#00,000")},
        {QStringLiteral("Usuário"), QStringLiteral("NomeDoUsuario"), 1.4},
        {QStringLiteral("Computador"), QStringLiteral("NomeDoComputador"), 1.4},
        {QStringLiteral("Entrada"), QStringLiteral("DataDaInclusão"), 1.3, false, kDateTime},
        saida,
    };
}

// ---- The period -------------------------------------------------------------------------------

TPeriodoDoFiltro::TPeriodoDoFiltro(QWidget* parent, const QString& caption) {
    panel = new QWidget(parent);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    ckPeriodo = new QCheckBox(caption, panel);
    ckPeriodo->setObjectName(QStringLiteral("ckPeriodo"));
    // Checked before the signal is connected, as EnableFields would otherwise run on editors that
    // do not exist yet.
    ckPeriodo->setChecked(true);
    const auto date = [&](const char* name) {
        auto* e = new QDateEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
        return e;
    };
    const auto time = [&](const char* name) {
        auto* e = new QTimeEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        return e;
    };
    edDataInicial = date("edDataInicial");
    edHoraInicial = time("edHoraInicial");
    edDataFinal = date("edDataFinal");
    edHoraFinal = time("edHoraFinal");
    row->addWidget(ckPeriodo);
    row->addWidget(edDataInicial);
    row->addWidget(edHoraInicial);
    row->addWidget(new QLabel(QStringLiteral("até"), panel));
    row->addWidget(edDataFinal);
    row->addWidget(edHoraFinal);
    row->addStretch();
    // The function holds this object's address, so the object must stay where it is, neither
    // copied nor moved, as long as the panel lives. The panel is the context, which ends the
    // connection when it is destroyed.
    QObject::connect(ckPeriodo, &QCheckBox::toggled, panel, [this] { EnableFields(); });
}

TDateTime TPeriodoDoFiltro::Inicio() const {
    return TDateTime::fromQDateTime(QDateTime(edDataInicial->date(), edHoraInicial->time()));
}

// The last minute chosen is taken whole.
TDateTime TPeriodoDoFiltro::Fim() const {
    // An end of 08:15 becomes 08:15:59.997, so a row written at 08:15:30 is still inside the
    // period. The seconds the editor may hold are ignored.
    const QTime t = edHoraFinal->time();
    return TDateTime::fromQDateTime(
        QDateTime(edDataFinal->date(), QTime(t.hour(), t.minute(), 59, 997)));
}

// Each end falls back on its own: a missing or non-positive stored value gives the start or the
// end of the default period, and the other end keeps what was stored.
void TPeriodoDoFiltro::Restore(const T_fm& fm) {
    const TDateTime now = Clock::Now();
    const auto read = [&](const QString& key, TDateTime fallback) {
        const double v = fm.ReadConfig(key, 0.0);
        return v > 0 ? TDateTime(v).toQDateTime() : fallback.toQDateTime();
    };
    const QDateTime from = read(QStringLiteral("Inicio"), PeriodStart(now));
    const QDateTime to = read(QStringLiteral("Fim"), PeriodEnd(now));
    edDataInicial->setDate(from.date());
    edHoraInicial->setTime(from.time());
    edDataFinal->setDate(to.date());
    edHoraFinal->setTime(to.time());
    ckPeriodo->setChecked(fm.ReadConfig(ckPeriodo->objectName(), true));
    // Called directly because toggled is emitted just on a change: the box starts checked, so a
    // stored "true" would not trigger it.
    EnableFields();
}

void TPeriodoDoFiltro::Remember(T_fm& fm) const {
    fm.WriteConfig(QStringLiteral("Inicio"), Inicio().value);
    fm.WriteConfig(QStringLiteral("Fim"), Fim().value);
    fm.WriteConfig(ckPeriodo->objectName(), ckPeriodo->isChecked());
}

void TPeriodoDoFiltro::EnableFields() {
    for (QWidget* w : {static_cast<QWidget*>(edDataInicial), static_cast<QWidget*>(edHoraInicial),
                       static_cast<QWidget*>(edDataFinal), static_cast<QWidget*>(edHoraFinal)})
        w->setEnabled(ckPeriodo->isChecked());
}

// ---- The audit filter -------------------------------------------------------------------------

T_fmDLAuditoria::T_fmDLAuditoria(QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLAuditoria")), Periodo(this, QStringLiteral("&De:")) {
    setWindowTitle(QStringLiteral("Auditoria"));
    // OK leaves the dialog open, so the criteria can be changed and the report run again.
    CloseAfterOK = false;
    auto* form = new QFormLayout(pnCampos);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The panel was created with the dialog as its parent; adding it to the form moves it into
    // pnCampos.
    form->addRow(QString(), Periodo.panel);
    cbUnidade = combo(pnCampos, "cbUnidade");
    form->addRow(QStringLiteral("&Unidade:"), cbUnidade);
    userAndComputer(form, pnCampos, cbUsuario, cbComputador);
    cbTabela = combo(pnCampos, "cbTabela");
    form->addRow(QStringLiteral("&Tabela:"), cbTabela);
    clProcedimentos = new QListWidget(pnCampos);
    clProcedimentos->setObjectName(QStringLiteral("clProcedimentos"));
    clProcedimentos->setMinimumHeight(140);
    form->addRow(QStringLiteral("&Procedimentos:"), clProcedimentos);
    edTexto = new QLineEdit(pnCampos);
    edTexto->setObjectName(QStringLiteral("edTexto"));
    form->addRow(QStringLiteral("&Contendo o texto:"), edTexto);
    resize(640, 480);

    Periodo.Restore(*fm());
    fill(cbUnidade, QStringLiteral("SELECT Nome FROM Unidades ORDER BY Nome"), TodosFiltro);
    fill(cbTabela, QStringLiteral("SELECT DISTINCT Local2 FROM Auditorias ORDER BY Local2"),
         TodasFiltro);
    // Filled before the signal below is connected, so the initial check marks do not count as
    // choices of the user.
    fillProcedures();
    connect(clProcedimentos, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { procedureChanged(clProcedimentos->row(item)); });
    // The default action previews the report over this dialog. The report is passed by reference
    // and lives just for the call in buOKClick, so a replacement must not keep it.
    OnReport = [this](T_RLAuditoria& report) { report.Preview(this); };
}

// Rebuilds the list from the procedures found in the audit rows. Row 0 is the choice of all, and
// the other code here relies on it being there. If "A,B" was stored, A and B come up unchecked and
// the rest checked; a stored name that is no longer in the audit has no effect.
void T_fmDLAuditoria::fillProcedures() {
    const QStringList unchecked =
        fm()->ReadConfig(kUnchecked, QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    m_changing = true;
    clProcedimentos->clear();
    clProcedimentos->addItem(TodosFiltro);
    // Rows with a question mark in Local2 or Procedimento2 are left out, and so are empty names; a
    // null name fails the comparisons and drops out too.
    TOneOffQuery q(QStringLiteral("SELECT DISTINCT Procedimento2 FROM Auditorias WHERE (Local2 "
                                  "NOT LIKE '%?%') AND (Procedimento2 NOT LIKE '%?%') AND "
                                  "(Procedimento2 <> '') ORDER BY Procedimento2"));
    if (!q.empty())
        for (q->first(); !q->eof(); q->next())
            clProcedimentos->addItem(q->field(0).asString());
    bool all = true;
    for (int i = 0; i < clProcedimentos->count(); ++i) {
        QListWidgetItem* item = clProcedimentos->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool on = i == 0 || !unchecked.contains(item->text());
        // The check box appears on an item once a state has been set.
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        if (i > 0 && !on) all = false;
    }
    // Row 0 was checked provisionally in the loop and gets its real state here. With no procedures
    // at all it stays checked.
    clProcedimentos->item(0)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
    m_changing = false;
}

// "(Todos)" sets every entry; another entry sets "(Todos)" to whether all are checked.
void T_fmDLAuditoria::procedureChanged(int row) {
    // setCheckState emits itemChanged at once, which leads back here; without the flag, setting
    // row 0 would in turn overwrite the other rows. A row of -1 means that the item is not in the
    // list.
    if (m_changing || row < 0) return;
    m_changing = true;
    if (row == 0) {
        const Qt::CheckState state = clProcedimentos->item(0)->checkState();
        for (int i = 1; i < clProcedimentos->count(); ++i)
            clProcedimentos->item(i)->setCheckState(state);
    } else {
        // With three procedures, unchecking one clears row 0 while the other two keep their marks;
        // checking it again sets row 0 once more.
        bool all = true;
        for (int i = 1; i < clProcedimentos->count(); ++i)
            all = all && clProcedimentos->item(i)->checkState() == Qt::Checked;
        clProcedimentos->item(0)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
    }
    m_changing = false;
}

// The combo boxes pass their shown text, so the choice of all arrives as its caption and the
// filter has to recognise it.
TAuditoriaFiltro T_fmDLAuditoria::Filtro() const {
    TAuditoriaFiltro f;
    f.periodo = Periodo.ckPeriodo->isChecked();
    f.de = Periodo.Inicio();
    f.ate = Periodo.Fim();
    f.unidade = cbUnidade->currentText();
    f.usuario = cbUsuario->currentText();
    f.computador = cbComputador->currentText();
    f.tabela = cbTabela->currentText();
    // The flag and the list of names are both filled; when everything is checked, the names are
    // still listed beside the flag.
    f.todosProcedimentos = clProcedimentos->item(0)->checkState() == Qt::Checked;
    for (int i = 1; i < clProcedimentos->count(); ++i)
        if (clProcedimentos->item(i)->checkState() == Qt::Checked)
            f.procedimentos << clProcedimentos->item(i)->text();
    f.texto = edTexto->text();
    return f;
}

void T_fmDLAuditoria::buOKClick() {
    // The choices are saved before the report is built, so they are kept even if building or
    // showing it raises an error.
    Periodo.Remember(*fm());
    QStringList unchecked;
    for (int i = 1; i < clProcedimentos->count(); ++i)
        if (clProcedimentos->item(i)->checkState() != Qt::Checked)
            unchecked << clProcedimentos->item(i)->text();
    fm()->WriteConfig(kUnchecked, unchecked.join(QLatin1Char(',')), true);
    {
        // The block ends the report's life before the base class handles OK.
        T_RLAuditoria report(Filtro());
        if (OnReport) OnReport(report);
    }
    T_dl::buOKClick();
}

// ---- The sessions filter ------------------------------------------------------------------------

T_fmDLConexoes::T_fmDLConexoes(QWidget* parent)
    : T_dl(parent, QStringLiteral("_fmDLConexoes")), Periodo(this, QStringLiteral("&Entre:")) {
    setWindowTitle(QStringLiteral("Conexões"));
    auto* form = new QFormLayout(pnCampos);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QString(), Periodo.panel);
    userAndComputer(form, pnCampos, cbUsuario, cbComputador);
    cbAgrupar = combo(pnCampos, "cbAgrupar");
    form->addRow(QStringLiteral("&Agrupar por:"), cbAgrupar);
    Periodo.Restore(*fm());
    cbAgrupar->addItems(TConexoesFiltro::Grupos());
    // The entries must be added first, since their count is the limit. With four entries a stored
    // 7 selects the last one, index 3, and a negative value selects index 0.
    cbAgrupar->setCurrentIndex(qBound(0, fm()->ReadConfig(kGrouping, 0), cbAgrupar->count() - 1));
    OnReport = [this](T_RLConexoes& report) { report.Preview(this); };
}

TConexoesFiltro T_fmDLConexoes::Filtro() const {
    TConexoesFiltro f;
    f.periodo = Periodo.ckPeriodo->isChecked();
    f.de = Periodo.Inicio();
    f.ate = Periodo.Fim();
    f.usuario = cbUsuario->currentText();
    f.computador = cbComputador->currentText();
    // The index is cast straight to the enumeration, so the texts of Grupos() must follow the
    // order of TGrupo. No selection, index -1, counts as 0.
    f.grupo = TConexoesFiltro::TGrupo(qMax(0, cbAgrupar->currentIndex()));
    return f;
}

// Follows the audit dialog: remember the choices, run the report inside its own block, then let
// the base class finish. CloseAfterOK is not changed here.
void T_fmDLConexoes::buOKClick() {
    Periodo.Remember(*fm());
    fm()->WriteConfig(kGrouping, cbAgrupar->currentIndex());
    {
        T_RLConexoes report(Filtro());
        if (OnReport) OnReport(report);
    }
    T_dl::buOKClick();
}
