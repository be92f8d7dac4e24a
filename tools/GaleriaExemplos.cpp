/*
 * Adds a few sample messages to the database and builds five example windows: two record dialogs,
 * a period dialog and two register windows. Each constructor names its table or parameters, binds
 * controls to fields by name through dsDados, and then hands its data sets to fm()->BindDataSets,
 * so fm() must be usable before a window is created. The dialogs lay their fields out in a form,
 * while the registers use a small grid helper that tracks the next free place. The registers also
 * extend tbDados.fieldSetup, which adjusts labels, and for products visibility and text too, one
 * field at a time.
 */
#include "tools/GaleriaExemplos.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Db/Text.h"
#include "Lib/Forms/dmPAF.h"
#include "Lib/Forms/fm.h"
#include "platform/Clock.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>

namespace {

// Constructing the layout with the panel as parent installs it there, and a widget takes only one
// layout, so call this once per panel. The panel owns the result.
QFormLayout* fieldsLayout(QWidget* panel) {
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(16, 16, 16, 16);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

// Fills a read-only pick list and links it to its source. The source receives the address of the
// list, so the list must live as long as the source uses it.
void listOf(TTable& list, const QString& statement, TDataSource* source) {
    list.readOnly = true;
    list.setSQL(statement);
    source->setDataSet(&list);
}

// Two data sources meet here: source with field is the record being edited, while list with key
// and shown supplies the choices. For example, a sector with SetorID 3 is stored in the record as
// 3 and appears under its SetorNome. The box has no parent until the caller adds it to a layout.
TDBLookupComboBox* lookup(TDataSource* source, const QString& field, TDataSource* list,
                          const QString& key, const QString& shown, const QString& name) {
    auto* c = new TDBLookupComboBox;
    c->setObjectName(name);
    c->keyField = key;
    c->listField = shown;
    c->setListSource(list);
    c->bind(source, field);
    return c;
}

// Returns the ID of the user with this name as text, adding the user first when the view has none.
// A second call with the same name finds the row the first one added, so no duplicate appears.
QString userNamed(const QString& name) {
    // The condition becomes part of the SQL text, so the name has to be quoted here; the INSERT
    // below passes it as a parameter instead.
    const QString condition = QStringLiteral("UsuarioNome = ") + QuoteText(name);
    QVariant id = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioID"), condition);
    if (id.isNull()) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome) VALUES (:N)"),
                          QVariantList{name});
        // The INSERT gives only the name, so the ID has to be read back with the same condition.
        id = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioID"), condition);
    }
    return id.toString();
}

} // namespace

// Does nothing when Mensagens holds any row at all, whoever wrote it, so repeated calls don't pile
// up copies. The test comes before userNamed, so in that case no sample user is added either.
void AddSampleMessages() {
    if (LookupValue(QStringLiteral("Mensagens"), QStringLiteral("COUNT(*)")).toInt() > 0) return;
    // The current user is the recipient of three messages and the sender of the fourth, so the
    // session must already have its user when this runs.
    const QString me = SessionInfo().CurrentUser.ID;
    const QString rita = userNamed(QStringLiteral("RITA")),
                  caixa = userNamed(QStringLiteral("CAIXA"));
    // The texts are narrow literals with accents and go through fromUtf8 below; the dates are
    // plain ASCII, so fromLatin1 is enough for them. The read value goes to Lida: 0 for the first
    // and last messages, 1 for the two between.
    const struct {
        QString from, to;
        const char* subject;
        const char* text;
        const char* when;
        int read;
    } messages[] = {
        {rita, me, "Mesa 12", "A mesa 12 pediu para juntar com a 13.", "2026-03-06 20:41:10.000",
         0},
        {caixa, me, "Troco", "Precisamos de notas de 5 e moedas de 1 real no caixa.",
         "2026-03-06 19:02:45.000", 1},
        {rita, me, "Cardápio", "O prato do dia acabou; tirar do cardápio dos terminais.",
         "2026-03-05 13:15:00.000", 1},
        {me, caixa, "Fechamento", "Fechar o caixa às 23h30 hoje.", "2026-03-06 18:00:00.000", 0},
    };
    // The values follow the order of the placeholders, from :R to :L, so a new column needs its
    // placeholder and its value at the same position. Status is the constant 0 in the statement.
    for (const auto& m : messages)
        ExecuteWithParams(QStringLiteral("INSERT INTO Mensagens (Remetente, Destinatário, Assunto, "
                                         "Mensagem, DataDaInclusão, Status, Lida) VALUES (:R, :D, "
                                         ":A, :M, :W, 0, :L)"),
                          QVariantList{m.from, m.to, QString::fromUtf8(m.subject),
                                       QString::fromUtf8(m.text), QString::fromLatin1(m.when),
                                       m.read});
}

