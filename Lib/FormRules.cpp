#include "Lib/FormRules.h"

#include "Lib/Db/Funcoes.h"

#include <QStringList>
#include <cmath>

TWindowPlacement TWindowPlacement::parse(const QString& value) {
    QStringList tokens;
    QString token;
    for (int at = 0; NextToken(value, at, QLatin1Char(','), token);)
        tokens << token;
    const auto number = [&](int i) { return i < tokens.size() ? tokens[i].trimmed().toInt() : 0; };
    TWindowPlacement p;
    p.state = number(0);
    p.hasPosition = tokens.size() > 2;
    p.hasSize = tokens.size() > 4;
    p.left = number(1);
    p.top = number(2);
    p.width = number(3);
    p.height = number(4);
    return p;
}

QString TWindowPlacement::text() const {
    if (state != Normal) return QString::number(state);
    return QStringList{QString::number(state), QString::number(left), QString::number(top),
                       QString::number(width), QString::number(height)}
        .join(QLatin1Char(','));
}

QString ListViewKey(const QString& listName, const QString& caption) {
    return listName + caption;
}

QString FoldAccents(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QString d = c.decomposition();
        out += (c.decompositionTag() == QChar::Canonical && !d.isEmpty()) ? d.at(0) : c;
    }
    return out;
}

QChar TypedChar(QChar typed, bool upperCase, bool removeAccents) {
    QChar c = typed;
    const char16_t u = c.unicode();
    if (upperCase && ((u >= 97 && u <= 122) || (u >= 224 && u <= 246) || (u >= 248 && u <= 255)))
        c = c.toUpper();
    if (removeAccents) c = FoldAccents(QString(c)).at(0);
    return c;
}

QString ValidationError(const QString& text, const QString& caption, TValueType type,
                        double minimum, double maximum, const QLocale& locale) {
    QString name = caption;
    name.remove(QLatin1Char('&')).remove(QLatin1Char(':'));
    if (text.isEmpty())
        return QStringLiteral("Por favor, preencha o campo \"") + name + QStringLiteral("\".");
    double value = 0;
    bool ok = true;
    switch (type) {
    case TValueType::Integer:
        value = locale.toInt(text.trimmed(), &ok);
        if (!ok)
            return QStringLiteral("'") + text + QStringLiteral("' não é um valor inteiro válido.");
        break;
    case TValueType::Float:
        value = locale.toDouble(text.trimmed(), &ok);
        if (!ok)
            return QStringLiteral("'") + text +
                   QStringLiteral("' não é um valor de ponto flutuante válido.");
        break;
    case TValueType::Text:
        return QString();
    }
    if (maximum > NoBound && (value < minimum || value > maximum))
        return QStringLiteral("Perdão, o valor do campo \"") + name +
               QStringLiteral("\" deve estar entre ") + locale.toString(minimum, 'g', 15) +
               QStringLiteral(" e ") + locale.toString(maximum, 'g', 15) + QStringLiteral(".");
    return QString();
}

int LightenChannel(int channel, int percent) {
    return int(std::trunc(255.0 - percent / 100.0 * (255 - channel)));
}
