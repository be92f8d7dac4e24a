/*
 * Keeps a set of named, read-only lookup lists that lookup combos share, and draws the small
 * pictures shown beside their rows. The constructor draws the icons, registers each list with a
 * function that writes its SQL, assigns connections and finally publishes the module as the
 * current instance. A list's SQL is written when it opens, so it follows the current unit, user
 * and dialect. SharedLookup ties a combo to a list and to a picture callback, which leads through
 * DrawRxLookup to LookupImage and its icon cache. History accounts have their own drawing and a
 * calculated path of ancestor names.
 */
#include "Lib/Forms/dmPAF.h"

#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/dm.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace {

// Returns a reference to the pointer so that the constructor and destructor can set it through the
// same function that the others read.
T_dmPAF*& instance() {
    static T_dmPAF* module = nullptr;
    return module;
}

QString lines(std::initializer_list<QString> parts) {
    QString s;
    for (const QString& p : parts)
        AddLine(s, p);
    return s;
}

const std::vector<std::pair<const char*, int>>& helperIcons() {
    // The number is a position in ilDefault, so it must stay within the icons that the constructor
    // draws. Names may share an icon: DrawRxLookupUnidade and lcUnidadeGetImage both give 25.
    static const std::vector<std::pair<const char*, int>> table = {
        {"DrawRxLookupUnidade", 25},
        {"DrawRxLookupAgenteCobrador", 49},
        {"DrawRxLookupConvenio", 51},
        {"DrawRxLookupPlanoDePagamento", 41},
        {"DrawRxLookupCliente", 35},
        {"DrawRxLookupBanco", 43},
        {"DrawRxLookupUsuario", 13},
        {"DrawRxLookupCentroDeResultado", 74},
        {"DrawRxLookupFornecedor", 37},
        {"DrawRxLookupProduto", 39},
        {"DrawRxLookupFormaDePagamento", 40},
        {"DrawRxLookupTipoDeCliente", 48},
        {"DrawRxLookupContaCorrente", 42},
        {"DrawRxLookupGrupo", 50},
        {"DrawRxLookupTurno", 62},
        {"DrawRxLookupTipoDeOcorrencia", 50},
        {"DrawRxLookupComputador", 70},
        {"DrawRxLookupPreco", 82},
        {"DrawRxLookupImpressora", 11},
        {"DrawRxLookupCategoria", 45},
        {"DrawRxLookupSetor", 46},
        {"DrawRxLookupTransportador", 47},
        {"lcUnidadeGetImage", 25},
        {"lcSetorGetImage", 46},
        {"lcCategoriaGetImage", 45},
        {"lcFornecedorGetImage", 37},
    };
    return table;
}

