/*
 * Writes the header row of a sale and, for the types that have one, its sales row, as a new sale
 * or over an open one. Grava binds one list of named values and takes one of two paths: on the
 * server a single batch chooses the sale, writes it and reports the outcome, while elsewhere the
 * same steps run as separate statements steered from here. Both paths build their INSERT and
 * UPDATE texts with the same functions, where marca selects batch variables ('@') or parameters
 * (':'). An update touches only a sale whose Emissao is still null, and a failure raises before
 * the commit.
 */
#include "ledger/PAFGravacao.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/DialectCode.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFTransacao.h"
#include "platform/Errors.h"

using namespace PAFValor;

namespace {

// The batch's variables and their types, as the server declares them: the texts as long as
// their columns, so a value is never cut or converted on the way.
struct TVariavel {
    // Names the batch variable and also the parameter it is loaded from, so it must match a name
    // in Valores.
    const char* nome;
    const char* tipo;
};
// ServidorSQL declares every entry and, LancamentoID apart, sets it from the parameter of the same
// name. A value that is not listed, such as Bloqueado or Protocolo, stays a parameter inside the
// batch too.
constexpr TVariavel kVariaveis[] = {
    {"LancamentoID", "BIGINT"},
    {"ConexaoID", "BIGINT"},
    {"Status", "SMALLINT"},
    {"Tipo", "TINYINT"},
    {"Atendimento", "INT"},
    {"UnidadeID", "SMALLINT"},
    {"HistoricoID", "VARCHAR(20)"},
    {"ClienteID", "VARCHAR(20)"},
    {"Memorando", "VARCHAR(250)"},
    {"Emissao", "DATETIME"},
    {"EmissaoConexaoID", "BIGINT"},
    {"Movimento", "DATETIME"},
    {"NF", "INT"},
    {"NFSerie", "VARCHAR(10)"},
    {"NFSubSerie", "VARCHAR(10)"},
    {"DocumentoFiscalID", "BIGINT"},
    {"Modelo", "VARCHAR(8)"},
    {"NFENaturezaDaOperacao", "VARCHAR(50)"},
    {"Valor", "MONEY"},
    {"Abatimento", "MONEY"},
    {"AbatimentoPercentual", "FLOAT"},
    {"Bonificacao", "MONEY"},
    {"Encargos", "MONEY"},
    {"ContraVale", "MONEY"},
    {"Frete", "MONEY"},
    {"ValorTotal", "MONEY"},
    {"Troco", "MONEY"},
    {"SequencialDiario", "SMALLINT"},
    {"Requisicao", "DATETIME"},
    {"CorretorID", "BIGINT"},
    {"CorretorBonus", "MONEY"},
    {"PacoteID", "SMALLINT"},
    {"Credito", "MONEY"},
    {"CheckInID", "SMALLINT"},
    {"CheckInConsumacao", "MONEY"},
};

bool eVariavel(const QString& nome) {
    for (const TVariavel& v : kVariaveis)
        if (nome == QLatin1String(v.nome)) return true;
    return false;
}

// A value of a statement: the batch's variable on the server, else the parameter.
QString valor(const QString& nome, QChar marca) {
    // With '@', NF gives @NF but Bloqueado, which has no variable, gives :Bloqueado. With ':' both
    // are parameters.
    return (eVariavel(nome) ? marca : QLatin1Char(':')) + nome;
}

// The texts with a column of a limited length, and their limits.
struct TLimite {
    const char* nome;
    qsizetype maximo;
};
// Grava checks these before it sends anything. The limits of the texts that are also batch
// variables have to agree with their VARCHAR lengths above, because SQL Server cuts a longer text
// without an error when it is assigned to a variable. Protocolo has no variable, so its limit
// stands only here.
constexpr TLimite kLimites[] = {
    {"HistoricoID", 20},
    {"ClienteID", 20},
    {"Memorando", 250},
    {"NFSerie", 10},
    {"NFSubSerie", 10},
    {"Modelo", 8},
    {"NFENaturezaDaOperacao", 50},
    {"Protocolo", 30},
};

// InsertSQL takes both its column list and its values from this one order, so they cannot drift
// apart. UpdateSQL puts a comma after each column but the last, so the last must not be ClienteID,
// which it may skip. ConexaoID is absent because only an insert writes it.
const QStringList& colunasDoLancamento() {
    static const QStringList c{QStringLiteral("Status"),
                               QStringLiteral("Tipo"),
                               QStringLiteral("Atendimento"),
                               QStringLiteral("UnidadeID"),
                               QStringLiteral("HistoricoID"),
                               QStringLiteral("ClienteID"),
                               QStringLiteral("Requisicao"),
                               QStringLiteral("Emissao"),
                               QStringLiteral("EmissaoConexaoID"),
                               QStringLiteral("Movimento"),
                               QStringLiteral("NF"),
                               QStringLiteral("NFSerie"),
                               QStringLiteral("NFSubSerie"),
                               QStringLiteral("Valor"),
                               QStringLiteral("Abatimento"),
                               QStringLiteral("AbatimentoPercentual"),
                               QStringLiteral("Bonificacao"),
                               QStringLiteral("Encargos"),
                               QStringLiteral("ContraVale"),
                               QStringLiteral("Frete"),
                               QStringLiteral("ValorTotal"),
                               QStringLiteral("Troco"),
                               QStringLiteral("DocumentoFiscalID"),
                               QStringLiteral("Modelo"),
                               QStringLiteral("NFENaturezaDaOperacao"),
                               QStringLiteral("Memorando")};
    return c;
}

// The card tab's and the delivery's own columns of the sales row.
QStringList colunasDoTipo(quint8 tipo) {
    // Used by both the insert and the update of the sales row, so a column added here needs a
    // value in Valores under the same name.
    if (tipo == PAFTipo::Cartao)
        return {QStringLiteral("ReservaDeCartaoID"), QStringLiteral("ReservaDeCartaoResponsavel")};
    if (tipo == PAFTipo::Delivery)
        return {QStringLiteral("Dinheiro"), QStringLiteral("Cheque"),
                QStringLiteral("CartaoID"), QStringLiteral("CartaoNumero"),
                QStringLiteral("CartaoCS"), QStringLiteral("CartaoValidade"),
                QStringLiteral("Protocolo")};
    return {};
}

// The security code goes nowhere.
QString valorDaColuna(const QString& coluna, QChar marca) {
    // The column is still named in the statements, so an update also wipes a code stored before.
    // Valores has no entry for it.
    return coluna == QLatin1String("CartaoCS") ? QStringLiteral("NULL") : valor(coluna, marca);
}

// Converts any integer argument to 64 bits first, so the call does not hang on which overload a
// narrower type would pick.
QVariant nuloSeZero(qint64 value) {
    return NuloSeZero(value);
}

} // namespace

