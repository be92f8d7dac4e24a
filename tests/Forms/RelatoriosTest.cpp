// The report bases: what is audited of what became of a report, the copy kept of what was
// shown, the error of a report whose data cannot be read, the criteria that found nothing,
// and the preview of a one-page report.
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/Relatorio.h"
#include "Lib/Forms/fmPreview.h"
#include "Lib/Forms/fmProgresso.h"
#include "tests/Forms/FormsFixture.h"
#include "tests/support/Documentos.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QToolButton>

namespace {

// The day's sales by product: a report of the suite over the demo prices.
class TRLPrecos : public T_RL {
public:
    // The condition is pasted as it stands into the WHERE clause, so a test can make the query
    // find nothing or fail outright; an empty one leaves the clause out. The criteria text filters
    // nothing: it is only what the report tells its reader, so a test that narrows the rows has to
    // pass both.
    explicit TRLPrecos(const QString& criteria = QString(), const QString& condition = QString())
        : T_RL(QStringLiteral("_RLPrecos")) {
        qeRelatorio.setSQL(
            QStringLiteral("SELECT P.ProdutoNome, V.Preco\nFROM vwProdutos P\n"
                           "  JOIN vwProdutosPrecosDeVenda V ON V.ProdutoID = P.ProdutoID\n") +
            (condition.isEmpty() ? QString() : QStringLiteral("WHERE ") + condition) +
            QStringLiteral("\nORDER BY P.ProdutoNome"));
        // The audit message is built from these two: "Preços de venda" with the criteria "Lista 1"
        // is audited as "Preços de venda;Lista 1", and with no criteria as the title alone,
        // without the semicolon.
        qrRelatorio.Titulo = QStringLiteral("Preços de venda");
        qrRelatorio.Descricao = criteria;
        // The second entry of each column is a field name of the SELECT above, so a column renamed
        // there has to be renamed here too.
        qrRelatorio.Colunas = {{QStringLiteral("Produto"), QStringLiteral("ProdutoNome"), 3},
                               {QStringLiteral("Preço"), QStringLiteral("Preco"), 1, true}};
    }
};

// Each test works in its own temporary folder and looks at a report from three sides: audited()
// reads the rows written to the database, copies() the PDF files left on disk, and texts holds the
// files the program asked to have opened. The tests compare whole lists of rows, so no other audit
// rows may exist when they start.
class RelatoriosTest : public FormsFixture {
protected:
    // The base fixture goes first, as the lines after it change the session and write to the
    // configuration. The user's name carries accents and an apostrophe so that the folder made
    // from it shows how such characters are dropped.
    void SetUp() override {
        FormsFixture::SetUp();
        SessionInfo().WorkFolder = work.path();
        SessionInfo().CurrentUser.Name = QStringLiteral("JOSÉ D'ÁVILA");
        SessionInfo().OSComputerName = QStringLiteral("CAIXA01");
        audit(true);
        // Takes the place of opening a file on the desktop: the content is read during the call,
        // so it does not matter what becomes of the file afterwards, and the caller is told that
        // the opening worked.
        UserInterface::SetOpenHandler([this](const QString& path) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) texts << QString::fromUtf8(f.readAll());
            return true;
        });
    }
    // The open handler holds a pointer to this fixture, so it must be taken away before the
    // fixture dies. The cache is dropped so that the auditing switch of this test is not read by
    // the next.
    void TearDown() override {
        UserInterface::SetOpenHandler({});
        ForgetConfigCache();
    }
    // The cache has to be forgotten after the write; otherwise a value read earlier could still be
    // the one the reports see.
    static void audit(bool on) {
        WriteComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"),
                            QStringLiteral("Relatórios\\Auditar"), on ? 1 : 0);
        ForgetConfigCache();
    }
    // Gives one "place|procedure|message" string per row, in the order of the row ids, so one
    // comparison checks the content, the number and the order of the audits. No rows give an empty
    // list.
    QStringList audited() {
        QStringList rows;
        TOneOffQuery q(QStringLiteral("SELECT Local2, Procedimento2, Mensagem FROM vwAuditorias "
                                      "ORDER BY AuditoriaID"));
        for (q->first(); !q->eof(); q->next())
            rows << q->field(0).asString() + QLatin1Char('|') + q->field(1).asString() +
                        QLatin1Char('|') + q->field(2).asString();
        return rows;
    }
    // Looks in the subfolders as well, so it counts both the PDF files a test saves in the work
    // folder itself and the copies kept under REPORTS. The iterator promises no order, which is
    // why the tests compare the number of files, or the path when there is just one.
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
        // Meant to run from inside the preview's modal loop, as the second argument of drive(). A
        // failed ASSERT leaves only this helper, not the test that called it.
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
        // The report lives in a block of its own because the audit row appears only when it is
        // destroyed; the checks after the block depend on that.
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
    // The user JOSÉ D'ÁVILA becomes JOSE DAVILA and the title loses its cedilla. Just the start of
    // the path is compared, so the name of the file itself is left free.
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("REPORTS/JOSE DAVILA/Precos de venda/")))
        << files[0].toStdString();
}