// Edits one row of vwSetores. Fields are declared here where they need a label or a rule, such as
// the required name; Ativo has no declaration and is reached just by the name its check box binds
// to.
T_dsSetores::T_dsSetores(QWidget* parent) : T_ds(parent, QStringLiteral("_dsSetores")) {
    setWindowTitle(QStringLiteral("Setor de produção"));
    tbDados.name = QStringLiteral("tbDados");
    tbDados.setTableName(QStringLiteral("vwSetores"));
    tbDados.addField(QStringLiteral("SetorID"), TFieldType::Integer)
        .setDisplayLabel(QStringLiteral("Código"));
    TDataField& nome = tbDados.addField(QStringLiteral("SetorNome"), TFieldType::String, 60);
    nome.setDisplayLabel(QStringLiteral("Nome"));
    nome.required = true;
    dsDados->setDataSet(&tbDados);
    QFormLayout* form = fieldsLayout(pnCampos);
    edCodigo =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("SetorID"), QStringLiteral("edCodigo"));
    edCodigo->setMaximumWidth(90);
    edNome = BoundControl<TDBEdit>(dsDados, QStringLiteral("SetorNome"), QStringLiteral("edNome"));
    ckAtivo = new TDBCheckBox(QStringLiteral("Ativo"));
    ckAtivo->setObjectName(QStringLiteral("ckAtivo"));
    ckAtivo->bind(dsDados, QStringLiteral("Ativo"));
    form->addRow(QStringLiteral("Código:"), edCodigo);
    form->addRow(QStringLiteral("Nome:"), edNome);
    // The empty label keeps the check box in the column of the edits instead of letting it span
    // both columns.
    form->addRow(QString(), ckAtivo);
    fm()->BindDataSets({&tbDados});
    resize(440, 220);
}

// Edits one row of vwImpressoras, with the unit and the sector picked from lists sorted by name.
// Those lists are separate queries with their own sources, so dsDados stays on the printer's
// record.
T_dsImpressoras::T_dsImpressoras(QWidget* parent) : T_ds(parent, QStringLiteral("_dsImpressoras")) {
    setWindowTitle(QStringLiteral("Impressora de produção"));
    tbDados.name = QStringLiteral("tbDados");
    tbDados.setTableName(QStringLiteral("vwImpressoras"));
    TDataField& nome = tbDados.addField(QStringLiteral("ImpressoraNome"), TFieldType::String, 60);
    nome.setDisplayLabel(QStringLiteral("Nome"));
    nome.required = true;
    tbDados.addField(QStringLiteral("Configuracao"), TFieldType::String, 255)
        .setDisplayLabel(QStringLiteral("Configuração"));
    dsDados->setDataSet(&tbDados);
    auto* units = new TDataSource(this, QStringLiteral("dsUnidades"));
    auto* sectors = new TDataSource(this, QStringLiteral("dsSetores"));
    // The lists are linked to their sources before the combo boxes that use those sources are
    // created below.
    listOf(qeUnidades,
           QStringLiteral("SELECT UnidadeID, UnidadeNome FROM vwUnidades\nORDER BY UnidadeNome"),
           units);
    listOf(qeSetores,
           QStringLiteral("SELECT SetorID, SetorNome FROM vwSetores\nORDER BY SetorNome"), sectors);
    QFormLayout* form = fieldsLayout(pnCampos);
    auto* code =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("ImpressoraID"), QStringLiteral("edCodigo"));
    code->setMaximumWidth(90);
    form->addRow(QStringLiteral("Código:"), code);
    form->addRow(
        QStringLiteral("Nome:"),
        BoundControl<TDBEdit>(dsDados, QStringLiteral("ImpressoraNome"), QStringLiteral("edNome")));
    form->addRow(QStringLiteral("Configuração:"),
                 BoundControl<TDBEdit>(dsDados, QStringLiteral("Configuracao"),
                                       QStringLiteral("edConfiguracao")));
    form->addRow(QStringLiteral("Unidade:"),
                 lookup(dsDados, QStringLiteral("UnidadeID"), units, QStringLiteral("UnidadeID"),
                        QStringLiteral("UnidadeNome"), QStringLiteral("cbUnidade")));
    form->addRow(QStringLiteral("Setor:"),
                 lookup(dsDados, QStringLiteral("SetorID"), sectors, QStringLiteral("SetorID"),
                        QStringLiteral("SetorNome"), QStringLiteral("cbSetor")));
    // The two pick lists are passed along with the main table because this window holds its own
    // queries for them.
    fm()->BindDataSets({&tbDados, &qeUnidades, &qeSetores});
    resize(560, 280);
}

