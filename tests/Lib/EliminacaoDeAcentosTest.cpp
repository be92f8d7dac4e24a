// The removal of accents from the texts already stored: only names, descriptions and notes
// change; keys, codes, logon names, passwords and settings stay as they were; a verified
// backup is taken before anything is written, and the service waits meanwhile.
#include "Lib/EliminacaoDeAcentos.h"
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/PausaDoServico.h"
#include "platform/UserInterface.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TestDatabase.h"

#include <QDir>

#include <ostream>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

class EliminacaoDeAcentosTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserInterface::SetBoxHandler([this](const UserInterface::Box& box) {
            boxes << box.text;
            if (box.defaultAnswer == UserInterface::Answer::Ok) return UserInterface::Answer::Ok;
            if (pausas == 0) boxes << QStringLiteral("(perguntou sem o serviço parado)");
            return answer;
        });
        TPausaDoServico::Instalar([this](bool pausar) { pausas += pausar ? 1 : -1; });
        // The fixture: accented texts in descriptive columns and everywhere they must stay.
        ExecuteSQL(
            QStringLiteral("UPDATE vwProdutos SET ProdutoNome = 'Porção de Calabresa', "
                           "ProdutoObservacoes = 'Acompanha pão francês' WHERE ProdutoID = 120"));
        ExecuteSQL(QStringLiteral("INSERT INTO vwHistoricos (HistoricoID, HistoricoNome, Tipo) "
                                  "VALUES ('AÇÃO', 'Ação social', 77)"));
        ExecuteSQL(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome, UsuarioApelido, Senha) "
                                  "VALUES ('JOÃO', 'João do Caixa', 'çãoé!')"));
        ExecuteSQL(QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES "
                                  "(50, 'Gerência'), (51, 'GERENCIA'), (52, 'Garçons')"));
        WriteComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("Observação"),
                            QStringLiteral("Não mexer"));
    }
    void TearDown() override {
        TPausaDoServico::Instalar({});
        UserInterface::SetBoxHandler({});
    }
    static QString text(const QString& statement) { return LookupValue(statement).toString(); }
    // What must never change, read as one text.
    static QString untouched() {
        return QStringList{
            text(QStringLiteral("SELECT HistoricoID FROM vwHistoricos WHERE Tipo = 77")),
            text(QStringLiteral(
                "SELECT UsuarioNome FROM vwUsuarios WHERE UsuarioApelido LIKE 'Jo%'")),
            text(QStringLiteral("SELECT Senha FROM vwUsuarios WHERE UsuarioApelido LIKE 'Jo%'")),
            text(QStringLiteral(
                "SELECT Chave FROM vwComputadoresConfigs WHERE Chave LIKE '%Observa%'")),
            text(QStringLiteral("SELECT ValorString FROM vwComputadoresConfigs WHERE Chave LIKE "
                                "'%Observa%'")),
        }
            .join(QLatin1Char('|'));
    }
    static QStringList described() {
        return {
            text(QStringLiteral("SELECT ProdutoNome FROM vwProdutos WHERE ProdutoID = 120")),
            text(QStringLiteral("SELECT ProdutoObservacoes FROM vwProdutos WHERE ProdutoID = 120")),
            text(QStringLiteral("SELECT HistoricoNome FROM vwHistoricos WHERE Tipo = 77")),
            text(
                QStringLiteral("SELECT UsuarioApelido FROM vwUsuarios WHERE UsuarioNome = 'JOÃO'")),
            text(QStringLiteral("SELECT RegraNome FROM vwRegras WHERE RegraID = 52"))};
    }
    QStringList backups() const {
        return QDir(db.folder() + QStringLiteral("/backup"))
            .entryList({QStringLiteral("zqv_*")}, QDir::Files);
    }

    TestDatabase db{true};
    QStringList boxes;
    UserInterface::Answer answer = UserInterface::Answer::Yes;
    int pausas = 0;
};

const QString kUntouched = QStringLiteral("AÇÃO|JOÃO|çãoé!|\\CONFIGURAÇÕES\\Observação|Não mexer");

} // namespace

