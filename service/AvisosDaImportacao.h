#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The failures of the import already told (a group that cannot be posted stays in the inbox
// and fails again at each cycle), so each is told once until its group goes through or its
// reason changes. Kept in a file of the work folder, so a restart does not tell them again
// while nothing changed; without a file, for the life of the process.
class TAvisosDaImportacao {
public:
    // Reads the file (which need not exist yet) and forgets what `vale` says is gone.
    void Abrir(const QString& arquivo, const std::function<bool(const QString& chave)>& vale);
    bool Aberto() const { return m_aberto; }

    // Whether `aviso` for `chave` is still to be told; it is recorded as told.
    bool Novo(const QString& chave, const QString& aviso);
    // The group of `chave` went through: a later failure is told again.
    void Resolvido(const QString& chave);

private:
    void grava() const;

    bool m_aberto = false;
    QString m_arquivo;
    QHash<QString, QString> m_avisos;
};
