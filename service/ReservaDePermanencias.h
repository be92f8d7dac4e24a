#pragma once

#include <QString>

class T_dm;

// The claim of one unit's stay-time charges, kept in the general settings (computer 0):
// section "UNIDADE_" + the unit with at least two digits, key "Permanência\Conexão", value
// the ConexaoID of the session that runs the charges, 0 when none does. Taking it is one
// conditional write, so two stations never hold it at once; giving it up clears only the
// giver's own claim.
class TReservaDePermanencias {
public:
    TReservaDePermanencias(T_dm& sessao, qint16 unidade);

    static QString Chave() { return QStringLiteral("Permanência\\Conexão"); }
    const QString& Secao() const { return m_secao; }

    // The session that holds the claim (0: nobody).
    qint64 Dono() const;
    // Takes the claim for a session when it is free: it holds 0, this same session, or a
    // session that is no longer alive. True when the session holds it afterwards.
    bool Tomar(qint64 conexao);
    // Gives the claim up, when the session still holds it.
    void Liberar(qint64 conexao);

private:
    QString condicao() const;

    T_dm& m_sessao;
    QString m_secao;
};