TEST_F(EliminacaoDeAcentosTest, OnlyNamesDescriptionsAndNotesLoseTheirAccents) {
    ASSERT_EQ(untouched(), kUntouched);
    TEliminacaoDeAcentos eliminacao(db.connection());
    QStringList tables;
    eliminacao.Examinar([&](const QString& tabela, int, int) { tables << tabela; });
    EXPECT_TRUE(tables.contains(QStringLiteral("vwProdutos")));
    EXPECT_TRUE(tables.last().isEmpty()) << "the end of the reading is told";
    // The fixture's five texts and the demo data's own.
    EXPECT_GT(eliminacao.Gravar(), 5);
    EXPECT_EQ(described(),
              (QStringList{QStringLiteral("Porcao de Calabresa"),
                           QStringLiteral("Acompanha pao frances"), QStringLiteral("Acao social"),
                           QStringLiteral("Joao do Caixa"), QStringLiteral("Garcons")}));
    EXPECT_EQ(untouched(), kUntouched);
    // Two groups that differ only by their accents: the accented one keeps them.
    EXPECT_EQ(eliminacao.Repetidos(), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT RegraNome FROM vwRegras WHERE RegraID = 50")),
              QStringLiteral("Gerência"));
    // A second run has nothing left to do.
    TEliminacaoDeAcentos again(db.connection());
    again.Examinar();
    EXPECT_EQ(again.Textos(), 1);
}

// A text changed by someone else between the reading and the writing is left as it now is.
TEST_F(EliminacaoDeAcentosTest, ATextChangedMeanwhileIsLeftAsItIs) {
    TEliminacaoDeAcentos eliminacao(db.connection());
    eliminacao.Examinar();
    SqliteFile other(db.path());
    ASSERT_EQ(other.exec(QStringLiteral("UPDATE vwProdutos SET ProdutoNome = 'Porção Dupla' "
                                        "WHERE ProdutoID = 120")),
              QString());
    eliminacao.Gravar();
    EXPECT_EQ(text(QStringLiteral("SELECT ProdutoNome FROM vwProdutos WHERE ProdutoID = 120")),
              QStringLiteral("Porção Dupla"));
}

// The whole job as the settings start it: on a connection of its own, the service paused,
// the question asked, a verified backup of the texts as they were, then the writing.
TEST_F(EliminacaoDeAcentosTest, TheJobBacksUpFirstWithTheServicePaused) {
    QStringList steps;
    EliminarAcentuacao(db.connection(), [&](const QString& tabela, int, int) {
        if (pausas != 1) steps << QStringLiteral("leitura sem o serviço parado");
        // The session's connection holds nothing: another writer goes on meanwhile.
        if (tabela == QStringLiteral("vwProdutos"))
            ExecuteSQL(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, "
                                      "Qde) VALUES (3, 1, 120, 1)"));
    });
    EXPECT_TRUE(steps.isEmpty()) << steps.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(pausas, 0) << "the service goes on afterwards";
    ASSERT_EQ(boxes.size(), 2) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes[0], QStringLiteral("Gravar a eliminação dos acentos?"));
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("A acentuação foi eliminada de ")))
        << boxes[1].toStdString();
    EXPECT_EQ(described()[0], QStringLiteral("Porcao de Calabresa"));
    EXPECT_EQ(untouched(), kUntouched);
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")).toInt(), 1);

    // The backup, verified when it was taken, holds the texts as they were.
    const QStringList files = backups();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(boxes[1].contains(files[0])) << "the user is told where it is";
    SqliteFile copy(db.folder() + QStringLiteral("/backup/") + files[0]);
    EXPECT_EQ(copy.row(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(copy.row(QStringLiteral("SELECT ProdutoNome FROM vwProdutos WHERE ProdutoID = 120")),
              QStringLiteral("Porção de Calabresa"));
}

TEST_F(EliminacaoDeAcentosTest, NoChangesNothingAndTakesNoBackup) {
    answer = UserInterface::Answer::No;
    EliminarAcentuacao(db.connection(), {});
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Gravar a eliminação dos acentos?"),
                                  QStringLiteral("Atualização dos acentos cancelada.")}));
    EXPECT_EQ(described()[0], QStringLiteral("Porção de Calabresa"));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(pausas, 0);
}
