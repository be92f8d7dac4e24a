#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <limits>

// The rules of the base window that need no window: how a placement is stored, what a
// typed character becomes, what a control's text must be, how a colour is lightened.

// A window's placement as the preferences keep it (key "Window"): the state (0 normal,
// 1 minimised, 2 maximised) and, for a normal window only, left, top, width and height.
struct TWindowPlacement {
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };
    int state = Normal;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool hasPosition = false; // the value carried left and top
    bool hasSize = false;     // the value carried width and height

    // Splits on "," (quote-aware); a token that is not a number reads as 0.
    static TWindowPlacement parse(const QString& value);
    QString text() const;
};

// The key of a list-view column's width: the list's name and the column's caption.
QString ListViewKey(const QString& listName, const QString& caption);

// The unaccented form of a text (ç gives c, Ã gives A); letters without one stay.
QString FoldAccents(const QString& text);
// What a typed character becomes: with forced upper case, the letters a-z, à-ö and ø-ÿ
// are upper-cased; then, with accent removal, the character loses its accent.
QChar TypedChar(QChar typed, bool upperCase, bool removeAccents);

// The kinds of value ValidationError converts a control's text to.
enum class TValueType { Text, Integer, Float };
// "No range given" for ValidationError: the smallest positive double.
constexpr double NoBound = std::numeric_limits<double>::denorm_min();
// Why a control's text is not a valid value of its kind, or an empty text when it is:
// an empty text asks for the field; a number is converted with the locale's settings;
// with a range (maximum above NoBound) the value must lie inside it. The caption loses
// every "&" and ":".
QString ValidationError(const QString& text, const QString& caption, TValueType type,
                        double minimum = NoBound, double maximum = NoBound,
                        const QLocale& locale = QLocale());

// A text made singular or plural by a count: the letters right after a "*" appear only
// for a count other than 1, those right after a "+" only for a count of 1, and "%c" is the
// count with thousands separators ("%c registro*s" gives "1 registro", "1.200 registros").
QString PluralText(const QString& text, qint64 count);

// A list as one line of items separated by commas, an item with a space, comma or quote
// in double quotes (doubled inside); and back.
QString CommaText(const QStringList& items);
QStringList FromCommaText(const QString& text);

// A form library edit mask ("mask;saveLiterals;blank") translated to a QLineEdit input mask
// ("mask;blank"); Qt's line edit always returns the literals, so saveLiterals says whether
// the saved text keeps them (see RemoveMaskLiterals).
struct TQtInputMask {
    QString inputMask;
    bool saveLiterals = true;
};
TQtInputMask QtInputMask(const QString& formMask);
// The text of a line edit with the Qt input mask, without the mask's literal characters.
QString RemoveMaskLiterals(const QString& text, const QString& inputMask);

// The lookup dialog's statement: the result fields (";" becomes ",", " DESC" goes) from
// the table; with a condition, or a key field and a usable criteria (neither empty nor
// "%"), a WHERE made of the condition and "key LIKE 'criteria%'"; ordered by the first
// display field. A condition that ends in "AND" comes first, one that begins with "AND"
// is written after the key's test as it stands, any other in parentheses after an "AND".
QString LookupStatement(const QString& resultFields, const QString& table, const QString& condition,
                        const QString& keyField, const QString& criteria,
                        const QString& displayFields);
// A field of the lookup's lists as its result names it: without " DESC", the text after
// its last space, else after its first "." ("P.ProdutoNome" gives "ProdutoNome").
QString LookupFieldName(const QString& field);
// A title of the lookup's columns, "Label[:options]": the label, and the options' "DF"
// value (a display format or mask; a positive integer is also a width).
struct TLookupTitle {
    QString label;
    QString format;
};
TLookupTitle LookupTitle(const QString& title);

// A colour channel lightened to percent: trunc(255 - percent/100 * (255 - channel)).
int LightenChannel(int channel, int percent);
