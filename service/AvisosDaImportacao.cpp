/*
 * Keeps one text per key in memory and mirrors the whole table to a file of lines holding key, tab
 * and text. Abrir loads it; Novo and Resolvido then change the table and rewrite the file only
 * when something really changed. With an empty file name nothing is read or written and the table
 * works from memory alone.
 */
#include "service/AvisosDaImportacao.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

void TAvisosDaImportacao::Abrir(const QString& arquivo,
                                const std::function<bool(const QString& chave)>& vale) {
    m_aberto = true;
    m_arquivo = arquivo;
    if (m_arquivo.isEmpty()) return;
    QFile f(m_arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream in(&f);
    bool esquecidos = false;
    while (!in.atEnd()) {
        const QString linha = in.readLine();
        const qsizetype tab = linha.indexOf(QLatin1Char('\t'));
        // Skips a line with no tab or no key before it; later tabs stay in the text.
        if (tab <= 0) continue;
        const QString chave = linha.left(tab);
        if (vale(chave))
            m_avisos.insert(chave, linha.mid(tab + 1));
        else
            esquecidos = true;
    }
    if (esquecidos) grava();
}

bool TAvisosDaImportacao::Novo(const QString& chave, const QString& aviso) {
    QString umaLinha = aviso;
    // An entry must fit one line, and the stored text must compare equal next time: "a\r\nb"
    // becomes "a b".
    umaLinha.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    const auto it = m_avisos.constFind(chave);
    if (it != m_avisos.constEnd() && *it == umaLinha) return false;
    m_avisos.insert(chave, umaLinha);
    grava();
    return true;
}

void TAvisosDaImportacao::Resolvido(const QString& chave) {
    if (m_avisos.remove(chave)) grava();
}

// A file that cannot be written only means a restart tells the failures again.
void TAvisosDaImportacao::grava() const {
    if (m_arquivo.isEmpty()) return;
    QSaveFile f(m_arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    QTextStream out(&f);
    for (auto it = m_avisos.constBegin(); it != m_avisos.constEnd(); ++it)
        out << it.key() << '\t' << it.value() << '\n';
    // The stream buffers, so it is emptied before commit puts the new file in place of the old.
    out.flush();
    f.commit();
}