// The icons drawn by the program: a rounded square of a colour per kind with its letters;
// the empty rows' "none" (23) and "all" (24); the history accounts by nature (26 to 34).
QPixmap icon(int index) {
    struct Kind {
        int index;
        const char* letters;
        QColor colour;
    };
    // An index that is missing here is still drawn, as a grey square with its number, so each
    // position up to the constructor's limit gets a picture.
    static const Kind kinds[] = {
        {11, "Im", QColor(90, 90, 90)},   {13, "U", QColor(52, 101, 164)},
        {25, "Un", QColor(0, 128, 128)},  {35, "C", QColor(78, 154, 6)},
        {37, "F", QColor(143, 89, 2)},    {39, "P", QColor(206, 92, 0)},
        {40, "$", QColor(0, 120, 60)},    {41, "Pl", QColor(92, 53, 102)},
        {42, "Cc", QColor(32, 74, 135)},  {43, "B", QColor(164, 0, 0)},
        {45, "Ca", QColor(117, 80, 123)}, {46, "S", QColor(196, 160, 0)},
        {47, "T", QColor(85, 87, 83)},    {48, "Tc", QColor(78, 154, 6)},
        {49, "Ag", QColor(143, 89, 2)},   {50, "G", QColor(52, 101, 164)},
        {51, "Cv", QColor(0, 128, 128)},  {62, "Tu", QColor(92, 53, 102)},
        {70, "Pc", QColor(46, 52, 54)},   {74, "Cr", QColor(32, 74, 135)},
        {82, "R$", QColor(0, 120, 60)},
    };
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (index == 23 || index == 24) {
        g.setPen(QPen(QColor(120, 120, 120), 1.5));
        if (index == 23) {
            g.drawEllipse(QRectF(2.5, 2.5, 11, 11));
            g.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
        } else {
            // Three outlined squares, each 2 pixels further right and higher: the first starts at
            // (1.5, 5.5) and the last at (5.5, 1.5).
            for (int i = 0; i < 3; ++i)
                g.drawRect(QRectF(1.5 + i * 2, 5.5 - i * 2, 8, 8));
        }
        return p;
    }
    if (index >= 26 && index <= 34) {
        // c × 3 + 23 + k: the nature c (1 income, 2 expense, 3 other) and k (0 a first-level
        // account, 1 a synthetic one, 2 an analytic one).
        const int c = (index - 23) / 3;
        const int k = (index - 23) % 3;
        const QColor colour = c == 1   ? QColor(0, 130, 60)
                              : c == 2 ? QColor(190, 30, 30)
                                       : QColor(40, 90, 170);
        g.setBrush(colour);
        g.setPen(Qt::NoPen);
        // An analytic account is a dot and the others are a folder; a white bar on the folder
        // tells a first-level account from a synthetic one.
        if (k == 2) {
            g.drawEllipse(QRectF(4, 4, 8, 8));
        } else {
            QPainterPath folder;
            folder.addRoundedRect(QRectF(1, 4, 14, 10), 2, 2);
            folder.addRect(QRectF(1, 2, 6, 3));
            g.drawPath(folder);
            if (k == 0) {
                g.setBrush(Qt::white);
                g.drawRect(QRectF(4, 7, 8, 2));
            }
        }
        return p;
    }
    QColor colour(150, 150, 150);
    QString letters = QString::number(index);
    for (const Kind& k : kinds)
        if (k.index == index) {
            colour = k.colour;
            letters = QString::fromUtf8(k.letters);
        }
    g.setBrush(colour);
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Two characters fit into the 16 pixels only in a smaller size.
    f.setPixelSize(letters.size() > 1 ? 8 : 11);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
    return p;
}

// The logos of the banks: the bank's number on its colour.
QPixmap bankLogo(int code, const QColor& colour) {
    QPixmap p(32, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(colour);
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(0.5, 0.5, 31, 15), 3, 3);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    // The number is padded with zeros to three digits: 33 is drawn as 033 and 1 as 001.
    g.drawText(QRect(0, 0, 32, 16), Qt::AlignCenter,
               QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')));
    return p;
}

const std::vector<std::pair<int, int>>& bankLogos() {
    // Each pair is a bank's number and its position in ilBancos. The constructor appends the logos
    // in the order of this table, so the positions must run 0, 1, 2 and so on without gaps. The
    // position also picks the colour, so a new bank goes at the end together with a new entry in
    // bankColours.
    static const std::vector<std::pair<int, int>> table = {{1, 0},   {104, 1}, {237, 2}, {99, 3},
                                                           {399, 4}, {33, 5},  {748, 6}, {409, 7},
                                                           {356, 8}, {341, 9}};
    return table;
}

} // namespace

// Null before a T_dmPAF is built and after it is destroyed. Code that cannot go on without the
// lists uses RequiredPAFModule, which throws instead.
T_dmPAF* PAFModule() {
    return instance();
}

T_dmPAF& RequiredPAFModule() {
    T_dmPAF* paf = instance();
    if (!paf) throw EError(QStringLiteral("Desculpe, as listas de consulta não foram criadas."));
    return *paf;
}

// Makes a combo that edits a field of source and takes its choices from a shared list. The combo
// has no parent yet, so the caller has to give it one or delete it. An unknown list name ends in
// an EError from ds.
TDBLookupComboBox* SharedLookup(TDataSource* source, const QString& field, const QString& list,
                                const QString& key, const QString& shown, const QString& helper,
                                const QString& name) {
    T_dmPAF& paf = RequiredPAFModule();
    auto* c = new TDBLookupComboBox;
    c->setObjectName(name);
    c->keyField = key;
    c->listField = shown;
    c->setListSource(paf.ds(list));
    c->bind(source, field);
    // Set before Attach, which refreshes the pictures: LookupImage finds "Nen" in this text and
    // gives the empty row its icon.
    c->emptyText = QStringLiteral("(Nenhum)");
    paf.Attach(c, helper);
    return c;
}

