// The rules of the base window that need no window: edit masks, singular and plural
// texts, comma texts.
#include "Lib/FormRules.h"

#include <gtest/gtest.h>

// The form library's "9" (optional digit) and "0" (required digit) are Qt's "0" and "9";
// its "c" (optional character) is Qt's "x"; literals Qt would read as mask characters are
// escaped; the save-literals option has no Qt counterpart and is handed back.
TEST(EditMasks, FormMaskToQtInputMask) {
    // A form mask has up to three parts split by semicolons: the mask, whether literals are saved,
    // and the blank character. The first two results wanted are the translated mask with its blank
    // character, and the save flag on its own.
    struct Case {
        const char* formMask;
        const char* inputMask;
        bool saveLiterals;
    };
    // Where the later parts are missing, literals are saved and the blank is an underscore, so
    // ">LL-0000" gives ">AA-9999;_" and true. The pair "<>" becomes Qt's "!", a leading "!" is
    // dropped, and an underscore inside the mask becomes a space, as in "00_00" to "99 99;_".
    const Case cases[] = {
        {"c\\.99\\.99;0;_", "x\\.00\\.00;_", false},
        {"000-000;1;*", "999-999;*", true},
        {">LL-0000", ">AA-9999;_", true},
        {"<>ll;0;_", "!aa;_", false},
        {"!99/99;0; ", "00/00; ", false},
        {"Aa#C", "Nn#X;_", true},
        // Letters that are only literals for the form library are mask characters for Qt.
        {"X-09;1;_", "\\X-90;_", true},
        {"\\A00", "\\A99;_", true},
        {"00_00", "99 99;_", true},
    };
    for (const Case& c : cases) {
        // The rows share the same two assertions, so the mask is what tells a failing row apart.
        SCOPED_TRACE(c.formMask);
        const TQtInputMask m = QtInputMask(QString::fromLatin1(c.formMask));
        EXPECT_EQ(m.inputMask, QString::fromLatin1(c.inputMask));
        EXPECT_EQ(m.saveLiterals, c.saveLiterals);
    }
}

TEST(EditMasks, LiteralsAreLeftOutOfTheSavedText) {
    // The mask comes from QtInputMask instead of being written out, so this also checks that
    // RemoveMaskLiterals can read what the translation produces: "x\.00\.00;_", with escaped dots
    // and the blank after the semicolon.
    const QString historico = QtInputMask(QStringLiteral("c\\.99\\.99;0;_")).inputMask;
    EXPECT_EQ(RemoveMaskLiterals(QStringLiteral("1.01.01"), historico), QStringLiteral("10101"));
    // A code of an upper level: the blanks are not part of it.
    EXPECT_EQ(RemoveMaskLiterals(QStringLiteral("1.01.__"), historico), QStringLiteral("101"));
    // An unescaped hyphen is a literal too: it holds a place in the text but is not kept.
    EXPECT_EQ(RemoveMaskLiterals(QStringLiteral("123-456"), QStringLiteral("999-999;_")),
              QStringLiteral("123456"));
    // The ">" only sets the letter case and has no place in the text. Counting it as a position
    // would shift the mask by one against "AB-12" and drop the wrong character.
    EXPECT_EQ(RemoveMaskLiterals(QStringLiteral("AB-12"), QStringLiteral(">AA-99;_")),
              QStringLiteral("AB12"));
}

TEST(PluralTextTest, MarkedLettersFollowTheCount) {
    // "%c" stands for the count. Letters after "*" are kept for a plural, letters after "+" for a
    // singular, and each marked run ends where its letters end.
    struct Case {
        const char* text;
        qint64 count;
        const char* result;
    };
    // With "Existe*m %c mensage+m*ns", a count of 1 drops "m" and "ns" and keeps the "m" after
    // "+", giving "Existe 1 mensagem"; 3 does the reverse. The rows also pin the thousands
    // separator (1200 gives 1.200), accented letters inside a marked run, and a "%" without "c",
    // which stays as it is.
    for (const Case& c : std::vector<Case>{
             {"%c registro*s relacionado*s na tabela \"vwPedidos\".", 1,
              "1 registro relacionado na tabela \"vwPedidos\"."},
             {"%c registro*s relacionado*s na tabela \"vwPedidos\".", 12,
              "12 registros relacionados na tabela \"vwPedidos\"."},
             {"a*s seguinte*s regra*s", 1, "a seguinte regra"},
             {"a*s seguinte*s regra*s", 2, "as seguintes regras"},
             {"Existe*m %c mensage+m*ns", 1, "Existe 1 mensagem"},
             {"Existe*m %c mensage+m*ns", 3, "Existem 3 mensagens"},
             {"Fo+i*ram afetado*s %c registro*s.", 1200, "Foram afetados 1.200 registros."},
             {"%c", 0, "0"},
             {"Fo+i*ram afetado*s %c registro*s.", 1, "Foi afetado 1 registro."},
             {"%c conex+ão*ões", 1, "1 conexão"},
             {"%c conex+ão*ões", 2, "2 conexões"},
             {"vê-la*s agora? 100%", 2, "vê-las agora? 100%"},
         })
        EXPECT_EQ(PluralText(QString::fromUtf8(c.text), c.count), QString::fromUtf8(c.result))
            << c.text << " " << c.count;
}

