/*
 * Lists the open sessions in a read-only grid and starts a message to the user of one of them. The
 * constructor builds the statement from the session module's query, adds the fields whose display
 * it controls and connects the grid and buttons. Clicks and double clicks both end in SendMessage,
 * which works on the current row of qeConexoes. SessionInfo's connection number marks this
 * session's own row in three places: the column text, the first selection and the refusal to write
 * to oneself.
 */
#include "Lib/Forms/fmConexoesAtivas.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/dl.h"
#include "Lib/Forms/fm.h"
#include "Lib/Forms/fmDLMensagens.h"
#include "Lib/dm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kMensagem = QStringLiteral("Mensagem");
} // namespace

QString T_fmConexoesAtivas::Statement(const QString& liveConnectionsQuery) {
    QString s;
    // ConexaoID is selected twice: as the visible number and again as Mensagem, which gives the
    // clickable column a value to compare with this session.
    AddLine(s, QStringLiteral("SELECT X.ConexaoID Conexão, U.Nome Usuário, X.SOComputador "
                              "S_Computador, X.Inclusao Início, X.SOPrograma S_Programa, "
                              "X.ConexaoID Mensagem"));
    AddLine(s, QStringLiteral("FROM"));
    AddLine(s, QStringLiteral("  vwConexoes X JOIN"));
    // An inner join, so a connection whose UsuarioID matches no Código is left out of the list.
    AddLine(s, QStringLiteral("  Fornecedores U ON X.UsuarioID = U.Código"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  (X.SPID > 0) AND"));
    // The given query is nested as a derived table, so it must return a column named ConexaoID.
    // Its alias X is local to the subquery and does not clash with the outer X.
    AddLine(s, QStringLiteral("  (X.ConexaoID IN (SELECT ConexaoID FROM (") + liveConnectionsQuery +
                   QStringLiteral(") X))"));
    AddLine(s, QStringLiteral("ORDER BY U.Nome"));
    return s;
}

T_fmConexoesAtivas::T_fmConexoesAtivas(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("_fmConexoesAtivas"));
    setWindowTitle(QStringLiteral("Conexões Ativas"));
    m_fm = new T_fm(this, QStringLiteral("_fmConexoesAtivas"));

    qeConexoes.name = QStringLiteral("qeConexoes");
    qeConexoes.readOnly = true;
    qeConexoes.owner = this;
    if (T_dm* module = SessionModule())
        qeConexoes.setSQL(Statement(module->LiveConnectionsQuery()));
    qeConexoes.addField(QStringLiteral("Conexão"), TFieldType::Integer).displayFormat =
        QStringLiteral("#00,000");
    qeConexoes.addField(QStringLiteral("Início"), TFieldType::DateTime).displayFormat =
        QStringLiteral("dd/MM/yyyy hh:nn");
    // A text column: its value, the row's connection, shows as what a click does.
    TDataField& message = qeConexoes.addField(kMensagem, TFieldType::String, 20);
    // Changes only the text shown. The stored value stays the connection number as text: in
    // session 57 the row holding "57" converts to 57 and reads "Conexão corrente".
    message.OnGetText = [](const TDataField&, const QVariant& value, bool) {
        return value.toLongLong() == SessionInfo().ConnectionID
                   ? QStringLiteral("Conexão corrente")
                   : QStringLiteral("Enviar mensagem...");
    };
    dsConexoes = new TDataSource(this, QStringLiteral("dsConexoes"));
    dsConexoes->setDataSet(&qeConexoes);

    grConexoes = new TDBGrid(this);
    grConexoes->setObjectName(QStringLiteral("grConexoes"));
    grConexoes->setDataSource(dsConexoes);
    grConexoes->setColumns({{QStringLiteral("Conexão"), QStringLiteral("Conexão"), 70},
                            {QStringLiteral("Usuário"), QStringLiteral("Usuário"), 150},
                            {QStringLiteral("S_Computador"), QStringLiteral("Computador"), 120},
                            {QStringLiteral("Início"), QStringLiteral("Início"), 130},
                            {QStringLiteral("S_Programa"), QStringLiteral("Programa"), 110},
                            {kMensagem, kMensagem, 130}});
    connect(grConexoes, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (grConexoes->dataModel()->columnField(index.column()) ==
            qeConexoes.findDataField(kMensagem))
            T_fmDL::RunShown([this] { SendMessage(); });
    });
    // The first click of a double click already raises clicked, so the message column is excluded
    // here; otherwise one double click there could ask for the dialog twice.
    connect(grConexoes, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (grConexoes->dataModel()->columnField(index.column()) !=
            qeConexoes.findDataField(kMensagem))
            T_fmDL::RunShown([this] { SendMessage(); });
    });

    buAtualizar = new QPushButton(QStringLiteral("Atualizar"), this);
    buAtualizar->setObjectName(QStringLiteral("buAtualizar"));
    buFechar = new QPushButton(QStringLiteral("Fechar"), this);
    buFechar->setObjectName(QStringLiteral("buFechar"));
    connect(buAtualizar, &QPushButton::clicked, this,
            [this] { T_fmDL::RunShown([this] { qeConexoes.requery(); }); });
    connect(buFechar, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buAtualizar);
    buttons->addWidget(buFechar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(grConexoes, 1);
    layout->addLayout(buttons);
    resize(780, 320);
    m_fm->BindDataSets({&qeConexoes});
}

T_fmConexoesAtivas::~T_fmConexoesAtivas() {
    // Called in the body, while the grid, the data source and qeConexoes still exist.
    m_fm->FormDestroy();
}

void T_fmConexoesAtivas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first show opened the list: this session is selected.
    if (m_located || !qeConexoes.active()) return;
    // Set only once the list is open, so a show that finds it closed leaves the selection to a
    // later show. Afterwards the user's own row choice is kept.
    m_located = true;
    qeConexoes.locate(QStringLiteral("Conexão"), SessionInfo().ConnectionID);
}

void T_fmConexoesAtivas::SendMessage() {
    if (!qeConexoes.active() || qeConexoes.isEmpty()) return;
    // The click handler calls this for every row, the current session's included, so the test
    // belongs here. It compares connections and not users: another session of the same user can
    // still be written to.
    if (qeConexoes.dataFieldByName(QStringLiteral("Conexão")).value().toLongLong() ==
        SessionInfo().ConnectionID)
        return;
    T_fmDLMensagens_Nova dialog(this);
    // Filled in before exec, which returns only when the dialog is closed.
    dialog.FDestinatario = qeConexoes.dataFieldByName(QStringLiteral("Usuário")).value().toString();
    dialog.exec();
}