// One list serves all the statements, so it holds more names than any single text uses. Fields
// that count as unset when empty or zero become NULL, while ClienteID is passed as it is, because
// its '-1' is a mark that the later steps still look for. ReservaDeCartaoResponsavel is 1 or NULL,
// never 0.
TNamedValues TPAFGravacaoDaVenda::Valores(const TPAFLancamentoCampos& v, qint64 lancamentoID) {
    // The total carries no minimum consumption here.
    const Currency total = v.Valor - v.Abatimento - v.Bonificacao + v.Encargos + v.ContraVale;
    // With Valor 100, Abatimento 10, Bonificacao 5, Encargos 8.50 and ContraVale 2, ValorTotal is
    // 95.50. Frete and Troco are stored beside it but do not enter the sum.
    return {{QStringLiteral("LancamentoID"), lancamentoID},
            {QStringLiteral("ConexaoID"), v.ConexaoID},
            {QStringLiteral("Status"), v.Status},
            {QStringLiteral("Tipo"), v.Tipo},
            {QStringLiteral("Atendimento"), v.Atendimento},
            {QStringLiteral("UnidadeID"), v.UnidadeID},
            {QStringLiteral("HistoricoID"), NuloSeVazio(v.HistoricoID)},
            {QStringLiteral("ClienteID"), Texto(v.ClienteID)},
            {QStringLiteral("Memorando"), NuloSeVazio(v.Memorando)},
            {QStringLiteral("Emissao"), NuloSeZero(v.Emissao)},
            {QStringLiteral("EmissaoConexaoID"), NuloSeZero(v.EmissaoConexaoID)},
            {QStringLiteral("Movimento"), NuloSeZero(v.Movimento)},
            {QStringLiteral("NF"), nuloSeZero(v.NF)},
            {QStringLiteral("NFSerie"), NuloSeVazio(v.NFSerie)},
            {QStringLiteral("NFSubSerie"), NuloSeVazio(v.NFSubSerie)},
            {QStringLiteral("DocumentoFiscalID"), NuloSeZero(v.DocumentoFiscalID)},
            {QStringLiteral("Modelo"), NuloSeVazio(v.Modelo)},
            {QStringLiteral("NFENaturezaDaOperacao"), NuloSeVazio(v.NFENaturezaDaOperacao)},
            {QStringLiteral("Valor"), Moeda(v.Valor)},
            {QStringLiteral("Abatimento"), Moeda(v.Abatimento)},
            {QStringLiteral("AbatimentoPercentual"), v.AbatimentoPercentual},
            {QStringLiteral("Bonificacao"), Moeda(v.Bonificacao)},
            {QStringLiteral("Encargos"), Moeda(v.Encargos)},
            {QStringLiteral("ContraVale"), Moeda(v.ContraVale)},
            {QStringLiteral("Frete"), Moeda(v.Frete2)},
            {QStringLiteral("ValorTotal"), Moeda(total)},
            {QStringLiteral("Troco"), Moeda(v.Troco)},
            {QStringLiteral("SequencialDiario"), nuloSeZero(v.SequencialDiario)},
            {QStringLiteral("Requisicao"), NuloSeZero(v.Requisicao)},
            {QStringLiteral("CorretorID"), NuloSeZero(v.CorretorID)},
            {QStringLiteral("CorretorBonus"), NuloSeZero(v.CorretorBonus)},
            {QStringLiteral("PacoteID"), nuloSeZero(v.PacoteID)},
            {QStringLiteral("Credito"), NuloSeZero(v.Credito)},
            {QStringLiteral("CheckInID"), nuloSeZero(v.CheckInID)},
            {QStringLiteral("CheckInConsumacao"), NuloSeZero(v.CheckInConsumacao)},
            // The sales row.
            {QStringLiteral("StatusVenda"), v.StatusVenda},
            {QStringLiteral("Bloqueado"), v.Bloqueado},
            {QStringLiteral("FreteID"), NuloSeZero(v.FreteID)},
            {QStringLiteral("ReservaDeCartaoID"), NuloSeZero(v.ReservaDeCartaoID)},
            {QStringLiteral("ReservaDeCartaoResponsavel"),
             v.ReservaDeCartaoResponsavel ? QVariant(1) : QVariant()},
            {QStringLiteral("Dinheiro"), NuloSeZero(v.Dinheiro)},
            {QStringLiteral("Cheque"), NuloSeZero(v.Cheque)},
            {QStringLiteral("CartaoID"), nuloSeZero(v.CartaoID)},
            {QStringLiteral("CartaoNumero"), NuloSeVazio(FinalDoCartao(v.CartaoNumero))},
            {QStringLiteral("CartaoValidade"), nuloSeZero(v.CartaoValidade)},
            {QStringLiteral("Protocolo"), NuloSeVazio(v.Protocolo)}};
}