// Asks for a date range and an optional sector. The values live in tbParametros rather than in a
// table's row, and tbParametrosNewRecord supplies the starting dates.
T_dtPeriodo::T_dtPeriodo(QWidget* parent) : T_dt(parent, QStringLiteral("_dtPeriodo")) {
    setWindowTitle(QStringLiteral("Período"));
    tbParametros.addField(QStringLiteral("Inicio"), TFieldType::Date)
        .setDisplayLabel(QStringLiteral("De"));
    tbParametros.addField(QStringLiteral("Conclusao"), TFieldType::Date)
        .setDisplayLabel(QStringLiteral("Até"));
    tbParametros.addField(QStringLiteral("SetorID"), TFieldType::Integer)
        .setDisplayLabel(QStringLiteral("Setor"));
    auto* sectors = new TDataSource(this, QStringLiteral("dsSetores"));
    listOf(qeSetores,
           QStringLiteral("SELECT SetorID, SetorNome FROM vwSetores\nORDER BY SetorNome"), sectors);
    QFormLayout* form = fieldsLayout(pnCampos);
    auto* from =
        BoundControl<TDBDateEdit>(dsDados, QStringLiteral("Inicio"), QStringLiteral("edInicio"));
    auto* to = BoundControl<TDBDateEdit>(dsDados, QStringLiteral("Conclusao"),
                                         QStringLiteral("edConclusao"));
    from->setMaximumWidth(130);
    to->setMaximumWidth(130);
    TDBLookupComboBox* sector =
        lookup(dsDados, QStringLiteral("SetorID"), sectors, QStringLiteral("SetorID"),
               QStringLiteral("SetorNome"), QStringLiteral("cbSetor"));
    // Text for the box while no sector is chosen. A new record sets just the two dates, so the
    // sector starts out unset.
    sector->emptyText = QStringLiteral("(Todos)");
    form->addRow(QStringLiteral("De:"), from);
    form->addRow(QStringLiteral("Até:"), to);
    form->addRow(QStringLiteral("Setor:"), sector);
    fm()->BindDataSets({&tbParametros, &qeSetores});
    resize(400, 220);
}

// Starts the range at the first of the current month and ends it today: on 6 March 2026 it runs
// from 1 March to 6 March. On the first of a month both dates are the same.
void T_dtPeriodo::tbParametrosNewRecord() {
    const QDate today = Clock::Now().toQDateTime().date();
    // A null QTime with a valid date gives midnight, so both values carry a date without a time of
    // day.
    tbParametros.dataFieldByName(QStringLiteral("Inicio"))
        .setValue(QDateTime(QDate(today.year(), today.month(), 1), QTime()));
    tbParametros.dataFieldByName(QStringLiteral("Conclusao")).setValue(QDateTime(today, QTime()));
}

// ---- Registers ----------------------------------------------------------------------------------