void ReopenListsOf(const QString& table) {
    // Without a module there are no lists to refresh, so this does nothing rather than throw.
    if (T_dmPAF* module = instance()) module->ReopenListsOf(table);
}

T_dmPAF::T_dmPAF(TPAFContexto contexto, QObject* parent)
    : QObject(parent), m_contexto(std::move(contexto)) {
    setObjectName(QStringLiteral("_dmPAF"));
    FBitmapHistorico = QImage(16, 16, QImage::Format_ARGB32);
    FBitmapHistorico.fill(Qt::transparent);
    // The position in ilDefault is the icon's number, so every number from 0 is drawn, used or
    // not. 82 is the highest number in the tables above; a higher one needs this limit raised.
    for (int i = 0; i <= 82; ++i)
        ilDefault.push_back(icon(i));
    static const QColor bankColours[] = {
        QColor(250, 200, 0), QColor(0, 90, 170), QColor(204, 9, 47), QColor(0, 110, 80),
        QColor(200, 0, 0),   QColor(236, 0, 0),  QColor(0, 150, 60), QColor(0, 60, 120),
        QColor(0, 100, 60),  QColor(236, 112, 0)};
    for (const auto& [code, picture] : bankLogos())
        ilBancos.push_back(bankLogo(code, bankColours[picture]));

    // Called while a statement is being written, not here, so a change of unit takes effect the
    // next time a list opens. Without a function in the context the unit is 0.
    const auto unit = [this] {
        return QString::number(m_contexto.unidade ? m_contexto.unidade() : 0);
    };
    // Read from the session at each use, so the history lists follow whoever is logged on when
    // they open.
    const auto roles = [] { return SessionInfo().CurrentUser.Regras2; };
    // Nothing is read from the database by these calls: add only stores the functions, and each
    // runs when its list opens.
    add(QStringLiteral("Computadores"), [] {
        return lines({"SELECT ComputadorID, ComputadorNome, Ativo", "FROM vwComputadores",
                      "ORDER BY ComputadorNome"});
    });
    // The same view as Computadores, limited to the current unit.
    add(QStringLiteral("Caixas"), [unit] {
        return lines({"SELECT ComputadorID, ComputadorNome, Ativo", "FROM vwComputadores", "WHERE",
                      "  (UnidadeID = " + unit() + ")", "ORDER BY ComputadorNome"});
    });
    add(QStringLiteral("Usuarios"), [] {
        return lines(
            {"SELECT UsuarioID, UsuarioNome, Ativo", "FROM vwUsuarios", "ORDER BY UsuarioNome"});
    });
    add(QStringLiteral("ContasCorrentes"), [] {
        return lines({"SELECT ContaCorrenteID, ContaCorrenteNome, Ativo", "FROM vwContasCorrentes",
                      "ORDER BY ContaCorrenteNome"});
    });
    add(QStringLiteral("Turnos"), [] {
        return lines({"SELECT TurnoID, TurnoNome, Inicio, Conclusao", "FROM vwTurnos",
                      "ORDER BY TurnoNome"});
    });
    add(QStringLiteral("Bancos"), [] {
        return lines({"SELECT BancoID, BancoNome", "FROM vwBancos", "ORDER BY BancoNome"});
    });
    add(QStringLiteral("Precos"), [] {
        return lines({"SELECT PrecoID, PrecoNome", "FROM vwPrecos", "ORDER BY PrecoNome"});
    });
    add(QStringLiteral("Unidades"), [] {
        return lines({"SELECT UnidadeID, UnidadeNome", "FROM vwUnidades", "ORDER BY UnidadeNome"});
    });
    add(QStringLiteral("Setores"), [] {
        return lines({"SELECT SetorID, SetorNome", "FROM vwSetores", "ORDER BY SetorNome"});
    });
    add(QStringLiteral("UFs"), [] {
        return lines({"SELECT UFID, UFNome, UFSigla", "FROM vwUFs", "ORDER BY UFSigla"});
    });
    add(QStringLiteral("FormasDePagamento"), [] {
        return lines({"SELECT FormaDePagamentoID, FormaDePagamentoNome", "FROM vwFormasDePagamento",
                      "ORDER BY FormaDePagamentoNome"});
    });
    add(QStringLiteral("TiposDeApartamento"), [] {
        return lines({"SELECT TipoDeApartamentoID, TipoDeApartamentoNome",
                      "FROM vwTiposDeApartamento", "ORDER BY TipoDeApartamentoNome"});
    });
    add(QStringLiteral("Produtos"), [] {
        return lines({"SELECT ProdutoID, ProdutoNome, Ativo", "FROM vwProdutos",
                      "WHERE Venda = " + BoolLiteral(true), "ORDER BY Ativo DESC, ProdutoNome"});
    });
    add(QStringLiteral("Pacotes"), [] {
        return lines({"SELECT PacoteID, PacoteNome, Ativo, Preco", "FROM vwPacotes",
                      "ORDER BY Ativo DESC, PacoteNome"});
    });
    add(QStringLiteral("Corretores"), [] {
        return lines({"SELECT PessoaID, PessoaNome, Ativo, Comissao", "FROM vwPessoas",
                      "WHERE Corretor = 1", "ORDER BY PessoaNome"});
    });
    // The kind is the name of the column that must be 1. A person without a unit counts as
    // belonging to the current one: for unit 3, ISNULL(UnidadeID, 3) = 3 keeps the rows with 3 and
    // those with null.
    const auto activePeople = [unit](const QString& kind) {
        return lines({"SELECT PessoaID, PessoaNome, Ativo", "FROM vwPessoas", "WHERE",
                      "  (" + kind + " = 1) AND", "  (Ativo = 1) AND",
                      "  (ISNULL(UnidadeID, " + unit() + ") = " + unit() + ")",
                      "ORDER BY PessoaNome;"});
    };
    add(QStringLiteral("CorretoresAtivos"),
        [activePeople] { return activePeople(QStringLiteral("Corretor")); });
    add(QStringLiteral("AtendentesAtivos"),
        [activePeople] { return activePeople(QStringLiteral("Vendedor")); });
    add(QStringLiteral("TipoDeAlimentacao"), [] {
        return lines({"SELECT * FROM TiposDeAlimentacoes", "ORDER BY Nome"});
    });
    add(QStringLiteral("Municipios"), [] {
        // Text is joined with + on the server and with || on the embedded database.
        const QString join = Dialect() == dlSqlite ? QStringLiteral("||") : QStringLiteral("+");
        // The SQL is written with double quotes, which the replace below turns into the single
        // quotes of SQL strings, so no double quote may be meant literally here. ORDER BY 2 sorts
        // by the joined text of town and state.
        QString s =
            lines({"SELECT M.MunicipioID as Código, ISNULL(M.MunicipioNome, \"\") " + join +
                       " \" - \" " + join + " ISNULL(U.UFSigla, \"\") CidadeUF",
                   "FROM", "  vwMunicipios M JOIN", "  vwUFs U ON M.UFID = U.UFID", "ORDER BY 2"});
        return s.replace(QLatin1Char('"'), QLatin1Char('\''));
    });
    add(QStringLiteral("Nacionalidade"), [] {
        return lines({"SELECT paisID, Gentilico FROM Paises ", "ORDER BY Gentilico"});
    });
    add(QStringLiteral("PlanoDePagamento"), [] {
        return lines(
            {"SELECT p.Código, p.Descrição FROM PlanosDePagamento p ", "ORDER BY p.Descrição "});
    });
    add(QStringLiteral("AgentesCobradores"), [] {
        // Sorted as an integer in descending order, Ativo puts the active rows, 1, before the
        // inactive ones, 0.
        return lines(
            {"SELECT Código, Descrição, Ativo, Favorito", "FROM AgentesCobradores",
             "ORDER BY " + SrvCast(QStringLiteral("Ativo"), varInteger) + " DESC, Descrição"});
    });
    add(QStringLiteral("Vendedores"), [] {
        return lines({"SELECT Código, Nome, Ativo, Comissão, Desconto", "FROM Vendedores",
                      "ORDER BY " + SrvCast(QStringLiteral("Ativo"), varInteger) + " DESC, Nome"});
    });
    // The last argument, true, keeps SQL that the table already has, so the function here serves
    // only when the table has none. Grupos works the same way.
    add(
        QStringLiteral("TiposDeCliente"),
        [] {
            return SelectStatement(QStringLiteral("Código, Descrição, Favorito, Desconto, Preço"),
                                   QStringLiteral("TiposDeCliente"), QString(),
                                   QStringLiteral("Código"));
        },
        true);
    add(
        QStringLiteral("Grupos"),
        [] {
            return SelectStatement(QStringLiteral("Código, Descrição, Favorito"),
                                   QStringLiteral("Grupos"), QString(),
                                   QStringLiteral("Descrição"));
        },
        true);
    add(QStringLiteral("Fornecedores"), [] {
        return lines({"SELECT Código, Nome, Ativo", "FROM Fornecedores", "ORDER BY Nome"});
    });
    add(QStringLiteral("Categorias"), [] {
        return lines({"SELECT Código, Descrição", "FROM Categorias", "ORDER BY Descrição"});
    });
    add(QStringLiteral("Impressoras"), [] {
        return lines(
            {"SELECT Código, Descrição", "FROM Impressoras", "ORDER BY Unidade, Descrição"});
    });
    add(QStringLiteral("CentroDeResultado"), [] {
        return lines({"SELECT CentroDeResultadoID, CentroDeResultadoNome",
                      "FROM vwCentrosDeResultado", "WHERE Ativo = 1",
                      "ORDER BY CentroDeResultadoNome"});
    });
    add(QStringLiteral("Catracas"), [] {
        return lines(
            {"SELECT CatracaID, Numero ", "FROM Catraca ", "WHERE Ativo = 1", "ORDER BY Numero"});
    });
    add(QStringLiteral("Digitais"), [] {
        // Takes only the rows whose lowest Status bit is clear.
        return lines(
            {"SELECT DigitalID, Datilograma", "FROM vwDigitais", "WHERE ((Status & 1) = 0);"});
    });
    add(QStringLiteral("Historicos"), [roles] {
        // Shows only the accounts that BitTest lets through for the user's roles. A code begins
        // with its parent's code, so sorting by Nivel puts each account directly before those
        // below it.
        return lines({"SELECT HistoricoID, HistoricoNome, Nivel, Analitico, Tipo, Natureza",
                      "FROM vwHistoricos",
                      "WHERE " + BitTest(QStringLiteral("Regras"), false, roles()),
                      "ORDER BY Nivel"});
    });
    add(QStringLiteral("HistoricosAnaliticos"), [roles] {
        return lines({"SELECT HistoricoID, HistoricoNome, Analitico, Nivel, Natureza",
                      "FROM vwHistoricos",
                      "WHERE " + BitTest(QStringLiteral("Regras"), false, roles()) +
                          " AND (Analitico = " + BoolLiteral(true) + ")",
                      "ORDER BY HistoricoNome, Natureza DESC"});
    });
    add(QStringLiteral("TiposDeAtendimento"), [this] {
        // This list has no table: each modality of the context becomes a SELECT of constants,
        // joined by UNION ALL. The description gets one capital, so (1, "DIÁRIA") yields a row
        // with 1 and Diária.
        QStringList selects;
        for (const auto& [number, description] : m_contexto.modalidades) {
            const QString d = description.left(1).toUpper() + description.mid(1).toLower();
            selects << QStringLiteral("SELECT %1 Código, ").arg(number) + QuoteText(d) +
                           QStringLiteral(" Descrição");
        }
        return selects.join(QStringLiteral("\nUNION ALL\n"));
    });

    // The path of an analytic account's ancestors; the names read for it are forgotten when
    // the list closes.
    TTable& analytic = qe(QStringLiteral("HistoricosAnaliticos"));
    TDataField& path = analytic.addField(QStringLiteral("Caminho"), TFieldType::String, 255,
                                         TFieldKind::Calculated);
    path.calculate = [this](const TTable& t) -> QVariant {
        // A row set without the Nivel field gives an empty path instead of an error.
        const TDataField* nivel = t.findDataField(QStringLiteral("Nivel"));
        return nivel ? Caminho(nivel->asString()) : QString();
    };
    analytic.AfterClose = [this](TTable&) {
        if (m_nameSlot >= 0) ReleaseCachedQuery(m_nameSlot);
        // -1 says that no query is held, which makes historyName pass the SQL text again at its
        // next call.
        m_nameSlot = -1;
        m_names.clear();
    };

    std::vector<TQuery*> all;
    for (const QString& name : m_order)
        all.push_back(&qe(name));
    // The session's module, if there is one, handles the lists first; the loop then gives the
    // session's connection to those that still have none.
    if (T_dm* module = SessionModule()) module->DataSetSets(objectName(), all);
    for (TQuery* q : all)
        if (!q->connection()) q->setConnection(SessionConnection());
    // Done last, so PAFModule does not give out a module whose lists are incomplete.
    instance() = this;
}

