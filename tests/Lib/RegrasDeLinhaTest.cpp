// The roles a row's rules may name: bounded by the column's type, checked by the bits set.
#include "Lib/RegrasDeLinha.h"
#include "Lib/Db/Funcoes.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Fixture holding a database with six roles and a table whose columns differ in type, so that a
// test picks the type under test by naming a column.
class RegrasDeLinhaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The codes lie on both sides of the INT limit: 30 is the highest one listed for an INT
        // column, while 31 and 45 show up for BIGINT alone.
        for (const auto& [id, name] :
             std::vector<std::pair<int, const char*>>{{1, "ADMINISTRADORES"},
                                                      {2, "GARÇONS"},
                                                      {5, "CAIXAS"},
                                                      {30, "GERENTES"},
                                                      {31, "AUDITORES"},
                                                      {45, "SÓCIOS"}})
            ExecuteWithParams(
                QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (:I, :N)"),
                QVariantList{id, QString::fromUtf8(name)});
        ExecuteSQL(
            QStringLiteral("CREATE TABLE vwTesteRegras (ContaID INTEGER PRIMARY KEY, Regras INT, "
                           "Regras64 BIGINT, Pequeno SMALLINT, Nome VARCHAR(20))"));
    }
    // Keeps the order of Regras, so the comparisons below also check the order in which the roles
    // are listed.
    static QList<int> codes(const TRegrasDeLinha& r, bool checkedOnly) {
        QList<int> list;
        for (const TRegraDeLinha& role : r.Regras)
            if (!checkedOnly || role.Marcada) list << role.Codigo;
        return list;
    }
    TestDatabase db;
};

} // namespace

TEST_F(RegrasDeLinhaTest, TheColumnsTypeBoundsTheRolesAndTheBitsCheckThem) {
    struct Case {
        QString field;
        QString rules;
        QList<int> listed, checked;
        QString text;
    };
    // Role n is bit n: roles 2 and 30 give 4 + 1073741824 = 1073741828.
    const QString two = QString::number((1LL << 2) | (1LL << 30));
    // Bit 45 does not fit in 32 bits, hence the 1LL: 35184372088832 + 32 = 35184372088864.
    const QString wide = QString::number((1LL << 45) | (1LL << 5));
    // Text that is no number, such as "nada", counts as no role checked and comes back as "0". The
    // last row spells the column in lower case and still finds Regras64.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("Regras"),
              QStringLiteral("0"),
              {1, 2, 5, 30},
              {},
              QStringLiteral("0")},
             {QStringLiteral("Regras"), two, {1, 2, 5, 30}, {2, 30}, two},
             {QStringLiteral("Regras"),
              QStringLiteral("nada"),
              {1, 2, 5, 30},
              {},
              QStringLiteral("0")},
             {QStringLiteral("regras64"), wide, {1, 2, 5, 30, 31, 45}, {5, 45}, wide},
         }) {
        SCOPED_TRACE((c.field + QLatin1Char(' ') + c.rules).toStdString());
        const TRegrasDeLinha r(QStringLiteral("vwTesteRegras"), c.field, c.rules);
        EXPECT_EQ(codes(r, false), c.listed);
        EXPECT_EQ(codes(r, true), c.checked);
        EXPECT_EQ(r.Texto(), c.text);
    }
    TRegrasDeLinha r(QStringLiteral("vwTesteRegras"), QStringLiteral("Regras"),
                     QStringLiteral("4"));
    // Index 1 is role 2, since the list for an INT column is 1, 2, 5, 30.
    EXPECT_EQ(r.Regras[1].Descricao, QStringLiteral("GARÇONS"));
    // Texto() must follow the marks as they stand now, not the "4" given to the constructor. Roles
    // 1, 5 and 30 stay marked, which makes 2 + 32 + 1073741824 = 1073741858.
    for (TRegraDeLinha& role : r.Regras)
        role.Marcada = role.Codigo != 2;
    EXPECT_EQ(r.Texto(), QString::number(2 + 32 + (1LL << 30)));
}

TEST_F(RegrasDeLinhaTest, AColumnThatCannotHoldRolesIsRefused) {
    // SMALLINT is refused with the same message as text, although it is a numeric type; a missing
    // column has a message of its own.
    for (const auto& [field, message] : std::vector<std::pair<const char*, const char*>>{
             {"Pequeno", "Desculpe, o campo \"vwTesteRegras.Pequeno\" não está em um formato "
                         "numérico válido."},
             {"Nome",
              "Desculpe, o campo \"vwTesteRegras.Nome\" não está em um formato numérico válido."},
             {"Nada", "Desculpe, campo \"vwTesteRegras.Nada\" não encontrado."}}) {
        try {
            TRegrasDeLinha(QStringLiteral("vwTesteRegras"), QString::fromLatin1(field),
                           QStringLiteral("0"));
            // Reached when the constructor accepts the column; without it a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << field;
        } catch (const EError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
    }
}