QString TPAFGravacaoDaVenda::InsertSQL(int dialect, QChar marca) {
    // These three values answer to the three fixed columns at the head of the column list, in the
    // same order.
    QStringList valores{QStringLiteral("GETDATE()"), QStringLiteral("GETDATE()"),
                        valor(QStringLiteral("ConexaoID"), marca)};
    for (const QString& c : colunasDoLancamento())
        valores << valor(c, marca);
    QStringList s{QStringLiteral("INSERT INTO vwLancamentos"),
                  QStringLiteral("(Inclusao, Edicao, ConexaoID, ") +
                      colunasDoLancamento().join(QStringLiteral(", ")) + QLatin1Char(')'),
                  QStringLiteral("VALUES"),
                  QLatin1Char('(') + valores.join(QStringLiteral(", ")) + QStringLiteral(");")};
    // Only the standalone form returns the new key, which Grava reads as the statement's first
    // value. In the batch the key goes into @LancamentoID instead, and a result set here would
    // come ahead of the one that reports the outcome.
    if (marca == QLatin1Char(':'))
        s << QStringLiteral("SELECT ") + IdentidadeInserida(dialect) +
                 QStringLiteral(" LancamentoID;");
    return Linhas(s);
}

QString TPAFGravacaoDaVenda::InsertVendaSQL(quint8 tipo, QChar marca) {
    QStringList colunas{QStringLiteral("LancamentoID"),     QStringLiteral("Edicao"),
                        QStringLiteral("Status"),           QStringLiteral("Bloqueado"),
                        QStringLiteral("SequencialDiario"), QStringLiteral("CorretorID"),
                        QStringLiteral("CorretorBonus"),    QStringLiteral("PacoteID"),
                        QStringLiteral("Credito"),          QStringLiteral("CheckInID"),
                        QStringLiteral("CheckInConsumacao")};
    // An insert names FreteID for a delivery only, while UpdateVendaSQL sets it for every type.
    if (tipo == PAFTipo::Delivery) colunas << QStringLiteral("FreteID");
    colunas += colunasDoTipo(tipo);
    QStringList valores;
    // Column names double as value names, with two exceptions: Edicao takes the server's clock,
    // and Status takes StatusVenda, because the name Status already carries the header's own
    // status.
    for (const QString& c : colunas) {
        if (c == QLatin1String("Edicao"))
            valores << QStringLiteral("GETDATE()");
        else if (c == QLatin1String("Status"))
            valores << QStringLiteral(":StatusVenda");
        else
            valores << valorDaColuna(c, marca);
    }
    return Linhas({QStringLiteral("INSERT INTO vwLancamentosVendas"),
                   QLatin1Char('(') + colunas.join(QStringLiteral(", ")) + QLatin1Char(')'),
                   QStringLiteral("VALUES"),
                   QLatin1Char('(') + valores.join(QStringLiteral(", ")) + QStringLiteral(");")});
}

