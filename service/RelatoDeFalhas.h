#pragma once

#include <QString>
#include <exception>

// How a job that runs again and again (the import cycle, the stay-time charges) tells of its
// failures: a failure is said once, and kept quiet while the next runs fail the same way,
// until a run succeeds; a damaged database also says what to do. While another program
// holds the database the job only waits, which is said once, as is its end.
class TRelatoDeFalhas {
public:
    // trabalho names the job in the lines of the log ("importação").
    explicit TRelatoDeFalhas(QString trabalho) : m_trabalho(std::move(trabalho)) {}

    // Raises the failure again when it is to be said (for the caller's handler to show),
    // else returns.
    void Falhou(std::exception_ptr falha);
    void Funcionou();

private:
    QString m_trabalho;
    QString m_ultima;            // the failure of the last runs, already said
    bool m_bancoOcupado = false; // the last run waited for another program
};