TEST_F(RelatoriosTest, WhatIsAuditedIsWhatReallyBecameOfTheReport) {
    {
        // Preparing runs the query but shows nothing, and closing the report in that state is
        // audited as "Cancelamento".
        TRLPrecos never; // opened, then closed without being shown
        ASSERT_TRUE(never.Prepare());
    }
    {
        TRLPrecos saved;
        saved.SaveAsPdf(work.filePath(QStringLiteral("precos.pdf")));
    }
    // Switched off only after the first two reports have closed and written their rows. The
    // preview that follows must add neither a row nor a copy.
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
    // Punctuation, the ordinal sign and accents go: "Vendas: 1ª quinzena" gives "Vendas 1
    // quinzena". A name with nothing left, such as "***", becomes "Outros". The dots and slashes
    // of "../../etc" go too, leaving "etc", so the folder stays below REPORTS.
    for (const Case& c :
         std::vector<Case>{{"JOSÉ D'ÁVILA", "Vendas: 1ª quinzena", "JOSE DAVILA/Vendas 1 quinzena"},
                           {"***", "???", "Outros/Outros"},
                           {"ANA", "../../etc", "ANA/etc"}})
        EXPECT_EQ(T_R::AuditFolder(QStringLiteral("/trabalho"), QString::fromUtf8(c.user),
                                   QString::fromUtf8(c.title)),
                  QStringLiteral("/trabalho/REPORTS/") + QString::fromUtf8(c.folder));
}

// Printing from the preview, through the print dialog (to a PDF file here), is audited as
// printed; the pages are the report's.
TEST_F(RelatoriosTest, AReportPrintedFromItsPreviewIsAuditedAsPrinted) {
    const QString pdf = work.filePath(QStringLiteral("impresso.pdf"));
    {
        TRLPrecos report(QStringLiteral("Lista 1"));
        drive([&] { return report.Preview(); },
              [&] {
                  auto* p = qobject_cast<T_fmPreview*>(QApplication::activeModalWidget());
                  ASSERT_NE(p, nullptr);
                  // Queued before the click because click() does not return while the print dialog
                  // is up; the timer fires inside the dialog's own loop. The captured path
                  // outlives it, being declared outside the block.
                  QTimer::singleShot(0, [&] {
                      auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                      ASSERT_NE(d, nullptr);
                      // The combo box and the file name field are found by the object names Qt
                      // gives them inside its own dialog. The last entry of the list is taken as
                      // the one that prints to a PDF file.
                      auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"));
                      ASSERT_NE(printers, nullptr);
                      printers->setCurrentIndex(printers->count() - 1); // to a PDF file
                      d->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
                      d->accept();
                  });
                  p->buImprimir->click();
                  // The preview is still up after the printing and has to be closed, or Preview()
                  // would not return.
                  p->close();
              });
    }
    // A single row is expected: a report both previewed and printed is audited as printed and not
    // as viewed as well.
    EXPECT_EQ(audited(),
              QStringList{QStringLiteral("Relatórios|Impressão|Preços de venda;Lista 1")});
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Preços de venda"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Página 1."))) << pages[0].toStdString();
    EXPECT_EQ(copies().size(), 2); // the printed file and the audit's copy
}