T_dmPAF::~T_dmPAF() {
    // A module built later may have taken this one's place, and its entry must then stay.
    if (instance() == this) instance() = nullptr;
    // Closed here, in the destructor's body, because closing HistoricosAnaliticos runs its
    // AfterClose, which still uses m_names and m_nameSlot.
    for (const QString& name : m_order)
        qe(name).close();
    // The sources are children of this object and are deleted after m_lists has freed the tables,
    // so they must let go of the tables first.
    for (auto& [name, list] : m_lists)
        list.source->setDataSet(nullptr);
}

// Registers a list under a name that must be unique regardless of case: the map is keyed by the
// lower-case name, and emplace would keep the first of two. m_order keeps the names as written, in
// the order of registration.
void T_dmPAF::add(const QString& name, std::function<QString()> statement, bool keepsStatement) {
    TList list;
    list.table = std::make_unique<TTable>();
    list.table->name = QStringLiteral("qe") + name;
    list.table->ownerName = QStringLiteral("_dmPAF");
    list.table->readOnly = true;
    list.source = new TDataSource(this, QStringLiteral("ds") + name);
    list.source->setDataSet(list.table.get());
    list.statement = std::move(statement);
    list.keepsStatement = keepsStatement;
    // The list is moved into the map below, so the handler takes copies: the table's address,
    // which the move of the unique_ptr leaves unchanged, and the statement function.
    TTable* table = list.table.get();
    const std::function<QString()> build = list.statement;
    table->BeforeOpen = [table, build, keepsStatement](TTable&) {
        // Ordinary lists get fresh SQL at each opening. With keepsStatement, text already on the
        // table stays, whether from an earlier opening or set from elsewhere.
        if (keepsStatement && !table->sql().isEmpty()) return;
        table->setSQL(build());
    };
    m_lists.emplace(name.toLower(), std::move(list));
    m_order << name;
}

