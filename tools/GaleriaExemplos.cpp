#include "tools/GaleriaExemplos.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/fm.h"
#include "platform/Clock.h"

#include <QFormLayout>
#include <QLabel>

namespace {

QFormLayout* fieldsLayout(QWidget* panel) {
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(16, 16, 16, 16);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

template <class Control>
Control* bound(TDataSource* source, const QString& field, const QString& name) {
    auto* c = new Control;
    c->setObjectName(name);
    c->bind(source, field);
    return c;
}

void listOf(TTable& list, const QString& statement, TDataSource* source) {
    list.readOnly = true;
    list.setSQL(statement);
    source->setDataSet(&list);
}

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

QString userNamed(const QString& name) {
    const QString condition = QStringLiteral("UsuarioNome = ") + QuoteText(name);
    QVariant id = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioID"), condition);
    if (id.isNull()) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome) VALUES (:N)"),
                          QVariantList{name});
        id = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioID"), condition);
    }
    return id.toString();
}

} // namespace

void AddSampleMessages() {
    if (LookupValue(QStringLiteral("Mensagens"), QStringLiteral("COUNT(*)")).toInt() > 0) return;
    const QString me = SessionInfo().CurrentUser.ID;
    const QString rita = userNamed(QStringLiteral("RITA")),
                  caixa = userNamed(QStringLiteral("CAIXA"));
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
    for (const auto& m : messages)
        ExecuteWithParams(QStringLiteral("INSERT INTO Mensagens (Remetente, Destinatário, Assunto, "
                                         "Mensagem, DataDaInclusão, Status, Lida) VALUES (:R, :D, "
                                         ":A, :M, :W, 0, :L)"),
                          QVariantList{m.from, m.to, QString::fromUtf8(m.subject),
                                       QString::fromUtf8(m.text), QString::fromLatin1(m.when),
                                       m.read});
}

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
    edCodigo = bound<TDBEdit>(dsDados, QStringLiteral("SetorID"), QStringLiteral("edCodigo"));
    edCodigo->setMaximumWidth(90);
    edNome = bound<TDBEdit>(dsDados, QStringLiteral("SetorNome"), QStringLiteral("edNome"));
    ckAtivo = new TDBCheckBox(QStringLiteral("Ativo"));
    ckAtivo->setObjectName(QStringLiteral("ckAtivo"));
    ckAtivo->bind(dsDados, QStringLiteral("Ativo"));
    form->addRow(QStringLiteral("Código:"), edCodigo);
    form->addRow(QStringLiteral("Nome:"), edNome);
    form->addRow(QString(), ckAtivo);
    fm()->BindDataSets({&tbDados});
    resize(440, 220);
}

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
    listOf(qeUnidades,
           QStringLiteral("SELECT UnidadeID, UnidadeNome FROM vwUnidades\nORDER BY UnidadeNome"),
           units);
    listOf(qeSetores,
           QStringLiteral("SELECT SetorID, SetorNome FROM vwSetores\nORDER BY SetorNome"), sectors);
    QFormLayout* form = fieldsLayout(pnCampos);
    auto* code =
        bound<TDBEdit>(dsDados, QStringLiteral("ImpressoraID"), QStringLiteral("edCodigo"));
    code->setMaximumWidth(90);
    form->addRow(QStringLiteral("Código:"), code);
    form->addRow(QStringLiteral("Nome:"), bound<TDBEdit>(dsDados, QStringLiteral("ImpressoraNome"),
                                                         QStringLiteral("edNome")));
    form->addRow(
        QStringLiteral("Configuração:"),
        bound<TDBEdit>(dsDados, QStringLiteral("Configuracao"), QStringLiteral("edConfiguracao")));
    form->addRow(QStringLiteral("Unidade:"),
                 lookup(dsDados, QStringLiteral("UnidadeID"), units, QStringLiteral("UnidadeID"),
                        QStringLiteral("UnidadeNome"), QStringLiteral("cbUnidade")));
    form->addRow(QStringLiteral("Setor:"),
                 lookup(dsDados, QStringLiteral("SetorID"), sectors, QStringLiteral("SetorID"),
                        QStringLiteral("SetorNome"), QStringLiteral("cbSetor")));
    fm()->BindDataSets({&tbDados, &qeUnidades, &qeSetores});
    resize(560, 280);
}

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
    auto* from = bound<TDBDateEdit>(dsDados, QStringLiteral("Inicio"), QStringLiteral("edInicio"));
    auto* to =
        bound<TDBDateEdit>(dsDados, QStringLiteral("Conclusao"), QStringLiteral("edConclusao"));
    from->setMaximumWidth(130);
    to->setMaximumWidth(130);
    TDBLookupComboBox* sector =
        lookup(dsDados, QStringLiteral("SetorID"), sectors, QStringLiteral("SetorID"),
               QStringLiteral("SetorNome"), QStringLiteral("cbSetor"));
    sector->emptyText = QStringLiteral("(Todos)");
    form->addRow(QStringLiteral("De:"), from);
    form->addRow(QStringLiteral("Até:"), to);
    form->addRow(QStringLiteral("Setor:"), sector);
    fm()->BindDataSets({&tbParametros, &qeSetores});
    resize(400, 220);
}

void T_dtPeriodo::tbParametrosNewRecord() {
    const QDate today = Clock::Now().toQDateTime().date();
    tbParametros.dataFieldByName(QStringLiteral("Inicio"))
        .setValue(QDateTime(QDate(today.year(), today.month(), 1), QTime()));
    tbParametros.dataFieldByName(QStringLiteral("Conclusao")).setValue(QDateTime(today, QTime()));
}