QString TPAFGravacaoDaVenda::UpdateSQL(bool comCliente, QChar marca) {
    QStringList s{QStringLiteral("UPDATE vwLancamentos SET"),
                  QStringLiteral("Edicao = GETDATE(),")};
    const QStringList& c = colunasDoLancamento();
    // Skipping ClienteID is safe for the commas because each column brings its own and Memorando
    // closes the list.
    for (int i = 0; i < c.size(); ++i) {
        // A customer of -1 leaves the sale's own.
        if (c[i] == QLatin1String("ClienteID") && !comCliente) continue;
        s << c[i] + QStringLiteral(" = ") + valor(c[i], marca) +
                 (i + 1 < c.size() ? QStringLiteral(",") : QString());
    }
    // The test sees the value from before the update, so the statement that fills Emissao still
    // matches the open sale and later ones do not. Zero affected rows is how both paths learn that
    // the sale was closed or is gone.
    s << QStringLiteral("WHERE") << QStringLiteral("(LancamentoID = %1LancamentoID) AND").arg(marca)
      << QStringLiteral("(Emissao IS NULL);");
    return Linhas(s);
}

// Changes only part of what the insert wrote: Status, Bloqueado, SequencialDiario, CorretorBonus,
// Credito and the check-in columns keep their stored values. It does not test Emissao itself, so
// it must follow an UpdateSQL that matched its row.
QString TPAFGravacaoDaVenda::UpdateVendaSQL(quint8 tipo, QChar marca) {
    QStringList s{QStringLiteral("UPDATE vwLancamentosVendas SET"),
                  QStringLiteral("Edicao = GETDATE(),"),
                  QStringLiteral("CorretorID = ") + valor(QStringLiteral("CorretorID"), marca) +
                      QLatin1Char(','),
                  QStringLiteral("PacoteID = ") + valor(QStringLiteral("PacoteID"), marca),
                  QStringLiteral(", FreteID = :FreteID")};
    // Each extra column brings its own leading comma, so a type without any still gives a valid
    // list.
    for (const QString& c : colunasDoTipo(tipo))
        s << QStringLiteral(", ") + c + QStringLiteral(" = ") + valorDaColuna(c, marca);
    s << QStringLiteral("WHERE") << QStringLiteral("(LancamentoID = %1LancamentoID);").arg(marca);
    return Linhas(s);
}

