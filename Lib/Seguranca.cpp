// Users, logon, rights and audit.
#include "Lib/Seguranca.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Senhas.h"
#include "Lib/Sequencias.h"
#include "platform/Errors.h"
#include "platform/PrivateFile.h"
#include "platform/UserInterface.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kAdmin = QStringLiteral("ADMIN");
// Joins a user to the rights of the user's roles. HasRight writes its conditions against the
// aliases U, R and D, so they must stay as they are.
const QString kRightsJoin =
    QStringLiteral("vwUsuarios U JOIN vwUsuariosRegras R ON U.UsuarioID = R.UsuarioID "
                   "JOIN vwRegrasDireitos D ON D.RegraID = R.RegraID");

// The comparison ignores case, so "admin" and "Admin" count as the built-in administrator too.
bool isAdminName(const QString& name) {
    return name.compare(kAdmin, Qt::CaseInsensitive) == 0;
}
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The database of the session connection (its file, or its server and catalog).
QString sessionDatabase() {
    return Session().spec().databaseName;
}

// What the schema of the session database says, asked once per database.
struct SchemaAnswers {
    QString database;
    // In both flags -1 means not asked yet, 0 no and 1 yes; IsUserIdNumeric and WriteAudit fill
    // them in on first need.
    int userIdNumeric = -1;
    int auditIdentity = -1;
};

// Gives the answers for the session's present database. When the connection has moved to another
// one the whole record is replaced, which puts both flags back to -1, so the schema is asked again
// and an old answer is not applied to a different table layout.
SchemaAnswers& schemaAnswers() {
    static SchemaAnswers answers;
    const QString database = sessionDatabase();
    if (answers.database != database) answers = SchemaAnswers{database};
    return answers;
}

// What outlives a single call: granted is refilled by SetupMenuRights, catalogue by
// BuildAdditionalRightsCatalogue, and commandLine keeps the computer profile, so that a second
// logon in the same database need not choose it again.
struct ProcessState {
    QStringList granted;
    QStringList catalogue;
    QList<TAdditionalMenuOption> menuOptions;
    TLogonDialog dialog;
    TCommandLineLogon commandLine;
    QString logonDatabase; // the database the command line's profile was chosen in
};

ProcessState& state() {
    static ProcessState s;
    return s;
}

// A one-off query released on every way out.
class OneOffQuery {
public:
    // Raises when the statement gives no data set, so data() can return a reference without a
    // test. The destructor does not run in that case.
    explicit OneOffQuery(const QString& statement) : m_data(OpenQuery(statement)) {
        if (!m_data) RaiseAssertion(QStringLiteral("consulta sem resultado."));
    }
    ~OneOffQuery() {
        // An exception leaving a destructor ends the program, so an EError from the release is
        // swallowed here.
        try {
            ReleaseCachedQuery(m_data->tag);
        } catch (const EError&) {
        }
    }
    // A copy would release the same query a second time.
    OneOffQuery(const OneOffQuery&) = delete;
    OneOffQuery& operator=(const OneOffQuery&) = delete;
    TDataSet& data() { return *m_data; }

private:
    TDataSet* m_data;
};

// A user id as the statements write it, and as a parameter binds it.
QString userIdLiteral(const QString& id) {
    bool numeric = false;
    id.toLongLong(&numeric);
    return numeric && IsUserIdNumeric() ? id : QuoteText(id);
}

// The same choice for a bound value: a number for a numeric column, else the text as it stands.
QVariant userIdValue(const QString& id) {
    bool numeric = false;
    const qint64 number = id.toLongLong(&numeric);
    if (numeric && IsUserIdNumeric()) return number;
    return id;
}

// Text parameters are never NULL: an empty text is stored as such.
QString text(const QString& value) {
    return value.isNull() ? QStringLiteral("") : value;
}

