// The input rules of the data fields, without a display: what a typed text stores (or why
// it is refused) per field type and tag, and what a value shows.
#include "Lib/FieldRules.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

// One record with a field of each kind the windows edit, under the input rules, on
// 15/03/2024.
class FieldRulesTest : public ::testing::Test {
protected:
    // The display formats of Percentual, CPF and CNPJ are set before InstallFieldRules runs, so
    // the rules find them already in place. The table is opened and a record inserted last,
    // because the tests assign values straight into that one record.
    void SetUp() override {
        t.addField(QStringLiteral("Inteiro"), TFieldType::Integer);
        t.addField(QStringLiteral("Pequeno"), TFieldType::Smallint);
        t.addField(QStringLiteral("Grande"), TFieldType::LargeInt);
        t.addField(QStringLiteral("Real"), TFieldType::Float);
        t.addField(QStringLiteral("Valor"), TFieldType::Currency).currency = true;
        t.addField(QStringLiteral("Decimal"), TFieldType::BCD).decimals = 2;
        t.addField(QStringLiteral("Percentual"), TFieldType::BCD).displayFormat =
            QStringLiteral("%");
        t.addField(QStringLiteral("CPF"), TFieldType::LargeInt).displayFormat =
            QStringLiteral("CPF");
        t.addField(QStringLiteral("CNPJ"), TFieldType::LargeInt).displayFormat =
            QStringLiteral("CNPJ");
        t.addField(QStringLiteral("Data"), TFieldType::Date);
        t.addField(QStringLiteral("Hora"), TFieldType::Time);
        t.addField(QStringLiteral("DataHora"), TFieldType::DateTime);
        t.addField(QStringLiteral("Texto"), TFieldType::String, 20);
        t.addField(QStringLiteral("Ativo"), TFieldType::Boolean);
        InstallFieldRules(t);
        t.open();
        t.insert();
    }
    TDataField& field(const char* name) { return t.dataFieldByName(QString::fromUtf8(name)); }

    // Declared before the table, so it is constructed first and destroyed last, and today's date
    // is fixed for as long as the fields exist. The typed dates "5" and "5/3" depend on it: both
    // become 05/03/2024.
    Clock::Manual clock{TDateTime::fromDate(2024, 3, 15)};
    TMemoryTable t;
};

// Without an hour the result is midnight, which is how the date cases expect a plain date. Times
// of day are written with the date 30/12/1899, so 10:30 is expected as date(1899, 12, 30, 10, 30).
QVariant date(int y, int m, int d, int h = 0, int n = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, n));
}

} // namespace

