/*
 * Replaces accented texts in the descriptive columns of the registers with their unaccented form.
 * Examinar reads the distinct texts of each column and keeps those that FoldAccents changes;
 * Gravar then writes exactly that list in one transaction, so Examinar has to run first.
 * EliminarAcentuacao is the whole dialogue around them: it examines, asks, makes a backup, writes
 * and reports. Texts whose plain form would break a database constraint stay as they were and are
 * counted.
 */
#include "Lib/EliminacaoDeAcentos.h"

#include "Lib/Backup.h"
#include "Lib/ConexaoPropria.h"
#include "Lib/DadosGuardados.h"
#include "Lib/Db/DialectCode.h"
#include "Lib/Db/TableInfo.h"
#include "Lib/FormRules.h"
#include "Lib/PausaDoServico.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/Messages.h"

#include <QLocale>

namespace {

// The names are read as UTF-8 because some, such as "Descrição", carry accents themselves.
TColunaDescritiva coluna(const char* tabela, const char* nome, const char* condicao = "") {
    return {QString::fromUtf8(tabela), QString::fromUtf8(nome), QString::fromUtf8(condicao)};
}

// Quoting lets accented column names stand in the SQL.
QString quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// The column compared character by character, whatever the column's collation says.
QString exato(const TConnection& c, const QString& column) {
    // Under a collation that ignores accents, "José" and "Jose" would be equal: DISTINCT could
    // return only one of them, and the UPDATE would also touch rows that are already plain. A
    // binary collation keeps them apart.
    return quoted(column) + (c.dialect() == dlSqlServer
                                 ? QStringLiteral(" COLLATE Latin1_General_BIN2")
                                 : QStringLiteral(" COLLATE BINARY"));
}

// Letter case is ignored here, as the databases ignore it in column names.
bool hasColumn(const std::vector<TColumnInfo>& columns, const QString& column) {
    for (const TColumnInfo& info : columns)
        if (info.name.compare(column, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

// Columns of the same table stand together so that Examinar reads each table's definition once.
// The optional third value is an SQL condition that limits the rows.
const std::vector<TColunaDescritiva>& ColunasDescritivas() {
    // The people who are users keep their names: a user's name is the name of the logon.
    static const std::vector<TColunaDescritiva> colunas = {
        coluna("vwUnidades", "UnidadeNome"),
        coluna("vwUnidadesAmbientes", "AmbienteNome"),
        coluna("vwAtendimentos", "Observacoes"),
        coluna("vwBancos", "BancoNome"),
        coluna("vwCentrosDeResultado", "CentroDeResultadoNome"),
        coluna("vwClientes", "ClienteNome"),
        coluna("vwClientes", "ClienteApelido"),
        coluna("vwClientes", "RazaoSocial"),
        coluna("vwClientes", "Endereco"),
        coluna("vwClientes", "EnderecoComplemento"),
        coluna("vwClientes", "EnderecoBairro"),
        coluna("vwClientes", "EnderecoCidade"),
        coluna("vwClientes", "EnderecoReferencia"),
        coluna("vwContasCorrentes", "ContaCorrenteNome"),
        coluna("vwFormasDePagamento", "FormaDePagamentoNome"),
        coluna("vwHistoricos", "HistoricoNome"),
        coluna("vwImpressoras", "ImpressoraNome"),
        coluna("vwMunicipios", "MunicipioNome"),
        coluna("vwPacotes", "PacoteNome"),
        coluna("vwPessoas", "PessoaNome", "ISNULL(Usuario, 0) = 0"),
        coluna("vwPessoas", "PessoaApelido"),
        coluna("vwPessoas", "RazaoSocial"),
        coluna("vwPessoas", "Endereco"),
        coluna("vwPessoas", "EnderecoComplemento"),
        coluna("vwPessoas", "EnderecoBairro"),
        coluna("vwPessoas", "EnderecoCidade"),
        coluna("vwPessoas", "EnderecoReferencia"),
        coluna("vwPrecos", "PrecoNome"),
        coluna("vwProdutos", "ProdutoNome"),
        coluna("vwProdutos", "ProdutoApelido"),
        coluna("vwProdutos", "ProdutoObservacoes"),
        coluna("vwRegras", "RegraNome"),
        coluna("vwSetores", "SetorNome"),
        coluna("vwTiposDeApartamento", "TipoDeApartamentoNome"),
        coluna("vwTurnos", "TurnoNome"),
        coluna("vwUFs", "UFNome"),
        coluna("vwUsuarios", "UsuarioApelido"),
        coluna("AgentesCobradores", "Descrição"),
        coluna("Categorias", "Descrição"),
        coluna("Grupos", "Descrição"),
        coluna("Paises", "Gentilico"),
        coluna("PlanosDePagamento", "Descrição"),
        coluna("TiposDeAlimentacoes", "Nome"),
        coluna("TiposDeCliente", "Descrição"),
    };
    return colunas;
}

TEliminacaoDeAcentos::TEliminacaoDeAcentos(TConnection& conexao,
                                           std::vector<TColunaDescritiva> colunas)
    : m_conexao(conexao), m_colunas(std::move(colunas)) {}

// Shared by the SELECT and the UPDATE, so a row the examination left out is not changed merely
// because it holds the same text as one that was found. The brackets keep an OR inside the extra
// condition from undoing the null test.
QString TEliminacaoDeAcentos::condicao(const TColunaDescritiva& c) const {
    QString where = quoted(c.coluna) + QStringLiteral(" IS NOT NULL");
    if (!c.condicao.isEmpty()) where += QStringLiteral(" AND (") + c.condicao + QLatin1Char(')');
    return where;
}

void TEliminacaoDeAcentos::Examinar(const TProgresso& progresso) {
    m_textos.clear();
    m_repetidos = 0;
    QString anterior;
    std::vector<TColumnInfo> colunasDaTabela; // of the table of anterior, read once
    for (int i = 0; i < int(m_colunas.size()); ++i) {
        const TColunaDescritiva& c = m_colunas[size_t(i)];
        if (c.tabela != anterior) {
            // Reported once per table, with the index of its first column, so the number moves in
            // jumps: vwClientes starts at 5 and the next table at 13.
            if (progresso) progresso(c.tabela, i, int(m_colunas.size()));
            colunasDaTabela = TableColumns(m_conexao, c.tabela);
        }
        anterior = c.tabela;
        // A table or column this database does not have is passed over without an error; an
        // unknown table gives an empty column list.
        if (!hasColumn(colunasDaTabela, c.coluna)) continue;
        TStatement s(m_conexao,
                     QStringLiteral("SELECT DISTINCT %1 AS Texto\nFROM %2\nWHERE %3")
                         .arg(exato(m_conexao, c.coluna), quoted(c.tabela), condicao(c)));
        s.execute();
        TDataSet& r = s.result();
        for (r.first(); !r.eof(); r.next()) {
            const QString antigo = r.field(0).asString();
            const QString novo = FoldAccents(antigo);
            // Only the column's index is stored, so m_colunas must not change between Examinar and
            // Gravar.
            if (novo != antigo) m_textos.push_back({i, antigo, novo});
        }
    }
    // The empty name with both numbers equal marks the end.
    if (progresso) progresso(QString(), int(m_colunas.size()), int(m_colunas.size()));
}

// Returns the rows changed, which can exceed the number of texts, since one UPDATE covers every
// row of the column holding that text. A row changed in two columns counts twice.
int TEliminacaoDeAcentos::Gravar() {
    m_repetidos = 0;
    int linhas = 0;
    m_conexao.beginTrans();
    try {
        for (const Texto& t : m_textos) {
            const TColunaDescritiva& c = m_colunas[size_t(t.coluna)];
            TStatement s(m_conexao, QStringLiteral("UPDATE %1 SET\n  %2 = :Novo\nWHERE\n  (%3 = "
                                                   ":Antigo) AND\n  (%4)")
                                        .arg(quoted(c.tabela), quoted(c.coluna),
                                             exato(m_conexao, c.coluna), condicao(c)));
            // A refused UPDATE costs only its own text. If a unique column holds both "José" and
            // "Jose", the first keeps its accent, m_repetidos goes up by one and the loop goes on.
            // Any other error goes to the outer handler and undoes all the changes.
            try {
                s.execute({t.novo, t.antigo});
                linhas += s.rowsAffected();
            } catch (const EIntegrityViolation&) {
                ++m_repetidos;
            }
        }
        m_conexao.commitTrans();
    } catch (...) {
        // The error may already have ended the transaction, and a second rollback could hide the
        // original exception behind a new one.
        if (m_conexao.inTransaction()) m_conexao.rollbackTrans();
        throw;
    }
    return linhas;
}

void EliminarAcentuacao(TConnection& sessao, const TEliminacaoDeAcentos::TProgresso& progresso) {
    // Held in a local variable so that it lasts until the function returns, on the early exits and
    // on exceptions too.
    const TPausaDoServico pausa;
    const std::unique_ptr<TConnection> conexao =
        ConexaoPropria(sessao, QStringLiteral("cnAcentuacao"));
    // The connection is declared before this object and so is destroyed after it.
    TEliminacaoDeAcentos eliminacao(*conexao);
    eliminacao.Examinar(progresso);
    // Nothing to change ends the work here, before a question is asked or a backup made.
    if (eliminacao.Textos() == 0) {
        ShowInformation(QStringLiteral("Os nomes, descrições e observações dos cadastros não têm "
                                       "acentos a eliminar."));
        return;
    }
    if (!Confirm(QStringLiteral("Gravar a eliminação dos acentos?"), false)) {
        ShowInformation(QStringLiteral("Atualização dos acentos cancelada."));
        return;
    }
    // The backup comes after the consent and before the first write. If it throws, Gravar is not
    // reached and the data stay as they were.
    const QString copia =
        WriteVerifiedBackup(TBackupTarget::Of(sessao), QString(), Clock::Now(), true);
    const int linhas = eliminacao.Gravar();
    // This must follow Gravar, which has committed by now; earlier, data read again could still
    // carry the old texts.
    DadosGuardados::EsquecerTudo();
    QString texto =
        PluralText(QStringLiteral("A acentuação foi eliminada de %c registro*s."), linhas);
    // Repetidos counts texts, not rows, so it is reported apart from the number of changed
    // records.
    if (eliminacao.Repetidos() > 0)
        texto +=
            QLatin1Char(' ') +
            PluralText(QStringLiteral("%c texto*s fic+ou*aram acentuado*s para não repetir um nome "
                                      "que já existe sem acentos."),
                       eliminacao.Repetidos());
    ShowInformation(texto + QStringLiteral("\n\nCópia de segurança feita antes: ") + copia);
}