// Takes off one surrounding pair, so a quoted "ana" becomes ana. The size test keeps a lone quote
// from counting as both the opening and the closing one.
QString withoutQuotes(const QString& value) {
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// The first line of a file that only its owner may read or write. A file that cannot be used
// is said in a box (a log line without windows), and why is kept in refusal.
bool readPasswordFile(const QString& path, QString& password, QString& refusal) {
    const QFileInfo info(path);
    const QString file = QStringLiteral("o arquivo de senha ") + quoted(path);
    const auto refuse = [&](const QString& why) {
        refusal = file + why;
        ShowWarning(QStringLiteral("Logon automático: ") + refusal);
        return false;
    };
    if (!info.isFile()) return refuse(QStringLiteral(" não foi encontrado."));
    // Ownership and mode are looked at before the file is opened, so a password that others could
    // read is not taken.
    if (!IsPrivateFile(path))
        return refuse(
            QStringLiteral(" deve pertencer a este usuário e só ele pode lê-lo (chmod 600)."));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refuse(QStringLiteral(" não pode ser lido."));
    QByteArray line = f.readLine();
    // Only the line ending goes: "abc \r\n" gives "abc " with its space, since a space may belong
    // to the password. An empty file gives an empty password and still counts as read.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    password = QString::fromUtf8(line);
    return true;
}

// "falta X" or "faltam X, Y e Z".
QString missing(const QStringList& items) {
    if (items.isEmpty()) return QString();
    QString list = items.first();
    // The last item is joined with " e " and those before it with a comma, so three items give
    // "faltam a, b e c."
    for (int i = 1; i < items.size(); ++i)
        list += (i == items.size() - 1 ? QStringLiteral(" e ") : QStringLiteral(", ")) + items[i];
    return (items.size() == 1 ? QStringLiteral("falta ") : QStringLiteral("faltam ")) + list +
           QLatin1Char('.');
}

// Writes a password that has just been checked again in the policy's form. A failure
// leaves the old form: the logon itself has succeeded.
QString rewritePassword(const QString& id, const QString& typed, const QString& stored) {
    const QString renewed = StoredPassword(typed);
    try {
        QString s;
        AddLine(s, QStringLiteral("UPDATE vwUsuarios SET"));
        AddLine(s, QStringLiteral("  Edicao = ") + NowExpr() + QStringLiteral(","));
        AddLine(s, QStringLiteral("  Senha = :Senha"));
        AddLine(s, QStringLiteral("WHERE UsuarioID = :UsuarioID"));
        ExecuteWithParams(s, QVariantList{renewed, userIdValue(id)});
        return renewed;
    } catch (const EError& e) {
        UserInterface::Log(QStringLiteral("A senha não pôde ser regravada: ") + e.message());
        return stored;
    }
}

// Packs the user's live roles into one number, role n at bit n. Bit 0 is set for every user, so
// roles 2 and 5 give 1 + 4 + 32 = 37, and a user without roles gets 1.
quint64 roleBits(const QString& id) {
    QString s;
    AddLine(s, QStringLiteral("SELECT RegraID"));
    AddLine(s, QStringLiteral("FROM vwUsuariosRegras"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  (UsuarioID = ") + userIdLiteral(id) + QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  ") + LiveCondition(QStringLiteral("Status")));
    OneOffQuery q(s);
    quint64 bits = 1;
    for (q.data().first(); !q.data().eof(); q.data().next()) {
        const qint64 role = q.data().field(0).asInt64();
        // Role 62 is the highest that stays below bit 63, the sign bit once the value is handled
        // as a signed number. Roles outside the range are left out of the set.
        if (role >= 1 && role <= 62) bits |= quint64(1) << role;
    }
    return bits;
}

// Reads a user and, when typed is given, checks the password; fills CurrentUser.
void loadUser(const QString& userName, const QString* typed) {
    QString s;
    AddLine(
        s, QStringLiteral("SELECT UsuarioID, UsuarioNome, UsuarioApelido, Ativo, Senha, Conexoes"));
    AddLine(s, QStringLiteral("FROM vwUsuarios"));
    AddLine(s, QStringLiteral("WHERE UsuarioNome = ") + QuoteText(userName));
    TUser user;
    bool active = false;
    {
        // The inner block releases this query before the later statements run.
        OneOffQuery q(s);
        TDataSet& d = q.data();
        d.first();
        // Depending on its collation the database may match names more loosely, by accents or
        // trailing spaces for example; the row must carry the typed name apart from letter case.
        if (d.eof() ||
            d[QStringLiteral("UsuarioNome")].asString().compare(userName, Qt::CaseInsensitive) != 0)
            RaiseSorry(quoted(userName) + QStringLiteral(" não é um usuário do sistema."));
        // Two rows of one name would leave it open whose password and roles apply.
        if (d.recordCount() > 1) RaiseSorry(QStringLiteral("vários usuários com esse nome."));
        active = d[QStringLiteral("Ativo")].asBoolean();
        user.ID = d[QStringLiteral("UsuarioID")].asString();
        user.Name = d[QStringLiteral("UsuarioNome")].asString();
        user.Password = d[QStringLiteral("Senha")].asString();
        user.Cognomen = d[QStringLiteral("UsuarioApelido")].asString();
    }
    if (!active)
        RaiseSorry(QStringLiteral("o usuário ") + quoted(userName) +
                   QStringLiteral(" está inativo."));
    if (typed) {
        if (!PasswordMatches(*typed, user.Password)) RaiseSorry(QStringLiteral("senha inválida."));
        // An accepted password kept in an outdated form is rewritten here, so accounts move to the
        // present policy one logon at a time.
        if (StoredPasswordOutdated(user.Password))
            user.Password = rewritePassword(user.ID, *typed, user.Password);
    }
    // Administrator means the ADMIN name or a live membership of role 1. RightFlags, HasRight and
    // SetupMenuRights read this flag as every right.
    user.SA = isAdminName(user.Name) ||
              RecordExists(QStringLiteral("vwUsuariosRegras"),
                           QStringLiteral("(UsuarioID = ") + userIdLiteral(user.ID) +
                               QStringLiteral(") AND (RegraID = 1) AND ") +
                               LiveCondition(QStringLiteral("Status")));
    user.Regras2 = roleBits(user.ID);
    SessionInfo().CurrentUser = user;
}

// The role name "ADMINISTRADORES" made unique: then ".B" ... ".W", then "." and a number.
QString administratorsRoleName() {
    const QString base = QStringLiteral("ADMINISTRADORES");
    // Counter 1 tries the bare name, 2 gives 'A' + 1 = B, 23 gives W and 24 gives ".24". The loop
    // ends at the first name vwRegras does not hold.
    for (int counter = 1;; ++counter) {
        QString name = base;
        if (counter >= 2 && counter <= 23)
            name += QLatin1Char('.') + QChar(u'A' + counter - 1);
        else if (counter >= 24)
            name += QLatin1Char('.') + QString::number(counter);
        if (!RecordExists(QStringLiteral("vwRegras"),
                          QStringLiteral("RegraNome = ") + QuoteText(name)))
            return name;
    }
}

// Adds the ADMIN user, role 1 if it is missing, and the link between them. These inserts depend on
// one another, so the caller must hold a transaction around them, as CreateFirstAdministrator
// does.
void addFirstAdministrator(const QString& password) {
    QString s;
    AddLine(s, QStringLiteral("INSERT INTO vwUsuarios"));
    AddLine(
        s, QStringLiteral(
               "  (UsuarioNome, UsuarioApelido, Inclusao, Edicao, Status, Ativo, Usuario, Senha)"));
    AddLine(s, QStringLiteral("VALUES"));
    AddLine(s, QStringLiteral("  (") + QuoteText(kAdmin) + QStringLiteral(", ") +
                   QuoteText(kAdmin) + QStringLiteral(", ") + NowExpr() + QStringLiteral(", ") +
                   NowExpr() + QStringLiteral(", 0, ") + BoolLiteral(true) + QStringLiteral(", ") +
                   BoolLiteral(true) + QStringLiteral(", :Senha)"));
    // The password is the only bound value and goes in as StoredPassword forms it. The 0 written
    // to Status makes the row live by LiveCondition.
    ExecuteWithParams(s, StoredPassword(password));
    // Read back by the unique name: an engine's last identity need not be this row's.
    const QString id = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioID"),
                                   QStringLiteral("UsuarioNome = ") + QuoteText(kAdmin))
                           .toString();
    // If the new user is already linked to role 1, no second link is added.
    if (RecordExists(QStringLiteral("vwUsuariosRegras"), QStringLiteral("(UsuarioID  = ") +
                                                             userIdLiteral(id) +
                                                             QStringLiteral(") AND (RegraID = 1)")))
        return;
    // Number 1 is what loadUser, HasRight and IsAdministrator test for, so it is written out here
    // and not left to the database to assign.
    if (!RecordExists(QStringLiteral("vwRegras"), QStringLiteral("RegraID = 1"))) {
        s.clear();
        AddLine(s, QStringLiteral("INSERT INTO vwRegras"));
        AddLine(s, QStringLiteral("  (RegraID, RegraNome, Inclusao, Edicao, Status)"));
        AddLine(s, QStringLiteral("VALUES"));
        AddLine(s, QStringLiteral("  (1, ") + QuoteText(administratorsRoleName()) +
                       QStringLiteral(", ") + NowExpr() + QStringLiteral(", ") + NowExpr() +
                       QStringLiteral(", 0)"));
        ExecuteSQL(s);
    }
    s.clear();
    AddLine(s, QStringLiteral("INSERT INTO vwUsuariosRegras"));
    AddLine(s, QStringLiteral("  (UsuarioID, RegraID, Edicao, Status)"));
    AddLine(s, QStringLiteral("VALUES"));
    AddLine(s, QStringLiteral("  (") + userIdLiteral(id) + QStringLiteral(", 1, ") + NowExpr() +
                   QStringLiteral(", 0)"));
    ExecuteSQL(s);
}

// Looks in the list SetupMenuRights filled for the current user, whatever the letter case.
bool grantedContains(const QString& code) {
    return state().granted.contains(code, Qt::CaseInsensitive);
}

// Shows an entry by the rule of its kind; true when it ends visible.
bool setupItem(TMenuItem& item, const QStringList& codes, bool sa) {
    // A leaf shows when its tag is 1, when the user is an administrator, or when its name is among
    // the codes. A submenu shows when at least one entry below it does.
    if (item.items.empty()) {
        item.visible = item.tag == 1 || sa || codes.contains(item.name, Qt::CaseInsensitive);
    } else {
        bool any = false;
        // The call must stay to the left of ||: with any first, the short circuit would skip the
        // children that follow the first visible one and leave their state unset.
        for (TMenuItem& child : item.items)
            any = setupItem(child, codes, sa) || any;
        item.visible = any;
    }
    // An entry without an action keeps the enabled state it had.
    if (item.hasAction) item.enabled = item.visible;
    return item.visible;
}

// Lists the right codes that the user's live roles hold in this application. DISTINCT is there
// because two roles may grant the same code.
QStringList grantedCodes(const QString& userName) {
    QString s;
    AddLine(s, QStringLiteral("SELECT DISTINCT D.Direito"));
    AddLine(s, QStringLiteral("FROM"));
    AddLine(s, QStringLiteral("  vwUsuarios U JOIN"));
    AddLine(s, QStringLiteral("  vwUsuariosRegras R ON U.UsuarioID = R.UsuarioID JOIN"));
    AddLine(s, QStringLiteral("  vwRegrasDireitos D ON D.RegraID = R.RegraID"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s,
            QStringLiteral("  (U.UsuarioNome = ") + QuoteText(userName) + QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  (D.AplicativoID = ") + QString::number(ApplicationID) +
                   QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  ") + LiveCondition(QStringLiteral("R.Status")) +
                   QStringLiteral(" AND"));
    AddLine(s, QStringLiteral("  ") + LiveCondition(QStringLiteral("D.Status")));
    AddLine(s, QStringLiteral("ORDER BY D.Direito"));
    OneOffQuery q(s);
    QStringList codes;
    for (q.data().first(); !q.data().eof(); q.data().next())
        codes << q.data().field(0).asString();
    return codes;
}

// The account natures of the sales module and their operations in the catalogue.
struct AccountNature {
    const char* name;
    // Becomes part of the operation codes: 'R' gives codes starting with opParcR, 'P' with
    // opParcP.
    char letter;
    bool authorization; // payments are authorised; receipts have a bank slip instead
};
constexpr AccountNature kNatures[] = {{"CONTAS A RECEBER", 'R', false},
                                      {"CONTAS A PAGAR", 'P', true}};

// Writes a heading, then one indented line per operation, such as "  Adicionar;opParcRAdi".
// Receivables end with opParcRBlt, while payables get opParcPAtz and opParcPAtX in its place.
// SetupMenuRights cuts the code back out after the semicolon, so a caption must not hold one.
void addNatureLines(QStringList& lines, const AccountNature& nature) {
    const QString prefix = QStringLiteral("opParc") + QLatin1Char(nature.letter);
    lines << QString::fromUtf8(nature.name);
    const auto add = [&](const char* caption, const char* suffix) {
        lines << QStringLiteral("  ") + QString::fromUtf8(caption) + QLatin1Char(';') + prefix +
                     QString::fromUtf8(suffix);
    };
    add("Adicionar", "Adi");
    add("Modificar", "Mod");
    add("Excluir", "Exc");
    add("Baixar", "Bai_001");
    add("Cancelar Baixa", "CBa");
    add("Valor da Conta", "Vlc");
    add("Descontos", "Des");
    add("Acréscimos", "Acr");
    if (nature.authorization) {
        add("Impressão de Autorização", "Atz");
        add("Autorização", "AtX");
    } else {
        add("Boleto", "Blt");
    }
}

// The fixed lines: depth in spaces, caption, ";" and the code of a grantable right.
constexpr const char* kFixedLines[] = {
    "Financeiro",
    "  Contas correntes além do caixa;opTodasCC",
    "Clientes",
    "  Emitir Boleto;OPCLIEBL",
    "  Negociar;OPCLINGC",
    "  Cancelar Negociação;OPCLICNG",
    "Estoque",
    "  Modalidades",
    "    Compras;opEstoqueMCm",
    "    Autorização;opEstoqueAut",
    "    Entradas;opEstoqueMEn",
    "    Saídas;opEstoqueMSd",
    "    Transferências;opEstoqueMTr",
    "    Beneficianentos;opEstoqueMBn",
    "    Fabricações;opEstoqueMFb",
    "  Cadastro",
    "    Adicionar;opEstoqueAdi",
    "    Modificar;opEstoqueMod",
    "    Excluir;opEstoqueExc",
    "    Visualizar;opEstoqueVis",
    "    Editar preço de venda;opEstoqueEpv",
    "  Movimento",
    "    Confefir;opEstoqueCnf",
    "    Encerrar;opEstoqueEnc",
    "    Desfazer;opEstoqueDEn",
    "  Contas",
    "    Adicionar;Adi",
    "    Baixar;Bai",
    "  Acesso a encargos, descontos",
    "    Descontos;opEstoqueDsc",
    "  Relatórios",
    "    Imprimir lançamento;opEstoqueImp",
    "    Fichas técnicas;opEstoqueFTc",
    "    Análise de produção;opEstoqueAnp",
    "  Ações",
    "    Aceitar reajuste superior ao tolerável;opEstoqueRat",
    "",
    "Vendas",
    "  Atendimentos",
    "    Balcão;opVendasABl",
    "    Mesas;opVendasAMs",
    "    Cartões;opVendasACr",
    "    Serviços;opVendasASr",
    "    Apartamentos;opVendasAAp",
    "    Delivery;opVendasATl",
    "    Encomendas;opVendasAEn",
    "  Pedidos",
    "    Adicionar;opVendasAdi",
    "    Excluir;opVendasExc",
    "    Excluir Item;opVendasExI",
    "    Reimprimir;opVendasImp",
    "  Atendimento",
    "    Check In;opVendasChn",
    "    Modificar;opVendasMod",
    "    Conferência;opVendasCIm",
    "    Encerrar;opVendasCEn",
    "    Desfazer;opVendasCCa",
    "    Transferir;opVendasTra",
    "    Desbloquear;opVendasDsq",
    "    Entregar;opVendasExp",
    "    Taxa de serviço;opVendasTxs",
    "    Descontos;opVendasDsc",
    "    Crédito;opVendasCrd",
    "  Configurações",
    "    Conexão com o servidor;opVendasCCs",
    "    Perfil do caixa;opVendasPrf",
    "    Sincronizar estruturas;opVendasSne",
    "  Caixa",
    "    Ver aba de encerrados;opVendasAbn",
    "    TEF administrativo;opVendasTfa",
    "    Grava estoque;opVendasGve",
    "    Consulta produtos;opVendasCnp",
    "    Abrir o caixa;opVendasCxA",
    "    Posição do caixa;opVendasCxP",
    "    Fechar o caixa;opVendasCxF",
    "    Suprimento;opVendasTrE",
    "    Sangria;opVendasTrS",
    "    Pagamento de Corretor;opVendasPgC",
    "    Recebimento de conta;opVendasRcP",
    "    Cancelar tela de encerramento/balcão;opVendasCFx",
    "  ECF",
    "    Leitura X;opVendasEcX",
    "    Programar listas;opVendasEcL",
    "    Redução Z;opVendasEcZ",
};

// An empty name or the current user's own is answered from the session, others by a lookup. When
// no id is found the value is null, so the audit row can still be written, without a user.
QVariant auditUser(const QString& userName) {
    const TUser& current = SessionInfo().CurrentUser;
    if (userName.isEmpty() || userName == current.Name)
        return current.ID.isEmpty() ? QVariant() : userIdValue(current.ID);
    const QVariant id = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioID"),
                                    QStringLiteral("UsuarioNome = ") + QuoteText(userName));
    return id.isNull() ? QVariant() : userIdValue(id.toString());
}

} // namespace

// ---- Logon --------------------------------------------------------------------------------

TLogonArguments ReadLogonArguments(const QStringList& arguments) {
    TLogonArguments a;
    bool refused = false;
    // The first three characters pick the option in either letter case and the rest is its value:
    // /u:ana sets the user to ana. Arguments that match no option are passed over, and a repeated
    // option replaces the value read before it.
    for (const QString& argument : arguments) {
        const QString option = argument.left(3).toUpper();
        const QString value = withoutQuotes(argument.mid(3));
        if (option == QLatin1String("/U:"))
            a.userName = value;
        else if (option == QLatin1String("/P:"))
            a.password = ScramblePassword(value);
        else if (option == QLatin1String("/K:"))
            a.password = value;
        else if (option == QLatin1String("/F:"))
            refused = !readPasswordFile(value, a.password, a.refusal) || refused;
        else if (option == QLatin1String("/C:"))
            a.profile = value;
        // A refused /F: counts as given too: a password was supplied, and refusal tells why it
        // could not be used.
        a.passwordGiven = a.passwordGiven || option == QLatin1String("/P:") ||
                          option == QLatin1String("/K:") || option == QLatin1String("/F:");
    }
    // One refused file spoils the whole set. Name and password are emptied even when another
    // option supplied a password, while refusal keeps the reason for run().
    if (refused) {
        a.userName.clear();
        a.password.clear();
    }
    return a;
}

// Finds the profile by name among those registered for this computer and makes it the session's
// ComputerID. A "." is first turned into the name of a profile of this computer.
bool TCommandLineLogon::chooseProfile(const QString& profile) {
    const QString computer = QuoteText(SessionInfo().OSComputerName);
    QString name = profile;
    if (name == QLatin1String("."))
        name = LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("ComputadorNome"),
                           QStringLiteral("ComputadorNomeSO = ") + computer)
                   .toString();
    // The lookup asks for the name together with this computer, so a profile that belongs to
    // another computer is not accepted, even when its name is spelled right.
    const qint64 id = LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("ComputadorID"),
                                  QStringLiteral("(ComputadorNome = ") + QuoteText(name) +
                                      QStringLiteral(") AND (ComputadorNomeSO = ") + computer +
                                      QStringLiteral(")"))
                          .toLongLong();
    // The count belongs to the lookup just above, so no other statement may come between them. Two
    // profiles of one name, like none at all, give false and leave m_profile as it was.
    if (RowsAffected() != 1 || id <= 0) return false;
    m_profile = int(id);
    SessionInfo().ComputerID = m_profile;
    return true;
}