QString TPAFGravacaoDaVenda::ServidorSQL(quint8 tipo, bool porID, bool comCliente) {
    const QChar arroba = QLatin1Char('@');
    QStringList declaracoes;
    for (const TVariavel& v : kVariaveis)
        declaracoes << QStringLiteral("@%1 %2").arg(QLatin1String(v.nome), QLatin1String(v.tipo));
    // From here on a NULL @LancamentoID means that no sale was chosen and one has to be inserted.
    QStringList s{QStringLiteral("DECLARE ") + declaracoes.join(QStringLiteral(", ")) +
                      QLatin1Char(';'),
                  QStringLiteral("SET @LancamentoID = NULL;")};
    // LancamentoID is left out because Grava binds 0 for a new sale, and a 0 in the variable is
    // not NULL and would lead to the update branch.
    for (const TVariavel& v : kVariaveis)
        if (qstrcmp(v.nome, "LancamentoID") != 0)
            s << QStringLiteral("SET @%1 = :%1;").arg(QLatin1String(v.nome));
    // A given ID is taken without a lookup. If that sale is no longer open, the update below
    // matches nothing and the batch answers Gravado 0.
    if (porID) {
        s << QStringLiteral("SET @LancamentoID = :LancamentoID;");
    } else if (tipo == PAFTipo::Mesa || tipo == PAFTipo::Apartamento || tipo == PAFTipo::Servico ||
               tipo == PAFTipo::Cartao) {
        // When no row matches, this form of SELECT leaves the variable as it was, so it stays
        // NULL. With several open sales under the number, the lowest ID wins. Types outside these
        // four, when no ID is given, are inserted as new.
        s << QStringLiteral("SELECT TOP 1 @LancamentoID = LancamentoID")
          << QStringLiteral("FROM vwLancamentos") << QStringLiteral("WHERE")
          << QStringLiteral("(Emissao IS NULL) AND")
          << QStringLiteral("(UnidadeID = @UnidadeID) AND")
          << QStringLiteral("(Atendimento = @Atendimento)")
          << QStringLiteral("ORDER BY LancamentoID;");
    }
    // The mark '-1' has no older customer to keep on a new sale, so it is turned into '0' before
    // the INSERT reads the variable. The identity is read before the sales row goes in, since that
    // row needs it as its key.
    s << QStringLiteral("IF (@LancamentoID IS NULL)") << QStringLiteral("BEGIN")
      << QStringLiteral("IF (@ClienteID = '-1')") << QStringLiteral("SET @ClienteID = '0';")
      << InsertSQL(dlSqlServer, arroba)
      << QStringLiteral("SET @LancamentoID = ") + IdentidadeInserida(dlSqlServer) +
             QLatin1Char(';');
    if (PAFTipo::TemLinhaDeVenda(tipo)) s << InsertVendaSQL(tipo, arroba);
    // @@ROWCOUNT is reset by each statement, so the test has to follow the UPDATE of the header
    // directly. On a miss the batch returns before it touches the sales row. Both outcomes give
    // one row with the same two columns, which Grava reads by name.
    s << QStringLiteral("END ELSE") << QStringLiteral("BEGIN") << UpdateSQL(comCliente, arroba)
      << QStringLiteral("IF (@@ROWCOUNT <> 1)") << QStringLiteral("BEGIN")
      << QStringLiteral("SELECT @LancamentoID LancamentoID, 0 Gravado;")
      << QStringLiteral("RETURN;") << QStringLiteral("END;") << UpdateVendaSQL(tipo, arroba)
      << QStringLiteral("END;") << QStringLiteral("SELECT @LancamentoID LancamentoID, 1 Gravado;");
    return Linhas(s);
}

