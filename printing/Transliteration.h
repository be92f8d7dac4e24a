#pragma once

#include <QByteArray>
#include <QString>

// Text for a character printer, straight to the bytes it prints: characters 32 to 126 pass;
// with code page 850 the accented letters of Portuguese get their code page 850 bytes; every
// other character becomes a look-alike, or a space when there is none.
QByteArray TransliterateText(const QString& text, int codePage);

// Text for a document that is not transliterated (rich text): characters up to U+00FF as
// their byte, anything beyond as "?".
QByteArray LatinBytes(const QString& text);