bool TCommandLineLogon::run(const QStringList& arguments) {
    // Cleared first, since an empty failure with a false result has a meaning of its own: Shift
    // was held, and LogonFailure says so.
    m_failure.clear();
    // Holding Shift skips the automatic logon, so that Logon goes on to the dialog.
    if (UserInterface::ModifiersHeld(true, false)) return false;
    TLogonArguments a = ReadLogonArguments(arguments);
    // An unusable password file is reported by itself, before the absent options are listed; the
    // emptied user name would otherwise be named as missing.
    if (!a.refusal.isEmpty()) {
        m_failure = a.refusal;
        return false;
    }
    QStringList absent;
    if (a.userName.isEmpty()) absent << QStringLiteral("o usuário (/U:<usuário>)");
    if (!a.passwordGiven) absent << QStringLiteral("a senha (/F:<arquivo da senha>)");
    // A profile chosen by an earlier run is enough, so /C: may be left out when logging on again
    // in the same database.
    if (a.profile.isEmpty() && m_profile == 0)
        absent << QStringLiteral(
            "o perfil do computador (/C:<perfil>; \".\" é o deste computador)");
    // m_profile is tested before the call, so a profile already chosen is not looked up again,
    // even when /C: names another one.
    if (!a.profile.isEmpty() && m_profile == 0 && !chooseProfile(a.profile)) {
        m_failure = QStringLiteral("o perfil ") + quoted(a.profile) +
                    QStringLiteral(" não identifica um só perfil deste computador.");
        // Without a user name the failure is kept for LogonFailure but not logged.
        if (!a.userName.isEmpty())
            UserInterface::Log(QStringLiteral("Logon automático: ") + m_failure);
        return false;
    }
    if (!absent.isEmpty()) {
        m_failure = missing(absent);
        return false;
    }
    // CheckUser reports a refusal by raising. Its message becomes the failure, so a wrong password
    // ends in false and Logon can still offer the dialog.
    try {
        CheckUser(a.userName, a.password);
    } catch (const EError& e) {
        m_failure = e.message();
        UserInterface::Log(QStringLiteral("Logon automático: ") + e.message());
        return false;
    }
    // A reconnection has registered the computer again: the chosen profile stays.
    SessionInfo().ComputerID = m_profile;
    return true;
}