// Makes the same choice as the batch does on the server, with 0 for "insert a new one". The list
// of types and the search conditions must stay in step with ServidorSQL.
qint64 TPAFGravacaoDaVenda::escolhe(const TPAFLancamentoCampos& v, qint64 lancamentoID) {
    if (lancamentoID > 0) return lancamentoID;
    if (v.Tipo != PAFTipo::Mesa && v.Tipo != PAFTipo::Apartamento && v.Tipo != PAFTipo::Servico &&
        v.Tipo != PAFTipo::Cartao)
        return 0;
    // The two values are bound by position, so the list follows the order of the markers in the
    // text.
    TOneOffQuery aberta(
        m_connection,
        Linhas({QStringLiteral("SELECT LancamentoID"), QStringLiteral("FROM vwLancamentos"),
                QStringLiteral("WHERE"), QStringLiteral("(Emissao IS NULL) AND"),
                QStringLiteral("(UnidadeID = :UnidadeID) AND"),
                QStringLiteral("(Atendimento = :Atendimento)"),
                QStringLiteral("ORDER BY LancamentoID;")}),
        QVariantList{v.UnidadeID, v.Atendimento});
    return aberta.empty() ? 0 : aberta->field(0).asInt64();
}

qint64 TPAFGravacaoDaVenda::Grava(const TPAFLancamentoCampos& v, qint64 lancamentoID) {
    TNamedValues valores = Valores(v, lancamentoID);
    // Runs before the transaction opens, so a text that is too long leaves nothing to undo. The
    // size is counted in characters: a Modelo of 8 passes and one of 9 raises. A NULL counts as
    // empty and passes.
    for (const TLimite& limite : kLimites)
        for (const auto& [nome, valor] : valores)
            if (nome == QLatin1String(limite.nome) && valor.toString().size() > limite.maximo)
                RaiseSorry(QStringLiteral("o campo %1 tem %2 caracteres; o máximo é %3.")
                               .arg(nome)
                               .arg(valor.toString().size())
                               .arg(limite.maximo));
    // Read from the caller's field, since it decides whether the UPDATE names the customer column
    // at all.
    const bool comCliente = v.ClienteID != QLatin1String("-1");
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    qint64 id = 0;
    if (NoServidor(m_connection)) {
        // The ID only selects the shape of the text here; its value travels as a parameter.
        TStatement lote(m_connection, ServidorSQL(v.Tipo, lancamentoID > 0, comCliente));
        Executa(lote, valores);
        const TDataSet& r = lote.result();
        // A batch that gives no row back is reported as a lock held by another connection.
        if (!r.active() || r.isEmpty())
            RaiseSorry(QStringLiteral("lançamento bloqueado por outra conexão."));
        id = r[QStringLiteral("LancamentoID")].asInt64();
        if (r[QStringLiteral("Gravado")].asInteger() == 0)
            RaiseSorry(QStringLiteral("registro modificado por outro processo."));
    } else {
        id = escolhe(v, lancamentoID);
        // The list already has a LancamentoID from Valores, so this step counts on the later entry
        // of a name being the one that is bound. The same goes for the ClienteID and the new key
        // appended below.
        valores.emplace_back(QStringLiteral("LancamentoID"), id);
        if (id == 0) {
            // A customer of -1 means none.
            if (!comCliente) valores.emplace_back(QStringLiteral("ClienteID"), QStringLiteral("0"));
            TStatement insert(m_connection, InsertSQL(m_connection.dialect(), QLatin1Char(':')));
            Executa(insert, valores);
            // A key of 0 skips the sales row and ends in the check after both branches.
            id = PrimeiroValor(insert).toLongLong();
            if (id > 0 && PAFTipo::TemLinhaDeVenda(v.Tipo)) {
                valores.emplace_back(QStringLiteral("LancamentoID"), id);
                TStatement venda(m_connection, InsertVendaSQL(v.Tipo, QLatin1Char(':')));
                Executa(venda, valores, QStringLiteral("Lancamentos : "));
            }
        } else {
            TStatement update(m_connection, UpdateSQL(comCliente, QLatin1Char(':')));
            Executa(update, valores);
            // Closed or gone since it was chosen: nothing more is written.
            if (update.rowsAffected() != 1)
                RaiseSorry(QStringLiteral("registro modificado por outro processo."));
            // Its row count is not tested, as a type without a sales row matches nothing here.
            TStatement venda(m_connection, UpdateVendaSQL(v.Tipo, QLatin1Char(':')));
            Executa(venda, valores);
        }
    }
    // Shared by both paths, and placed before the commit so that a sale without a valid ID is not
    // confirmed.
    if (id < 1) RaiseSorry(QStringLiteral("lançamento bloqueado por outra conexão."));
    transacao.Commit();
    return id;
}