QStringList T_dmPAF::ListNames() const {
    return m_order;
}

TTable& T_dmPAF::qe(const QString& name) const {
    // Upper and lower case do not matter in the name, as add stores the keys in lower case.
    const auto it = m_lists.find(name.toLower());
    if (it == m_lists.end())
        throw EError(QStringLiteral("Desculpe, a lista ") + name + QStringLiteral(" não existe."));
    return *it->second.table;
}

TDataSource* T_dmPAF::ds(const QString& name) const {
    // Called only for its check: an unknown name gives the EError with the list's name instead of
    // the std::out_of_range of at.
    qe(name);
    return m_lists.at(name.toLower()).source;
}

QString T_dmPAF::Statement(const QString& name) const {
    qe(name);
    // Writes the SQL anew without opening the list or touching the table; for a list that keeps
    // its statement this may differ from what the table holds.
    return m_lists.at(name.toLower()).statement();
}

void T_dmPAF::ReopenListsOf(const QString& table) {
    // An empty name would match any open list whose updateTable is empty, so it is turned away.
    if (table.isEmpty()) return;
    for (const QString& name : m_order) {
        TTable& list = qe(name);
        // Closed lists are skipped, since they read current rows when they are next opened. The
        // names are compared without regard to case.
        if (!list.active() || list.updateTable().compare(table, Qt::CaseInsensitive) != 0) continue;
        list.close();
        list.open();
    }
}