// Without a dialog Logon rests on the command line alone, and LogonFailure has a text to give.
void SetLogonDialog(TLogonDialog dialog) {
    state().dialog = std::move(dialog);
}

// Begins with the policy in force, so that fields not read here keep their values. It has to run
// before a password is stored, because StoredPassword writes in the form the policy sets; Logon
// therefore calls it ahead of both ways in.
void ReadPasswordSettings() {
    const QString section = QStringLiteral("CONFIGURAÇÕES");
    TPasswordPolicy policy = PasswordPolicy();
    policy.scrambled =
        ReadComputerConfig(0, section, QStringLiteral("Senhas\\Embaralhadas"), false);
    policy.key =
        ReadComputerConfig(0, section, QStringLiteral("Senhas\\Chave"), DefaultPasswordKey);
    SetPasswordPolicy(policy);
}

// Tries the command line first and then the dialog, if one is set. False means that neither let a
// user in.
bool Logon(const QStringList& arguments) {
    ProcessState& s = state();
    // The profile chosen for one database means nothing in another.
    const QString database = sessionDatabase();
    // A fresh TCommandLineLogon forgets m_profile, which run() would otherwise go on using in
    // place of /C:.
    if (s.logonDatabase != database) {
        s.commandLine = TCommandLineLogon();
        s.logonDatabase = database;
    }
    ReadPasswordSettings();
    if (s.commandLine.run(arguments)) return true;
    return s.dialog && s.dialog();
}

