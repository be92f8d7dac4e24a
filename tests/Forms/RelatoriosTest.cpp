// The report bases: what is audited of what became of a report, the copy kept of what was
// shown, the error of a report whose data cannot be read, the criteria that found nothing,
// and the preview of a one-page report.
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/Relatorio.h"
#include "Lib/Forms/fmPreview.h"
#include "tests/Forms/FormsFixture.h"

#include <QDirIterator>
#include <QLabel>
#include <QToolButton>

namespace {

// The day's sales by product: a report of the suite over the demo prices.
class TRLPrecos : public T_RL {
public:
    explicit TRLPrecos(const QString& criteria = QString(), const QString& condition = QString())
        : T_RL(QStringLiteral("_RLPrecos")) {
        qeRelatorio.setSQL(
            QStringLiteral("SELECT P.ProdutoNome, V.Preco\nFROM vwProdutos P\n"
                           "  JOIN vwProdutosPrecosDeVenda V ON V.ProdutoID = P.ProdutoID\n") +
            (condition.isEmpty() ? QString() : QStringLiteral("WHERE ") + condition) +
            QStringLiteral("\nORDER BY P.ProdutoNome"));
        qrRelatorio.Titulo = QStringLiteral("Preços de venda");
        qrRelatorio.Descricao = criteria;
        qrRelatorio.Colunas = {{QStringLiteral("Produto"), QStringLiteral("ProdutoNome"), 3},
                               {QStringLiteral("Preço"), QStringLiteral("Preco"), 1, true}};
    }
};

class RelatoriosTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        SessionInfo().WorkFolder = work.path();
        SessionInfo().CurrentUser.Name = QStringLiteral("JOSÉ D'ÁVILA");
        SessionInfo().OSComputerName = QStringLiteral("CAIXA01");
        audit(true);
        UserInterface::SetOpenHandler([this](const QString& path) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) texts << QString::fromUtf8(f.readAll());
            return true;
        });
    }
    void TearDown() override {
        UserInterface::SetOpenHandler({});
        ForgetConfigCache();
    }
    static void audit(bool on) {
        WriteComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"),
                            QStringLiteral("Relatórios\\Auditar"), on ? 1 : 0);
        ForgetConfigCache();
    }
    QStringList audited() {
        QStringList rows;
        TOneOffQuery q(QStringLiteral("SELECT Local2, Procedimento2, Mensagem FROM vwAuditorias "
                                      "ORDER BY AuditoriaID"));
        for (q->first(); !q->eof(); q->next())
            rows << q->field(0).asString() + QLatin1Char('|') + q->field(1).asString() +
                        QLatin1Char('|') + q->field(2).asString();
        return rows;
    }
    QStringList copies() {
        QStringList files;
        QDirIterator it(work.path(), {QStringLiteral("*.pdf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(work.path()).relativeFilePath(it.next());
        return files;
    }
    // Closes the preview that is up, having read its page counter.
    static void closePreview(QString* counter = nullptr) {
        auto* p = qobject_cast<T_fmPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(p, nullptr);
        if (counter) *counter = p->lbPagina->text();
        EXPECT_FALSE(p->buAnterior->isEnabled());
        EXPECT_FALSE(p->buProxima->isEnabled());
        key(Qt::Key_PageDown); // one page: nothing to go to
        EXPECT_EQ(p->PageNumber(), 1);
        p->close();
    }

    QTemporaryDir work;
    QStringList texts;
};

} // namespace

TEST_F(RelatoriosTest, APreviewedReportIsAuditedAsSuchAndLeavesACopyOfWhatWasShown) {
    {
        TRLPrecos report(QStringLiteral("Lista 1"));
        QString counter;
        EXPECT_TRUE(drive([&] { return report.Preview(); }, [&] { closePreview(&counter); }));
        EXPECT_EQ(counter, QStringLiteral("Página 1 de 1"));
        EXPECT_TRUE(audited().isEmpty()) << "written when the report is closed";
    }
    EXPECT_EQ(audited(),
              QStringList{QStringLiteral("Relatórios|Visualização|Preços de venda;Lista 1")});
    const QStringList files = copies();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("REPORTS/JOSE DAVILA/Precos de venda/")))
        << files[0].toStdString();
}

TEST_F(RelatoriosTest, WhatIsAuditedIsWhatReallyBecameOfTheReport) {
    {
        TRLPrecos never; // opened, then closed without being shown
        ASSERT_TRUE(never.Prepare());
    }
    {
        TRLPrecos saved;
        saved.SaveAsPdf(work.filePath(QStringLiteral("precos.pdf")));
    }
    audit(false);
    {
        TRLPrecos unaudited;
        drive([&] { return unaudited.Preview(); }, [&] { closePreview(); });
    }
    EXPECT_EQ(audited(), (QStringList{QStringLiteral("Relatórios|Cancelamento|Preços de venda"),
                                      QStringLiteral("Relatórios|Exportação|Preços de venda")}));
    // The cancelled report left no copy; the exported one its own file and a copy.
    EXPECT_EQ(copies().size(), 2);

    struct Case {
        const char* user;
        const char* title;
        const char* folder;
    };
    for (const Case& c :
         std::vector<Case>{{"JOSÉ D'ÁVILA", "Vendas: 1ª quinzena", "JOSE DAVILA/Vendas 1 quinzena"},
                           {"***", "???", "Outros/Outros"},
                           {"ANA", "../../etc", "ANA/etc"}})
        EXPECT_EQ(T_R::AuditFolder(QStringLiteral("/trabalho"), QString::fromUtf8(c.user),
                                   QString::fromUtf8(c.title)),
                  QStringLiteral("/trabalho/REPORTS/") + QString::fromUtf8(c.folder));
}

TEST_F(RelatoriosTest, AReportWhoseDataCannotBeReadShowsTheErrorWithTheStatement) {
    TRLPrecos report(QString(), QStringLiteral("P.NaoExiste = 1"));
    EXPECT_FALSE(report.Preview());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(
        texts[0].startsWith(QStringLiteral("Desculpe, foi verificado um erro ao retornar os "
                                           "dados do relatório Preços de venda\nMensagem:\n")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("NaoExiste")));
    EXPECT_TRUE(
        texts[0].contains(QStringLiteral("\nInstrução SQL:\nSELECT P.ProdutoNome, V.Preco\n")));
}

TEST_F(RelatoriosTest, CriteriaThatFoundNothingAreToldInsteadOfAnEmptyReport) {
    {
        TRLPrecos report(QStringLiteral("Produto: CAFÉ"), QStringLiteral("P.ProdutoNome = 'CAFÉ'"));
        EXPECT_FALSE(report.Preview());
        EXPECT_EQ(boxes, QStringList{QStringLiteral(
                             "Perdão, os critérios do relatório Preços de venda resultaram em uma "
                             "consulta vazia.\n\nCritérios:\nProduto: CAFÉ")});
    }
    EXPECT_EQ(audited(),
              QStringList{QStringLiteral("Relatórios|Cancelamento|Preços de venda;Produto: CAFÉ")});
    EXPECT_TRUE(copies().isEmpty());
}