TEST_F(FieldRulesTest, TypedTextStoresTheValueOrTheReasonItIsRefused) {
    // A null stored value has two readings, told apart by the error: with an empty error the text
    // was accepted as NULL, with a message it was refused and the field must still be NULL.
    struct Case {
        const char* field;
        int tag;
        const char* text;
        QVariant stored; // null: the field is left NULL
        const char* error = "";
    };
    const QVariant null;
    // Operators have no precedence: 2+3*4 is 5*4 = 20. After + or - a percentage is taken of the
    // result so far, so 1500,50+10% adds 150,05 and gives 1650,55; after * it is a plain fraction,
    // so 200*10% is 20. A trailing operator is dropped, as in "5-", and a second minus is a sign,
    // so 5--3 is 8. Integer fields round the result: 10/4 gives 2,5 and stores 3. A bare number in
    // a date field past the days of a month counts days from 30/12/1899, so 45000 is 15/03/2023.
    const std::vector<Case> cases = {
        // Expressions, from left to right, with percentages of what came before.
        {"Valor", 0, "1500,50+10%", 1650.55},
        {"Valor", 0, " 1 500,50 ", 1500.5},
        {"Valor", 0, "1.500,50", null, "'1.500,50' não é um valor de ponto flutuante válido."},
        {"Real", 0, "200*10%", 20.0},
        {"Real", 0, "200-10%", 180.0},
        {"Real", 0, "10%", 0.1},
        {"Real", 0, "2+3*4", 20.0},
        {"Inteiro", 0, "-5*2", qlonglong(-10)},
        {"Inteiro", 0, "5-", qlonglong(5)},
        {"Inteiro", 0, "5--3", qlonglong(8)},
        {"Inteiro", 0, "10/4", qlonglong(3)},
        {"Pequeno", 0, "7+1", qlonglong(8)},
        {"Inteiro", 0, "5**2", null, "'5**2' não é um valor de ponto flutuante válido."},
        {"Inteiro", 0, "dez", null, "'dez' não é um valor de ponto flutuante válido."},
        // A division by zero is refused, never stored as infinity.
        {"Valor", 0, "10/0", null,
         "Perdão, '10/0' não é um valor válido para o campo 'Valor': divisão por zero."},
        {"Real", 0, "1/(0)", null, "'(0)' não é um valor de ponto flutuante válido."},
        // 64-bit integers take plain numbers only.
        {"Grande", 0, "1+1", null, "'1+1' não é um valor inteiro válido."},
        {"Grande", 0, "12345678909", qlonglong(12345678909)},
        // Zeros and empty texts are NULL unless the tag keeps zeros.
        {"Inteiro", 0, "0", null},
        {"Inteiro", ftAllowZero, "0", qlonglong(0)},
        {"Valor", 0, "5-5", null},
        {"Valor", ftAllowZero, "5-5", 0.0},
        {"Valor", 0, "   ", null},
        {"Texto", 0, "  Mesa 5  ", QStringLiteral("Mesa 5")},
        {"Texto", 0, "", null},
        // Value ranges: from 0 up, unless the tag widens them.
        {"Real", 0, "-1", null,
         "'-1' não é um valor válido para o campo 'Real': o valor não pode "
         "ser negativo."},
        {"Real", ftWideRange, "-1", -1.0},
        {"Valor", ftWideRange, "-2,5", -2.5},
        // Dates, completed from today, inside the range the database takes.
        {"Data", 0, "05/03/2024", date(2024, 3, 5)},
        {"Data", 0, "5", date(2024, 3, 5)},
        {"Data", 0, "5/3", date(2024, 3, 5)},
        {"Data", 0, "5/3/23", date(2023, 3, 5)},
        {"Data", 0, "0", null},
        {"Data", 0, "45000", date(2023, 3, 15)},
        {"Data", 0, "31/02/2024", null, "'31/02/2024' não é uma data válida."},
        {"Data", 0, "31/12/1899", null,
         "Perdão, '31/12/1899' não está no intervalo de datas válidas para o sistema, de "
         "01/Jan/1900 a 06/Jun/2079."},
        {"DataHora", 0, "06/06/2079", date(2079, 6, 6)},
        {"DataHora", 0, "07/06/2079", null,
         "Perdão, '07/06/2079' não está no intervalo de datas válidas para o sistema, de "
         "01/Jan/1900 a 06/Jun/2079."},
        // Times of day are not dates: no date range for them.
        {"Hora", 0, "10:30", date(1899, 12, 30, 10, 30)},
        {"Hora", 0, "25:00", null, "'25:00' não é uma hora válida."},
        {"Ativo", 0, "X", true},
        {"Ativo", 0, "n", false},
    };
    for (const Case& c : cases) {
        TDataField& f = field(c.field);
        f.tag = c.tag;
        // SetUp already installed the rules before this case's tag was known. Both limits go back
        // to zero so that the next call works the range out again for the tag: -1 in Real is
        // refused with tag 0 and stored with ftWideRange. Tag and limits must therefore be set
        // before the rules are installed.
        f.minValue = f.maxValue = 0;
        InstallFieldRules(f);
        // All cases share one record, so without this a refused text could leave an earlier case's
        // value behind and fail the check for NULL.
        f.setValue(QVariant()); // a value left by an earlier case
        QString error;
        try {
            // A refused text arrives as an EError. Catching it keeps the loop going and lets its
            // message be compared; an accepted text leaves the error empty.
            f.setText(QString::fromUtf8(c.text));
        } catch (const EError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error))
            << c.field << " " << c.text << ": " << error.toStdString();
        // A zero or a false is not a null QVariant, so those cases take the other branch and must
        // be stored as real values, such as 0 under ftAllowZero or false for "n".
        if (c.stored.isNull())
            EXPECT_TRUE(f.isNull())
                << c.field << " " << c.text << " " << f.asString().toStdString();
        else
            EXPECT_EQ(f.value(), c.stored) << c.field << " " << c.text;
    }
}