// ---- Pictures -----------------------------------------------------------------------------------

int T_dmPAF::IconOf(const QString& helper) {
    for (const auto& [name, index] : helperIcons())
        if (helper.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return index;
    // LookupImage draws nothing for -1 on an ordinary row; an empty row picks its own icon and
    // ignores this number.
    return -1;
}

// Averages the three colours and adds contrast, which lightens when positive: (200, 100, 0) with
// 64 becomes 100 + 64 = 164 in each channel. Results are held within 0 to 255, transparency is
// kept, and fully transparent pixels are left as they are. A null image comes back unchanged.
QImage T_dmPAF::GrayScale(const QImage& graphic, int contrast) {
    if (graphic.isNull()) return graphic;
    QImage work = graphic.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < work.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(work.scanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) == 0) continue;
            const int v = std::clamp((qRed(p) + qGreen(p) + qBlue(p)) / 3 + contrast, 0, 255);
            line[x] = qRgba(v, v, v, qAlpha(p));
        }
    }
    return work;
}

QPixmap T_dmPAF::LookupImage(const TDBLookupComboBox& control, int index, int row,
                             int& textMargin) {
    // A negative row stands for the combo's empty row, whose text decides the icon: "Tod" gives
    // 24, "Nen" gives 23, and another text gives no picture. The comparison is case-sensitive.
    // Whenever an empty pixmap is returned, textMargin is left as the caller set it.
    const bool empty = row < 0;
    if (empty) {
        if (control.emptyText.contains(QLatin1String("Tod")))
            index = 24;
        else if (control.emptyText.contains(QLatin1String("Nen")))
            index = 23;
        else
            return QPixmap();
    }
    if (index < 0 || index >= int(ilDefault.size())) return QPixmap();
    bool active = true;
    if (!empty) {
        const TTable* list = control.listDataSet();
        const TDataField* ativo = list ? list->findDataField(QStringLiteral("Ativo")) : nullptr;
        // A list without the Ativo field, or a row where it is null, counts as active; only an
        // explicit false turns the icon grey.
        active =
            !ativo || list->valueAt(row, *ativo).isNull() || BooleanOf(list->valueAt(row, *ativo));
    }
    // The 16 pixels of the icon and a gap of 2.
    textMargin = 18;
    auto entry = std::find_if(m_icons.begin(), m_icons.end(),
                              [index](const TIcon& i) { return i.index == index; });
    if (entry == m_icons.end()) {
        m_icons.push_back({index, ilDefault[size_t(index)], QPixmap()});
        // push_back may move the vector's contents, so the iterator is taken again rather than
        // reused.
        entry = m_icons.end() - 1;
    }
    if (active) return entry->normal;
    // The grey version is made the first time an inactive row needs it and then kept with the
    // normal one.
    if (entry->grey.isNull()) {
        QImage grey = GrayScale(entry->normal.toImage(), 64);
        if (grey.width() > 8 && grey.height() > 8) {
            const int h = grey.height();
            // Five red pixels form a small cross in the lower left corner; at a height of 16 its
            // centre is (1, 13). The size test above keeps these points inside the picture.
            for (const QPoint& p : {QPoint(1, h - 4), QPoint(0, h - 3), QPoint(1, h - 3),
                                    QPoint(2, h - 3), QPoint(1, h - 2)})
                grey.setPixelColor(p, QColor(255, 0, 0));
        }
        entry->grey = QPixmap::fromImage(grey);
    }
    return entry->grey;
}