namespace {

// A grid of label and control pairs, two pairs a row.
class TFieldsGrid {
public:
    // Columns 0 and 2 hold the labels, 1 and 3 the controls. Only the control columns stretch, so
    // extra width goes to them in equal shares. The panel owns the layout, which therefore
    // outlives this helper when the constructor that uses it returns.
    explicit TFieldsGrid(QWidget* panel) : m_grid(new QGridLayout(panel)) {
        m_grid->setContentsMargins(16, 16, 16, 16);
        m_grid->setHorizontalSpacing(10);
        m_grid->setVerticalSpacing(8);
        m_grid->setColumnStretch(1, 1);
        m_grid->setColumnStretch(3, 1);
    }
    // A pair in the next free place; wide: the whole row.
    void add(const QString& label, QWidget* control, bool wide = false) {
        // A wide pair needs a row of its own. If the left half of the current row is taken, the
        // right half stays empty and the pair moves down.
        if (wide && m_column != 0) next();
        auto* l = new QLabel(label);
        l->setBuddy(control);
        m_grid->addWidget(l, m_row, m_column, Qt::AlignRight | Qt::AlignVCenter);
        // A wide control spans columns 1 to 3, covering the second label's column as well.
        m_grid->addWidget(control, m_row, m_column + 1, 1, wide ? 3 : 1);
        // The row is full after a wide pair or after one placed at column 2; otherwise the next
        // pair goes to the right half.
        if (wide || m_column == 2)
            next();
        else
            m_column = 2;
    }
    // Puts the spare height below the fields, so the rows stay together at the top. Call it after
    // the last add, or later pairs could land in the stretching row. One row is skipped because
    // m_row may still be half filled; when it is already empty, it takes up no height.
    void finish() { m_grid->setRowStretch(m_row + 1, 1); }

private:
    void next() {
        ++m_row;
        m_column = 0;
    }
    QGridLayout* m_grid;
    int m_row = 0;
    int m_column = 0;
};

} // namespace

