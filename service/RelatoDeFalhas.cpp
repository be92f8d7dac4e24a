/*
 * Sorts each caught exception by rethrowing it and choosing by type: raise it, or stay quiet about
 * a wait or a repeat. The text of the last failure raised and a flag for the busy database are
 * what it remembers between runs, and a successful run reported to Funcionou clears both.
 */
#include "service/RelatoDeFalhas.h"

#include "platform/Errors.h"
#include "platform/UserInterface.h"

void TRelatoDeFalhas::Falhou(std::exception_ptr falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const EDatabaseError& e) {
        if (e.fault() == EDatabaseError::Fault::Busy) {
            // A wait leaves m_ultima alone, so a failure told before it stays quiet if it returns
            // afterwards.
            if (!m_bancoOcupado)
                UserInterface::Log(QStringLiteral("O banco de dados está em uso por outro "
                                                  "programa: aguardando (%1).")
                                       .arg(m_trabalho));
            m_bancoOcupado = true;
            return;
        }
        if (e.message() == m_ultima) return;
        // The bare text is kept, without the advice added below, so the next run's comparison
        // still matches.
        m_ultima = e.message();
        if (e.fault() == EDatabaseError::Fault::Damaged)
            throw EDatabaseError(e.message() +
                                     QStringLiteral(" Restaure a última cópia de segurança do "
                                                    "banco de dados (ou chame o suporte). A %1 "
                                                    "continua tentando, sem repetir este aviso.")
                                         .arg(m_trabalho),
                                 e.fault());
        throw;
    } catch (const EAbort&) {
        // An abort is passed on each time and not remembered.
        throw;
    } catch (const EError& e) {
        if (e.message() == m_ultima) return;
        m_ultima = e.message();
        throw;
    }
}

void TRelatoDeFalhas::Funcionou() {
    m_ultima.clear();
    if (m_bancoOcupado)
        UserInterface::Log(
            QStringLiteral("O banco de dados foi liberado pelo outro programa: a %1 continua.")
                .arg(m_trabalho));
    m_bancoOcupado = false;
}