TEST(CommaTextTest, QuotesWhatWouldSplitAndReadsItBack) {
    // One plain item, then one for each thing that forces quotes: a space, a comma and a quote
    // character.
    const QStringList items = {QStringLiteral("Maria"), QStringLiteral("Ana Paula"),
                               QStringLiteral("a,b"), QStringLiteral("o \"chefe\"")};
    const QString text = CommaText(items);
    // A quote inside an item is doubled within the surrounding quotes, so o "chefe" is written as
    // "o ""chefe""".
    EXPECT_EQ(text, QStringLiteral("Maria,\"Ana Paula\",\"a,b\",\"o \"\"chefe\"\"\""));
    EXPECT_EQ(FromCommaText(text), items);
    // An empty text means no items, not a list holding one empty item.
    EXPECT_TRUE(FromCommaText(QString()).isEmpty());
}

TEST(LookupStatementTest, TheSearchAndTheConditionMakeTheWhere) {
    // Just these three inputs vary; the field list, the table and the last argument are the same
    // for every row.
    struct Case {
        const char* condition;
        const char* keyField;
        const char* criteria;
        const char* statement;
    };
    // The field list "ProdutoID;ProdutoNome DESC" appears here with commas and without its sort
    // direction.
    const char* head = "SELECT ProdutoID,ProdutoNome\nFROM vwProdutos\n";
    // A search needs both a key field and a criteria other than "%"; otherwise it is left out. A
    // condition with no search is joined to "1 = 1". A condition that brings its own AND is used
    // without added brackets: ending in AND it goes before the search, starting with AND it goes
    // after. A quote in the criteria is doubled, so D'A searches for 'D''A%'.
    for (const Case& c : std::vector<Case>{
             {"", "ProdutoNome", "", "ORDER BY ProdutoNome DESC"},
             {"", "ProdutoNome", "%", "ORDER BY ProdutoNome DESC"},
             {"", "", "PI", "ORDER BY ProdutoNome DESC"},
             {"", "ProdutoNome", "PI",
              "WHERE\n(ProdutoNome LIKE 'PI%')\nORDER BY ProdutoNome DESC"},
             {"", "ProdutoNome", "D'A",
              "WHERE\n(ProdutoNome LIKE 'D''A%')\nORDER BY ProdutoNome DESC"},
             {"Venda = 1", "ProdutoNome", "",
              "WHERE\n1 = 1\nAND\n(Venda = 1)\nORDER BY ProdutoNome DESC"},
             {"Venda = 1", "ProdutoNome", "PI",
              "WHERE\n(ProdutoNome LIKE 'PI%')\nAND\n(Venda = 1)\nORDER BY ProdutoNome DESC"},
             {"(Ativo = 1) AND", "ProdutoNome", "PI",
              "WHERE\n(Ativo = 1) AND\n(ProdutoNome LIKE 'PI%')\nORDER BY ProdutoNome DESC"},
             {"AND (Ativo = 1)", "ProdutoNome", "PI",
              "WHERE\n(ProdutoNome LIKE 'PI%')\nAND (Ativo = 1)\nORDER BY ProdutoNome DESC"},
         })
        EXPECT_EQ(LookupStatement(QStringLiteral("ProdutoID;ProdutoNome DESC"),
                                  QStringLiteral("vwProdutos"), QString::fromUtf8(c.condition),
                                  QString::fromUtf8(c.keyField), QString::fromUtf8(c.criteria),
                                  QStringLiteral("ProdutoNome DESC;ProdutoID")),
                  QString::fromUtf8(head) + QString::fromUtf8(c.statement))
            << c.condition << " / " << c.criteria;
}

TEST(LookupStatementTest, FieldNamesAndTitles) {
    EXPECT_EQ(LookupFieldName(QStringLiteral("P.ProdutoNome")), QStringLiteral("ProdutoNome"));
    EXPECT_EQ(LookupFieldName(QStringLiteral("ProdutoNome DESC")), QStringLiteral("ProdutoNome"));
    // For an expression the alias after it is the name; the dots, comma and space inside the
    // brackets must not be taken for a qualifier or a separator.
    EXPECT_EQ(LookupFieldName(QStringLiteral("ISNULL(P.Apelido, P.Nome) Nome")),
              QStringLiteral("Nome"));
    const TLookupTitle plain = LookupTitle(QStringLiteral("Produto"));
    EXPECT_EQ(plain.label, QStringLiteral("Produto"));
    EXPECT_TRUE(plain.format.isEmpty());
    // The quoted part after the colon is a list of settings split by semicolons. The value of DF
    // becomes the format, with its leading comma intact, and X is passed over.
    const TLookupTitle quoted = LookupTitle(QStringLiteral("Preço:\"DF=,0.00;X=1\""));
    EXPECT_EQ(quoted.label, QStringLiteral("Preço"));
    EXPECT_EQ(quoted.format, QStringLiteral(",0.00"));
}
