#pragma once

#include "platform/Currency.h"

#include <QString>

class TConnection;

// The bill-check queue: requesting a bill check marks the open sale (Status bit 32) and
// locks it (Bloqueado of its sales row) and queues a request for the computer that prints
// it; printing records the check on the sale. Each operation is one transaction (the
// caller's when one is active), so the mark, the lock and the queue row are written
// together or not at all. A sale is given by its id or by its attendance number, which
// names the open sale of that attendance in this unit only when exactly one matches.
class TPAFConferencia {
public:
    explicit TPAFConferencia(TConnection& connection);

    // Queues a request for an open sale that has no bill check yet and has a sales row;
    // otherwise changes nothing (never fails for a closed, missing or checked sale).
    void ConferenciaNaFila(qint64 lancamentoID, qint64 vendedorID, qint64 computadorID);
    // Queues a free text to print.
    void ConferenciaNaFila(const QString& texto, qint64 computadorID);
    // Records the values of a bill check on the open sale: the service-fee choice
    // (by sale id 0 clears the fee and 1 charges it, by attendance number -1 clears and 1
    // charges; either marks the check), the discount, the waiter and the guests; locks it.
    void GravaConferencia(qint64 lancamentoID, qint16 taxaDeServico, double descontoPercentual,
                          Currency descontoValor, qint64 vendedorID, qint16 homens, qint16 mulheres,
                          qint16 criancas);
    // Marks and locks the sale and records one printing of its bill check.
    void GravaConferencia(qint64 lancamentoID, qint64 documentoFiscalID, const QString& pessoaID);
    // Clears the bill-check mark of an open sale (requires a transaction).
    void CancelaConferencia(qint64 lancamentoID);
    // Clears the mark and the lock of an open sale.
    void Desbloquear(qint64 lancamentoID);
    // The fiscal counters of the sale's last printed bill check.
    bool GetConferencia(qint64 lancamentoID, qint32& ecf, qint32& cer, qint32& coo);
    bool GetConferenciaImpressa(qint64 lancamentoID);

    // The statements, as built for a dialect.
    // The mark; a request marks only a sale not marked yet, a printing marks again.
    static QString MarcaSQL(qint64 lancamentoID, bool somenteSemMarca);
    static QString DesmarcaSQL(int dialect, qint64 lancamentoID);
    static QString BloqueiaSQL(int dialect, qint64 lancamentoID, bool bloqueado);
    static QString FilaSQL(qint64 lancamentoID, qint64 vendedorID, qint64 computadorID);
    static QString FilaSQL(const QString& texto, qint64 computadorID);
    static QString ValoresSQL(int dialect, qint64 lancamentoID, bool porAtendimento,
                              qint16 taxaDeServico, double descontoPercentual,
                              Currency descontoValor);
    static QString PessoasSQL(int dialect, qint64 lancamentoID, qint64 vendedorID, qint16 homens,
                              qint16 mulheres, qint16 criancas);
    static QString RegistroSQL(qint64 conexaoID, qint64 lancamentoID, qint64 documentoFiscalID,
                               const QString& pessoaID);
    static QString AtendimentoSQL(qint16 unidadeID, qint64 atendimento);
    static QString ContadoresSQL(qint64 lancamentoID);

private:
    // The sale a number names: the id itself, or the only open sale of the attendance
    // (0 when there is none or more than one).
    qint64 resolve(qint64 numero);
    bool temLinhaDeVenda(qint64 lancamentoID);
    int execute(const QString& statement, int expectedRows = 0);

    TConnection& m_connection;
};