// Empty when a dialog is set. Otherwise the text ends with the reason run() kept; run() leaves
// none in the Shift case, so that reason is supplied here.
QString LogonFailure() {
    ProcessState& s = state();
    if (s.dialog) return QString();
    QString why = s.commandLine.failure();
    if (why.isEmpty()) why = QStringLiteral("a tecla Shift estava pressionada.");
    return QStringLiteral("Perdão, sem janelas o Quirel entra só pelo logon automático "
                          "(/U:, /F: e /C:), que não pôde ser feito: ") +
           why;
}

// 0 stands for no profile chosen yet.
int ChosenProfile() {
    return state().commandLine.chosenProfile();
}

// Raises when the user or the password is refused; on return CurrentUser is the new user.
void CheckUser(const QString& userName, const QString& password) {
    loadUser(userName, &password);
}

// Reads the current user again without a password, so that changed roles take effect. Raises if
// the user has been removed or made inactive since, and CurrentUser then stays as it was.
void ReloadUserRoles() {
    loadUser(SessionInfo().CurrentUser.Name, nullptr);
}

// Works from the DigitalID of a stored fingerprint: the number leads to a person and, by the equal
// id, to a user, whom loadUser loads without a password.
void LogonByFingerprint(const QString& digitalId) {
    bool numeric = false;
    const qint64 id = digitalId.trimmed().toLongLong(&numeric);
    if (!numeric) RaiseSorry(QStringLiteral("digital não encontrada."));
    // Every user is a person of the same id.
    QString s;
    AddLine(s, QStringLiteral("SELECT D.PessoaID, U.UsuarioNome"));
    AddLine(s, QStringLiteral("FROM"));
    // The LEFT JOIN keeps two failures apart: an unknown number gives no row, while the
    // fingerprint of a person who is not a user gives a row with an empty name.
    AddLine(s, QStringLiteral("  vwDigitais D LEFT JOIN"));
    AddLine(s, QStringLiteral("  vwUsuarios U ON U.UsuarioID = D.PessoaID"));
    AddLine(s, QStringLiteral("WHERE (D.DigitalID = :DigitalID) AND ") +
                   LiveCondition(QStringLiteral("D.Status")) + QStringLiteral(";"));
    const QVariant row = LookupWithParams(s, id);
    if (row.isNull()) RaiseSorry(QStringLiteral("registro de identificação não encontrado."));
    // Value 1 is the second selected column, UsuarioNome.
    const QString userName = row.toList().value(1).toString();
    if (userName.isEmpty())
        RaiseSorry(QStringLiteral("a digital identificada não é de um usuário do sistema."));
    loadUser(userName, nullptr);
    // Audited after loadUser, because WriteAudit takes the user from the session when no name is
    // given.
    WriteAudit(QStringLiteral("Segurança"), QStringLiteral("Logon"),
               QStringLiteral("Logon pela digital ") + QString::number(id) + QLatin1Char('.'));
}