TEST_F(FieldRulesTest, ValuesShowByTheFormatsTheRulesGive) {
    // The display text is what the field shows at rest and the edit text what the user gets to
    // change, which leaves out thousands separators, percent signs and document punctuation.
    struct Case {
        const char* field;
        QVariant value;
        const char* display;
        const char* edit;
    };
    // A percentage is shown as stored, not multiplied by 100: 12.5 gives 12,50%. A CPF stored as a
    // number loses its leading zero, so 1234567890 is padded to eleven digits and shows as
    // 012.345.678-90. DataHora shows only its date, even with a time of 22:15, and a false Ativo
    // shows the same empty text as a NULL.
    const std::vector<Case> cases = {
        {"Valor", 1234.5, "1.234,50", "1234,50"},
        {"Valor", -2, "-2,00", "-2,00"},
        {"Decimal", 3.14159, "3,14", "3,14"},
        {"Percentual", 12.5, "12,50%", "12,50"},
        {"Percentual", -0.5, "-0,50%", "-0,50"},
        {"CPF", qlonglong(12345678909), "123.456.789-09", "12345678909"},
        {"CPF", qlonglong(1234567890), "012.345.678-90", "1234567890"},
        {"CNPJ", qlonglong(12345678000195), "12.345.678/0001-95", "12345678000195"},
        {"Real", 0.1, "0,1", "0,1"},
        {"Data", date(2024, 3, 5), "05/03/2024", "05/03/2024"},
        {"Hora", date(1899, 12, 30, 9, 5), "09:05", "09:05"},
        {"DataHora", date(2024, 3, 5, 22, 15), "05/03/2024", "05/03/2024"},
        {"Ativo", true, "X", "X"},
        {"Ativo", false, "", ""},
        {"Inteiro", QVariant(), "", ""},
    };
    for (const Case& c : cases) {
        TDataField& f = field(c.field);
        // The tag lets the zero range and the negative values through. The rules are not installed
        // again here, so the formats checked are the ones SetUp gave.
        f.tag = ftWideRange | ftAllowZero;
        f.minValue = f.maxValue = 0;
        f.setValue(c.value);
        EXPECT_EQ(f.displayText(), QString::fromUtf8(c.display))
            << c.field << ": " << f.displayText().toStdString();
        EXPECT_EQ(f.text(), QString::fromUtf8(c.edit)) << c.field << ": " << f.text().toStdString();
    }
}

// The rule acts on assigned values too, not only on typed texts.
TEST_F(FieldRulesTest, ChangesToZeroOrAnEmptyTextBecomeNull) {
    field("Inteiro").setValue(0);
    EXPECT_TRUE(field("Inteiro").isNull());
    field("Texto").setValue(QString(""));
    EXPECT_TRUE(field("Texto").isNull());
    // The tag is read when the value changes: the rules were installed before it was set, yet the
    // zero is now kept.
    field("Inteiro").tag = ftAllowZero;
    field("Inteiro").setValue(0);
    EXPECT_EQ(field("Inteiro").value(), QVariant(qlonglong(0)));
}