QPixmap T_dmPAF::DrawRxLookup(const QString& helper, const TDBLookupComboBox& control, int row,
                              int& textMargin) {
    return LookupImage(control, IconOf(helper), row, textMargin);
}

int T_dmPAF::level(const QString& code) const {
    const QList<int> levels =
        m_contexto.niveisDeHistorico ? m_contexto.niveisDeHistorico() : QList<int>();
    // The depth of an account is the position of its code's length in the list of level lengths.
    // With lengths 1, 3 and 5, the code "10102" has depth 2. A length that is not in the list
    // gives -1.
    return int(levels.indexOf(int(code.size())));
}

// Chooses the picture from the row's own fields instead of a helper name. The result may be wider
// than an icon, because an open multi-level list shows the tree by indenting.
QPixmap T_dmPAF::DrawRxLookupHistorico(const TDBLookupComboBox& control, int row, bool multiLevel,
                                       bool dropped, int& textMargin) {
    const TTable* list = control.listDataSet();
    if (!control.listSource()) return QPixmap();
    if (row < 0) {
        if (!control.emptyText.contains(QLatin1String("Tod"))) return QPixmap();
        return LookupImage(control, 24, row, textMargin);
    }
    if (!list || !list->active()) return QPixmap();
    // The field may be spelled with or without the accent, depending on the list's statement;
    // Analitico is treated the same way below.
    const TDataField* nivel = list->findDataField(QStringLiteral("Nivel"));
    if (!nivel) nivel = list->findDataField(QStringLiteral("Nível"));
    const QString code = nivel ? StringOf(list->valueAt(row, *nivel)) : QString();
    const TDataField* natureza = list->findDataField(QStringLiteral("Natureza"));
    const qint64 n = natureza ? Int64Of(list->valueAt(row, *natureza)) : 0;
    // -1 is an expense and 1 an income; any other value, a null or a missing field falls into the
    // third group.
    const int c = n == -1 ? 2 : n == 1 ? 1 : 3;
    const TDataField* analitico = list->findDataField(QStringLiteral("Analitico"));
    if (!analitico) analitico = list->findDataField(QStringLiteral("Analítico"));
    int index = c * 3 + 23;
    // A code of one character is a first-level account and keeps c * 3 + 23. For deeper ones
    // Analitico decides, and a list without that field counts as analytic. An expense "101" that
    // is not analytic gets 2 * 3 + 24 = 30.
    if (code.size() != 1)
        index = !analitico || BooleanOf(list->valueAt(row, *analitico)) ? c * 3 + 25 : c * 3 + 24;
    int width = 16;
    // Each level adds 16 pixels on the left: depth 2 gives a width of 48, the icon at x = 32 and a
    // text margin of 50. std::max turns the -1 of an unknown code length into no indent.
    if (multiLevel && dropped) width += 16 * std::max(0, level(code));
    FBitmapHistorico = QImage(width, 16, QImage::Format_ARGB32);
    FBitmapHistorico.fill(Qt::transparent);
    QPainter p(&FBitmapHistorico);
    p.drawPixmap(width - 16, 1, ilDefault[size_t(index)]);
    // The painter has to finish with the image before the image is converted below.
    p.end();
    textMargin = width + 2;
    return QPixmap::fromImage(FBitmapHistorico);
}