// Selects the live templates together with the DigitalID that LogonByFingerprint takes.
QString FingerprintTemplatesStatement() {
    QString s;
    AddLine(s, QStringLiteral("SELECT DigitalID, Datilograma"));
    AddLine(s, QStringLiteral("FROM vwDigitais"));
    AddLine(s, QStringLiteral("WHERE ") + LiveCondition(QStringLiteral("Status")) +
                   QStringLiteral(";"));
    return s;
}

// Counts the rows whatever their status, inactive users included.
bool UsersExist() {
    return LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("COUNT(*)")).toLongLong() > 0;
}

// Returns false when ADMIN already exists, and the password is not looked at then. Otherwise the
// user, the role and their link are written together or not at all.
bool CreateFirstAdministrator(const QString& password) {
    const QString condition = QStringLiteral("UsuarioNome = ") + QuoteText(kAdmin);
    if (!LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioID"), condition).isNull())
        return false;
    // The insert names no UsuarioID, so it works only where the table numbers its rows itself;
    // elsewhere a missing ADMIN is reported as not found.
    if (!IsAutoIncrement(QStringLiteral("vwUsuarios")))
        RaiseSorry(QStringLiteral("usuário ") + quoted(kAdmin) +
                   QStringLiteral(" não encontrado."));
    if (password.size() < 4)
        RaiseSorry(QStringLiteral("a senha do administrador deve ter pelo menos 4 caracteres."));
    TConnection& connection = Session();
    // The method commits or rolls back on its own, so it refuses to start inside a transaction
    // that belongs to someone else.
    if (connection.inTransaction())
        RaiseAssertion(QStringLiteral("já existe uma transação ativa."));
    connection.beginTrans();
    try {
        addFirstAdministrator(password);
        connection.commitTrans();
    } catch (...) {
        // Undoes the inserts whatever was thrown, then passes the same exception on to the caller.
        connection.rollbackTrans();
        throw;
    }
    return true;
}

// Stores the new password and its audit row in one transaction, so neither is kept without the
// other.
void ChangePassword(const QString& userName, const QString& password) {
    if (password.size() < 4)
        RaiseSorry(QStringLiteral("a senha deve ter pelo menos 4 caracteres."));
    TConnection& connection = Session();
    if (connection.inTransaction())
        RaiseAssertion(QStringLiteral("já existe uma transação ativa."));
    connection.beginTrans();
    try {
        ExecuteWithParams(QStringLiteral("UPDATE vwUsuarios SET\n"
                                         "  Edicao = GETDATE(),\n"
                                         "  Senha = :Senha\n"
                                         "WHERE\n"
                                         "  (UsuarioNome = :UsuarioNome);"),
                          QVariantList{StoredPassword(password), userName});
        // Read before WriteAudit, whose own statements would change the count. Zero rows means an
        // unknown name, more than one a duplicate; either way the raise leads to the rollback
        // below.
        if (RowsAffected() != 1)
            RaiseSorry(QStringLiteral("o usuário ") + quoted(userName) +
                       QStringLiteral(" não foi encontrado."));
        WriteAudit(QStringLiteral("Segurança"), QStringLiteral("ChangePassword"),
                   QStringLiteral("Senha alterada."), userName);
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        throw;
    }
}

// Lets a user be typed by number: "7" gives the name of user 7. Text that is not a number, a
// number outside 1 to 2147483647, the positive 32-bit range, and a number nobody has come back as
// typed.
QString UserNameOfNumber(const QString& typed) {
    bool number = false;
    const qint64 id = typed.trimmed().toLongLong(&number);
    if (!number || id < 1 || id > 2147483647) return typed;
    const QString name = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("UsuarioNome"),
                                     QStringLiteral("UsuarioID = ") + QString::number(id))
                             .toString();
    return name.isEmpty() ? typed : name;
}