TEST_F(FieldRulesTest, FieldsGetMasksFormatsAndRangesButKeepTheirOwn) {
    EXPECT_EQ(field("Data").editMask, QStringLiteral("99/99/9999;1;_"));
    EXPECT_EQ(field("DataHora").editMask, QStringLiteral("99/99/9999;1;_"));
    EXPECT_EQ(field("Hora").editMask, QStringLiteral("99:99;1;_"));
    EXPECT_EQ(field("Hora").displayFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(field("Data").displayFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(field("Valor").displayFormat, QStringLiteral(",0.00;-,0.00"));
    EXPECT_EQ(field("Valor").editFormat, QStringLiteral("#0.00;-#0.00"));
    EXPECT_DOUBLE_EQ(field("Real").minValue, 0);
    EXPECT_DOUBLE_EQ(field("Real").maxValue, 1.7e308);
    // The largest signed 64-bit integer counted in ten-thousandths, 9223372036854775807 / 10000.
    EXPECT_DOUBLE_EQ(field("Valor").maxValue, 922337203685477.5807);
    // Percent sign and comma must be typeable because the expressions use them; an integer field
    // takes no decimal comma.
    EXPECT_TRUE(field("Real").validChars.contains(QLatin1Char('%')));
    EXPECT_TRUE(field("Real").validChars.contains(QLatin1Char(',')));
    EXPECT_FALSE(field("Inteiro").validChars.contains(QLatin1Char(',')));

    // A separate table, so that limits and handlers can be set before the rules are installed for
    // the first time.
    TMemoryTable own;
    TDataField& f = own.addField(QStringLiteral("Preco"), TFieldType::Float);
    // A maximum below the minimum marks a field for values up to zero: 0 and -1 become -1.7e308
    // and 0.
    f.minValue = 0;
    f.maxValue = -1;
    f.displayFormat = QStringLiteral("0.000");
    bool called = false;
    f.OnSetText = [&](TDataField&, const QString&) { called = true; };
    TDataField& b = own.addField(QStringLiteral("Sim"), TFieldType::Boolean);
    b.OnGetText = [](const TDataField&, const QVariant&, bool) { return QStringLiteral("S"); };
    InstallFieldRules(own);
    own.open();
    own.insert();
    EXPECT_DOUBLE_EQ(f.maxValue, 0); // from 0 down
    EXPECT_DOUBLE_EQ(f.minValue, -1.7e308);
    // The text 1 lies above the maximum of 0, but the field's own handler receives it in place of
    // the rules' parsing, so nothing is thrown.
    f.setText(QStringLiteral("1"));
    EXPECT_TRUE(called);
    // The record is new and the field has no value, so the S can only come from the field's own
    // handler.
    EXPECT_EQ(b.displayText(), QStringLiteral("S"));
    EXPECT_TRUE(f.OnChange != nullptr);
}

// Each day or month takes two digits even when the format has a single letter, the year keeps its
// length, and the order of the parts is kept. Dots and dashes in the format become slashes in the
// mask.
TEST(DateMasks, FollowTheShortDateFormat) {
    EXPECT_EQ(DateMask(QStringLiteral("dd/MM/yyyy")), QStringLiteral("99/99/9999;1;_"));
    EXPECT_EQ(DateMask(QStringLiteral("d/M/yy")), QStringLiteral("99/99/99;1;_"));
    EXPECT_EQ(DateMask(QStringLiteral("dd.MM.yyyy")), QStringLiteral("99/99/9999;1;_"));
    EXPECT_EQ(DateMask(QStringLiteral("yyyy-MM-dd")), QStringLiteral("9999/99/99;1;_"));
    EXPECT_EQ(DateTimeMask(QStringLiteral("dd/MM/yyyy")), QStringLiteral("99/99/9999 99:99;1;_"));
    EXPECT_EQ(RegionalDateMask(), QStringLiteral("99/99/9999;1;_"));
}

TEST(DateCompletion, FillsWhatIsMissingFromToday) {
    const QDate today(2024, 3, 15);
    const QString mask = QStringLiteral("99/99/9999;1;_");
    struct Case {
        const char* text;
        const char* mask;
        const char* completed;
    };
    // Only missing parts are filled in, and typed digits are not padded: "5" becomes 5/03/2024,
    // with the month from today, while "5/3" becomes 5/3/2024. A lone zero empties the text. Texts
    // such as "123", and those under an empty, time or date-and-time mask, come back unchanged.
    for (const Case& c : std::vector<Case>{
             {"5", "99/99/9999;1;_", "5/03/2024"},
             {"5/3", "99/99/9999;1;_", "5/3/2024"},
             {"05//", "99/99/9999;1;_", "05/03/2024"},
             {"5/3/", "00/00/0000;1;_", "5/3/2024"},
             {"0", "99/99/9999;1;_", ""},
             {"05/03/2024", "99/99/9999;1;_", "05/03/2024"},
             {"123", "99/99/9999;1;_", "123"},
             {"5", "", "5"},
             {"10:30", "99:99;1;_", "10:30"},
             {"5/3 10:30", "99/99/9999 99:99;1;_", "5/3 10:30"},
         })
        EXPECT_EQ(CompleteDate(QString::fromUtf8(c.text), today, QString::fromUtf8(c.mask)),
                  QString::fromUtf8(c.completed))
            << c.text;
    // With the month first, a lone "5" is left as typed, even under a date mask.
    EXPECT_EQ(CompleteDate(QStringLiteral("5"), today, mask, QStringLiteral("MM/dd/yyyy")),
              QStringLiteral("5"));
}