// Builds the products register on vwProdutos. The PAF module must exist first, since the sector
// name comes from its Setores data set.
T_fmDBProdutos::T_fmDBProdutos(QWidget* parent) : T_fmDB(parent, QStringLiteral("_fmDBProdutos")) {
    setWindowTitle(QStringLiteral("Produtos"));
    tbDados.setTableName(QStringLiteral("vwProdutos"));
    T_dmPAF* paf = &RequiredPAFModule();
    // A lookup field, not a column of the view: it takes the product's SetorID, finds the same
    // SetorID in the module's Setores and yields the SetorNome found there.
    TDataField& setor =
        tbDados.addField(QStringLiteral("Setor"), TFieldType::String, 60, TFieldKind::Lookup);
    setor.lookupDataSet = &paf->qe(QStringLiteral("Setores"));
    setor.lookupKeyFields = QStringLiteral("SetorID");
    setor.lookupResultField = QStringLiteral("SetorNome");
    setor.keyFields = QStringLiteral("SetorID");
    setor.setDisplayLabel(QStringLiteral("Nome do setor"));
    setor.displayWidth = 10;

    TFieldsGrid grid(pnCampos);
    edCodigo =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("ProdutoID"), QStringLiteral("edCodigo"));
    edNome =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("ProdutoNome"), QStringLiteral("edNome"));
    // Sectors and printers come from shared data sets chosen by name, so this window has no
    // queries of its own for them. The printers' set calls its key and text columns Código and
    // Descrição, unlike the sectors' one.
    cbSetor = SharedLookup(dsDados, QStringLiteral("SetorID"), QStringLiteral("Setores"),
                           QStringLiteral("SetorID"), QStringLiteral("SetorNome"),
                           QStringLiteral("DrawRxLookupSetor"), QStringLiteral("cbSetor"));
    cbImpressora =
        SharedLookup(dsDados, QStringLiteral("ImpressoraID"), QStringLiteral("Impressoras"),
                     QStringLiteral("Código"), QStringLiteral("Descrição"),
                     QStringLiteral("DrawRxLookupImpressora"), QStringLiteral("cbImpressora"));
    // The order of the add calls decides the places: code and search code share row 0, the
    // description fills row 1, the nickname row 2, unit and rate share row 3, sector and printer
    // row 4, the flags fill row 5 and the notes row 6.
    grid.add(QStringLiteral("Código:"), edCodigo);
    grid.add(
        QStringLiteral("Código de busca:"),
        BoundControl<TDBEdit>(dsDados, QStringLiteral("ProdutoBusca"), QStringLiteral("edBusca")));
    grid.add(QStringLiteral("Descrição:"), edNome, true);
    grid.add(QStringLiteral("Apelido:"),
             BoundControl<TDBEdit>(dsDados, QStringLiteral("ProdutoApelido"),
                                   QStringLiteral("edApelido")),
             true);
    grid.add(QStringLiteral("Unidade:"),
             BoundControl<TDBEdit>(dsDados, QStringLiteral("UN"), QStringLiteral("edUnidade")));
    grid.add(
        QStringLiteral("Alíquota (%):"),
        BoundControl<TDBEdit>(dsDados, QStringLiteral("Aliquota"), QStringLiteral("edAliquota")));
    grid.add(QStringLiteral("Setor:"), cbSetor);
    grid.add(QStringLiteral("Impressora:"), cbImpressora);
    // A grid pair takes one control, so the four check boxes share a plain widget. Its margins are
    // zero to keep them in line with the edits above and below.
    auto* flags = new QWidget;
    auto* row = new QHBoxLayout(flags);
    row->setContentsMargins(0, 0, 0, 0);
    for (const auto& [field, caption, name] :
         std::vector<std::tuple<const char*, const char*, const char*>>{
             {"Venda", "À venda", "ckVenda"},
             {"Ativo", "Ativo", "ckAtivo"},
             {"Fracionado", "Vendido por peso", "ckFracionado"},
             {"ImprimirProducao", "Imprime na produção", "ckImprimirProducao"}}) {
        auto* c = new TDBCheckBox(QString::fromUtf8(caption));
        c->setObjectName(QString::fromLatin1(name));
        c->bind(dsDados, QString::fromLatin1(field));
        row->addWidget(c);
    }
    row->addStretch();
    grid.add(QString(), flags, true);
    grid.add(QStringLiteral("Observações:"),
             BoundControl<TDBEdit>(dsDados, QStringLiteral("ProdutoObservacoes"),
                                   QStringLiteral("edObservacoes")),
             true);
    grid.finish();
    fm()->BindDataSets({&tbDados});
    // Names and values pair up by position: UN gets the text UN, and the three flags get 1. Add to
    // or remove from both lists together.
    DefaultFieldNames = QStringLiteral("UN;Venda;Ativo;ImprimirProducao");
    DefaultFieldValues = QVariantList{QStringLiteral("UN"), 1, 1, 1};
    // The labels and widths of the columns the grid, the listing and the spreadsheet show.
    // The fields shown in the grid and the listing; the others wait in the properties
    // dialog's list of available fields.
    struct Column {
        const char* name;
        const char* label;
        // A width of 0 leaves the field's display width as it was.
        int width;
        bool shown;
    };
    // Being static, the table outlives the constructor and the lambda below can read it without
    // capturing it.
    static const Column columns[] = {
        {"ProdutoID", "Código", 6, true},
        {"Inclusao", "Inclusão", 0, false},
        {"Edicao", "Alteração", 0, false},
        {"Status", "Situação", 0, false},
        {"ProdutoNome", "Descrição", 28, true},
        {"ProdutoApelido", "Apelido", 16, false},
        {"ProdutoGTIN", "GTIN", 14, false},
        {"ProdutoBusca", "Busca", 8, false},
        {"Foto", "Foto", 0, false},
        {"Ativo", "Ativo", 5, true},
        {"Disponivel", "Disponível", 0, false},
        {"Tipo2", "Tipo", 0, false},
        {"CategoriaID", "Categoria", 0, false},
        {"UN", "Unidade", 7, true},
        {"Aliquota", "Alíquota", 8, true},
        {"Fracionado", "Por peso", 0, false},
        {"Peso", "Peso", 0, false},
        {"Venda", "À venda", 7, true},
        {"Comissionado", "Comissionado", 0, false},
        {"ProdutoObservacoes", "Observações", 30, false},
        {"SetorID", "Setor", 3, true},
        {"ImpressoraID", "Impressora", 3, false},
        {"ImprimirProducao", "Imprime na produção", 0, false},
    };
    // The setup already in place is kept and run first, so the changes below add to it and win
    // where both set the same property. It is captured by value because this local is gone when
    // the lambda runs later.
    const auto setup = tbDados.fieldSetup;
    tbDados.fieldSetup = [setup](TDataField& f) {
        if (setup) setup(f);
        // Hidden unless the table says otherwise, so a column of the view that the table doesn't
        // name stays out of the grid and the listing.
        f.visible = false;
        for (const Column& c : columns) {
            // Names from the table match in any letter case, while the comparisons further down
            // are exact.
            if (f.fieldName().compare(QLatin1String(c.name), Qt::CaseInsensitive) != 0) continue;
            f.setDisplayLabel(QString::fromUtf8(c.label));
            f.visible = c.shown;
            if (c.width > 0) f.displayWidth = c.width;
        }
        if (f.fieldName() == QLatin1String("ProdutoNome")) f.required = true;
        if (f.fieldName() == QLatin1String("Aliquota")) f.displayFormat = QStringLiteral(",0.00");
        // The flags read "Sim" or "Não".
        for (const char* flag : {"Ativo", "Venda", "Fracionado", "ImprimirProducao", "Disponivel"})
            if (f.fieldName() == QLatin1String(flag)) {
                f.setAlignment(TAlignment::Center);
                // A null flag reads as empty, not as "Não". Text for editing keeps the stored
                // value, so a 1 displays as "Sim" but is edited as 1.
                f.OnGetText = [](const TDataField&, const QVariant& v, bool display) {
                    if (v.isNull()) return QString();
                    if (!display) return StringOf(v);
                    return BooleanOf(v) ? QStringLiteral("Sim") : QStringLiteral("Não");
                };
            }
    };
    resize(900, 560);
}