// Asks the database and not the session, so it serves for other users as well. ADMIN needs no role
// 1 but must be active like the rest.
bool IsAdministrator(const QString& userName) {
    const QString active = QStringLiteral("(U.UsuarioNome = ") + QuoteText(userName) +
                           QStringLiteral(") AND (U.Ativo = ") + BoolLiteral(true) +
                           QStringLiteral(")");
    if (isAdminName(userName)) return RecordExists(QStringLiteral("vwUsuarios U"), active);
    return RecordExists(
        QStringLiteral("vwUsuarios U JOIN vwUsuariosRegras R ON U.UsuarioID = R.UsuarioID"),
        active + QStringLiteral(" AND (R.RegraID = 1) AND ") +
            LiveCondition(QStringLiteral("R.Status")));
}

bool IsUserIdNumeric() {
    SchemaAnswers& answers = schemaAnswers();
    if (answers.userIdNumeric < 0) {
        // TOP 0 brings back no rows, just the column's type. The answer is kept until the database
        // changes.
        OneOffQuery q(QStringLiteral("SELECT TOP 0 UsuarioID FROM vwUsuarios"));
        answers.userIdNumeric = IsNumericFieldType(q.data().fieldDef(0).type) ? 1 : 0;
    }
    return answers.userIdNumeric == 1;
}

// ---- Rights ---------------------------------------------------------------------------------