void T_dmPAF::Attach(TDBLookupComboBox* control, const QString& helper) {
    // The callback holds a copy of the helper name but only a pointer to this module, so the
    // control must not ask for pictures after the module is destroyed. The margin is computed and
    // dropped, since the callback returns just the picture.
    control->OnGetImage = [this, helper](const TDBLookupComboBox& c, int row, bool) {
        int margin = 0;
        return DrawRxLookup(helper, c, row, margin);
    };
    control->refreshImages();
}

bool T_dmPAF::GetImageBanco(int banco, QPixmap& picture) const {
    for (const auto& [code, index] : bankLogos())
        if (code == banco) {
            // The picture is written only when the bank is known; otherwise the caller's pixmap
            // stays as it was.
            picture = ilBancos[size_t(index)];
            return true;
        }
    return false;
}

// ---- History paths ------------------------------------------------------------------------------

QString T_dmPAF::historyName(const QString& code) {
    // A small cache, since the accounts of a list share ancestors. Once it holds more than 16
    // names it is emptied whole and fills again.
    if (m_names.size() > 16) m_names.clear();
    for (const auto& [c, name] : m_names)
        if (c == code) return name;
    // The SQL text is passed only while no query is held; later calls reuse the slot and change
    // just the code for :N.
    const TDataSet* d = OpenCachedQuery(
        m_nameSlot, code,
        m_nameSlot < 0 ? lines({"SELECT HistoricoNome", "FROM vwHistoricos", "WHERE Nivel = :N"})
                       : QString());
    // An account that is not found gives an empty name, which is cached like any other, so it is
    // not queried again while the cache lasts.
    QString name = d && d->active() && !d->isEmpty() ? d->field(0).asString() : QString();
    for (const QChar c : {u'(', u')', u'[', u']'})
        name.remove(c);
    m_names.emplace_back(code, name);
    return name;
}

// Builds the path from the ancestors only, the highest first and each after a backslash. With
// level lengths 1, 3 and 5, "10102" is cut to "101" and then to "1", giving \name of 1\name of
// 101.
QString T_dmPAF::Caminho(const QString& nivel) {
    const QList<int> levels =
        m_contexto.niveisDeHistorico ? m_contexto.niveisDeHistorico() : QList<int>();
    QString code = nivel;
    QString path;
    for (int i = 0; i < 6 && !code.isEmpty(); ++i) {
        const int at = int(levels.indexOf(int(code.size())));
        // The first level has no parent and an unknown code length no known one, so both end the
        // loop. Each name goes in front of the path because the walk runs upwards.
        code = at <= 0 ? QString() : code.left(levels[at - 1]);
        if (!code.isEmpty()) path = QLatin1Char('\\') + historyName(code) + path;
    }
    return path;
}