// Builds the chart of accounts register on vwHistoricos. It follows the products window but
// changes nothing except labels, so the columns keep whatever visibility and widths they had.
T_fmDBHistoricos::T_fmDBHistoricos(QWidget* parent)
    : T_fmDB(parent, QStringLiteral("_fmDBHistoricos")) {
    setWindowTitle(QStringLiteral("Plano de contas"));
    tbDados.setTableName(QStringLiteral("vwHistoricos"));
    TFieldsGrid grid(pnCampos);
    edCodigo =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("HistoricoID"), QStringLiteral("edCodigo"));
    edNome =
        BoundControl<TDBEdit>(dsDados, QStringLiteral("HistoricoNome"), QStringLiteral("edNome"));
    grid.add(QStringLiteral("Código:"), edCodigo);
    grid.add(QStringLiteral("Nível:"),
             BoundControl<TDBEdit>(dsDados, QStringLiteral("Nivel"), QStringLiteral("edNivel")));
    grid.add(QStringLiteral("Nome:"), edNome, true);
    grid.add(QStringLiteral("Tipo:"),
             BoundControl<TDBEdit>(dsDados, QStringLiteral("Tipo"), QStringLiteral("edTipo")));
    grid.add(QStringLiteral("Natureza:"), BoundControl<TDBEdit>(dsDados, QStringLiteral("Natureza"),
                                                                QStringLiteral("edNatureza")));
    auto* analitico = new TDBCheckBox(QStringLiteral("Analítico"));
    analitico->setObjectName(QStringLiteral("ckAnalitico"));
    analitico->bind(dsDados, QStringLiteral("Analitico"));
    grid.add(QString(), analitico, true);
    grid.finish();
    fm()->BindDataSets({&tbDados});
    // Unlike the products table this list is a local, so the lambda captures a copy. The copied
    // pointers stay valid because they point to string literals.
    const std::vector<std::pair<const char*, const char*>> labels = {{"HistoricoID", "Código"},
                                                                     {"HistoricoNome", "Nome"},
                                                                     {"Nivel", "Nível"},
                                                                     {"Analitico", "Analítico"},
                                                                     {"Regras", "Grupos"}};
    const auto setup = tbDados.fieldSetup;
    // The earlier setup runs first, so the labels given here replace its own. A field missing from
    // the list keeps the label it already has.
    tbDados.fieldSetup = [setup, labels](TDataField& f) {
        if (setup) setup(f);
        for (const auto& [name, text] : labels)
            if (f.fieldName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                f.setDisplayLabel(QString::fromUtf8(text));
    };
    resize(760, 460);
}