int RightFlags(const QString& code) {
    const TUser& user = SessionInfo().CurrentUser;
    if (user.SA) return 127;
    QString s;
    // D.* brings the flag columns that the loop below reads by name.
    AddLine(s, QStringLiteral("SELECT DISTINCT D.Direito, D.*"));
    AddLine(s, QStringLiteral("FROM"));
    AddLine(s, QStringLiteral("  vwUsuarios U JOIN"));
    AddLine(s, QStringLiteral("  vwUsuariosRegras R ON U.UsuarioID = R.UsuarioID JOIN"));
    AddLine(s, QStringLiteral("  vwRegrasDireitos D ON D.RegraID = R.RegraID"));
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s,
            QStringLiteral("  (U.UsuarioNome = ") + QuoteText(user.Name) + QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  (D.AplicativoID = ") + QString::number(ApplicationID) +
                   QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  (D.Direito = ") + QuoteText(code) + QStringLiteral(") AND"));
    AddLine(s, QStringLiteral("  ") + LiveCondition(QStringLiteral("R.Status")) +
                   QStringLiteral(" AND"));
    AddLine(s, QStringLiteral("  ") + LiveCondition(QStringLiteral("D.Status")));
    AddLine(s, QStringLiteral("ORDER BY D.Direito"));
    OneOffQuery q(s);
    int flags = 0;
    for (q.data().first(); !q.data().eof(); q.data().next())
        for (int n = 0; n <= 6; ++n)
            if (q.data().fieldByName(QStringLiteral("Direito") + QString::number(n)).asBoolean())
                flags |= 1 << n;
    return flags;
}

// Goes from the session's own knowledge to the database: first the cached flags, then the right
// itself, then role 1 and at last the ADMIN name. An empty userName means the current user.
bool HasRight(const QString& code, const QString& userName) {
    const TUser& current = SessionInfo().CurrentUser;
    const QString name = userName.isEmpty() ? current.Name : userName;
    // The session can answer only for the current user. The granted list holds catalogue codes
    // alone, so the code of a menu item falls through to the database.
    if (name.compare(current.Name, Qt::CaseInsensitive) == 0 &&
        (current.SA || grantedContains(code)))
        return true;
    const QString user = QStringLiteral("(U.UsuarioNome = ") + QuoteText(name) +
                         QStringLiteral(") AND (U.Ativo = ") + BoolLiteral(true) +
                         QStringLiteral(")");
    // Looks for a live role that grants this code in this application to an active user.
    if (LookupValue(kRightsJoin, QStringLiteral("1"),
                    user + QStringLiteral(" AND (D.AplicativoID = ") +
                        QString::number(ApplicationID) + QStringLiteral(") AND (D.Direito = ") +
                        QuoteText(code) + QStringLiteral(") AND ") +
                        LiveCondition(QStringLiteral("R.Status")) + QStringLiteral(" AND ") +
                        LiveCondition(QStringLiteral("D.Status")))
            .toLongLong() > 0)
        return true;
    // Role 1 carries every right, so neither the code nor the application is part of this
    // condition.
    if (LookupValue(
            QStringLiteral("vwUsuarios U JOIN vwUsuariosRegras R ON U.UsuarioID = R.UsuarioID"),
            QStringLiteral("1"),
            user + QStringLiteral(" AND (R.RegraID = 1) AND ") +
                LiveCondition(QStringLiteral("R.Status")))
            .toLongLong() > 0)
        return true;
    // The user named ADMIN has every right, member of the administrators or not.
    return isAdminName(name) && RecordExists(QStringLiteral("vwUsuarios"),
                                             QStringLiteral("(UsuarioNome = ") + QuoteText(name) +
                                                 QStringLiteral(") AND (Ativo = ") +
                                                 BoolLiteral(true) + QStringLiteral(")"));
}

// Has a user vouch for one operation without a new logon; CurrentUser is not changed. The password
// is checked first and then the right, and an empty code asks for the password alone.
void ConfirmUser(const QString& code, const QString& userName, const QString& password) {
    const TUser& current = SessionInfo().CurrentUser;
    const QString name = userName.isEmpty() ? current.Name : userName;
    QString stored;
    // Another user's stored password comes from the database, the current user's from the session,
    // where loadUser put it.
    if (name.compare(current.Name, Qt::CaseInsensitive) != 0) {
        stored = LookupValue(QStringLiteral("vwUsuarios"), QStringLiteral("Senha"),
                             QStringLiteral("(UsuarioNome = ") + QuoteText(name) +
                                 QStringLiteral(") AND (Ativo = ") + BoolLiteral(true) +
                                 QStringLiteral(")"))
                     .toString();
        // An unknown name, an inactive user and an empty stored password all end in the same
        // message.
        if (stored.isEmpty())
            RaiseSorry(quoted(name) + QStringLiteral(" não é um usuário do sistema."));
    } else {
        stored = current.Password;
    }
    if (!PasswordMatches(password, stored)) RaiseSorry(QStringLiteral("a sua senha não confere."));
    if (!code.isEmpty() && !HasRight(code, name))
        RaiseSorry(
            QStringLiteral(
                "você não tem permissão para executar a operação requisitada.\r\n\r\n*ID: ") +
            code.toUpper());
}

// Sets the visibility of the whole menu for the current user and rebuilds the granted list; true
// when at least one entry shows. BuildAdditionalRightsCatalogue must have run before, or the list
// stays empty.
bool SetupMenuRights(std::vector<TMenuItem>& menu) {
    ProcessState& s = state();
    s.granted.clear();
    const TUser& user = SessionInfo().CurrentUser;
    // An administrator needs no codes: setupItem lets every leaf through, and HasRight looks at SA
    // before the granted list, which stays empty in that case.
    const QStringList codes = user.SA ? QStringList() : grantedCodes(user.Name);
    bool any = false;
    for (TMenuItem& item : menu)
        any = setupItem(item, codes, user.SA) || any;
    if (!user.SA) {
        for (const QString& line : s.catalogue) {
            // The code is the part after the first semicolon: "  Negociar;OPCLINGC" gives
            // OPCLINGC. Headings and the blank line have none and are skipped.
            const QString code = line.section(QLatin1Char(';'), 1, 1).trimmed();
            if (!code.isEmpty() && codes.contains(code, Qt::CaseInsensitive)) s.granted << code;
        }
    }
    return any;
}

// Returns the kept list itself, which the next SetupMenuRights changes.
const QStringList& GrantedAdditionalRights() {
    return state().granted;
}

// Replaces the catalogue instead of adding to it, so a second call leaves no duplicates. The
// account natures come first, then the fixed lines.
void BuildAdditionalRightsCatalogue() {
    QStringList lines;
    for (const AccountNature& nature : kNatures)
        addNatureLines(lines, nature);
    for (const char* line : kFixedLines)
        lines << QString::fromUtf8(line);
    state().catalogue = lines;
}

const QStringList& AdditionalRightsCatalogue() {
    return state().catalogue;
}

// Adds without looking for duplicates; AdditionalMenuOptions gives the options of an entry back in
// the order they were added.
void AddAdditionalMenuOption(const TAdditionalMenuOption& option) {
    state().menuOptions << option;
}

QList<TAdditionalMenuOption> AdditionalMenuOptions(const QString& menuItem) {
    QList<TAdditionalMenuOption> options;
    for (const TAdditionalMenuOption& o : state().menuOptions)
        if (o.MenuItem.compare(menuItem, Qt::CaseInsensitive) == 0) options << o;
    return options;
}

// ---- Audit -------------------------------------------------------------------------------------

void WriteAudit(const QString& place, const QString& procedure, const QString& message,
                const QString& userName, const QString& reason, TConnection* connection) {
    SchemaAnswers& answers = schemaAnswers();
    // Where the table numbers its own rows AuditoriaID is left to the database; elsewhere the
    // number is drawn from a sequence. The schema is asked once per database.
    if (answers.auditIdentity < 0)
        answers.auditIdentity = IsAutoIncrement(QStringLiteral("vwAuditorias")) ? 1 : 0;
    const bool numbered = answers.auditIdentity == 0;
    QVariantList values;
    // The number goes first because :AuditoriaID is the first placeholder: seven values with it,
    // six without. The list and the statement must keep the same order.
    if (numbered)
        values << NextSequence(QStringLiteral("Auditorias"), QStringLiteral("AuditoriaID"),
                               FirstNumber(), LastNumber());
    // A ConnectionID of 0 or less means no registered session, and NULL is stored for it.
    const qint64 session = SessionInfo().ConnectionID;
    values << auditUser(userName) << (session > 0 ? QVariant(session) : QVariant()) << text(place)
           << text(procedure) << text(message) << text(reason);
    const QString statement =
        QStringLiteral("INSERT INTO vwAuditorias (") +
        (numbered ? QStringLiteral("AuditoriaID, ") : QString()) +
        QStringLiteral("Inclusao, Edicao, Status, UsuarioID, ConexaoID, Local2, Procedimento2, "
                       "Mensagem, Motivo) "
                       "VALUES (") +
        (numbered ? QStringLiteral(":AuditoriaID, ") : QString()) + NowExpr() +
        QStringLiteral(", ") + NowExpr() +
        QStringLiteral(", 0, :UsuarioID, :ConexaoID, :Local2, :Procedimento2, :Mensagem, :Motivo)");
    // A given connection carries the insert alone; the lookup of the user and the sequence are not
    // handed it.
    if (connection)
        ExecuteWithParams(*connection, statement, values);
    else
        ExecuteWithParams(statement, values);
}

// Tests bit 0 of the status, with NULL read as 0: NULL, 0 and 2 are live, 1 and 3 are not. The
// outer parentheses let callers join the result with AND.
QString LiveCondition(const QString& status) {
    return QStringLiteral("((") + IsNullExpr(status, QStringLiteral("0")) + BitAndOp() +
           QStringLiteral("1) = 0)");
}