TEST_F(RelatoriosTest, AReportWhoseDataCannotBeReadShowsTheErrorWithTheStatement) {
    // The column does not exist, so the SELECT itself fails. Preview() then returns false without
    // opening a window, and the error reaches the test as a text file through the open handler.
    TRLPrecos report(QString(), QStringLiteral("P.NaoExiste = 1"));
    EXPECT_FALSE(report.Preview());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(
        texts[0].startsWith(QStringLiteral("Desculpe, foi verificado um erro ao retornar os "
                                           "dados do relatório Preços de venda\nMensagem:\n")));
    // Only the column's name is looked for, as the rest of this part is worded by the database.
    EXPECT_TRUE(texts[0].contains(QStringLiteral("NaoExiste")));
    EXPECT_TRUE(
        texts[0].contains(QStringLiteral("\nInstrução SQL:\nSELECT P.ProdutoNome, V.Preco\n")));
}

TEST_F(RelatoriosTest, CriteriaThatFoundNothingAreToldInsteadOfAnEmptyReport) {
    {
        // The query is valid but matches no product. The criteria text comes back in the message
        // box, and again in the audit row once the block ends.
        TRLPrecos report(QStringLiteral("Produto: CAFÉ"), QStringLiteral("P.ProdutoNome = 'CAFÉ'"));
        EXPECT_FALSE(report.Preview());
        EXPECT_EQ(boxes, QStringList{QStringLiteral(
                             "Perdão, os critérios do relatório Preços de venda resultaram em uma "
                             "consulta vazia.\n\nCritérios:\nProduto: CAFÉ")});
    }
    // A report that found nothing counts as cancelled: it leaves a row but no copy.
    EXPECT_EQ(audited(),
              QStringList{QStringLiteral("Relatórios|Cancelamento|Preços de venda;Produto: CAFÉ")});
    EXPECT_TRUE(copies().isEmpty());
}

// The pages chosen go to the printer (a PDF file here), each told in the progress window,
// whose "Cancelar" stops the job.
TEST_F(RelatoriosTest, ThePagesOfTheRangeArePrintedUnlessTheProgressIsCancelled) {
    // The listing is fed from memory, with numbers padded to three digits (CLIENTE 001 to CLIENTE
    // 130), so the last name shows that the last page was reached.
    TMemoryTable t;
    t.addField(QStringLiteral("Nome"), TFieldType::String, 30)
        .setDisplayLabel(QStringLiteral("Nome"));
    t.open();
    for (int i = 1; i <= 130; ++i) {
        t.insert();
        t.fields()[0]->setValue(QStringLiteral("CLIENTE %1").arg(i, 3, 10, QLatin1Char('0')));
        t.post();
    }
    TListTabela listing(t, QStringLiteral("Clientes"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(DefaultPageLayout());
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = work.filePath(QStringLiteral("clientes.pdf"));
    printer.setOutputFileName(pdf);
    // The layout and the resolution decide how many rows fit a page. The checks below rest on the
    // 130 rows making exactly three pages, so a change in the row count or the default layout has
    // to keep that.
    ASSERT_EQ(PageCountFor(listing, printer.pageLayout(), printer.resolution()), 3);
    // The range counts from 1 and includes both ends, so 2 to 3 gives two pages. Their footers
    // still number them within the whole listing: "Página 2 de 3".
    EXPECT_TRUE(PrintRange(listing, printer, 2, 3));
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Página 2 de 3")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Clientes"))); // the title block is page 1's
    EXPECT_TRUE(pages[1].contains(QStringLiteral("CLIENTE 130")));
    EXPECT_EQ(ProgressWindow(), nullptr);

    // Queued beforehand because PrintRange keeps control until it ends; the click lands when the
    // printing lets events through.
    QTimer::singleShot(0, [] {
        if (T_fmProgresso* p = ProgressWindow()) p->buCancelar->click();
    });
    printer.setOutputFileName(work.filePath(QStringLiteral("cancelado.pdf")));
    // With no range given the job covers the whole listing. The cancelled job returns false and,
    // like the finished one, leaves no progress window behind.
    EXPECT_FALSE(PrintRange(listing, printer));
    EXPECT_EQ(ProgressWindow(), nullptr);
}
