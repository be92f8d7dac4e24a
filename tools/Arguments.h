#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

// What the station tools share: their options and how they end on an error.

// The value after an option ("--ini <file>"), empty without one.
inline QString argument(const QStringList& args, const QString& name) {
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// Prints the text to standard error; the tool's exit code.
inline int fail(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}
