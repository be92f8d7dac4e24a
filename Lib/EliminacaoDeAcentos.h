#pragma once

#include <QString>
#include <functional>
#include <vector>

class TConnection;

// The removal of accents from the texts already stored, offered when a station turns accent
// removal on: only the names, descriptions and notes of the registers lose their accents.
// Keys and codes, settings, passwords, logon and profile names and the records of sales and
// audits are never touched.

// A column of names, descriptions or notes; condicao, when given, limits the rows.
struct TColunaDescritiva {
    QString tabela;
    QString coluna;
    QString condicao;
};
const std::vector<TColunaDescritiva>& ColunasDescritivas();

// The work on a connection of its own: the texts are read first, table by table, without
// holding anything; then written in one short transaction, each text replaced only where
// its column still holds it as it was read (a text changed meanwhile is left as it is).
class TEliminacaoDeAcentos {
public:
    using TProgresso = std::function<void(const QString& tabela, int passo, int passos)>;

    explicit TEliminacaoDeAcentos(TConnection& conexao,
                                  std::vector<TColunaDescritiva> colunas = ColunasDescritivas());

    // Reads every column (a table or column the database lacks is passed over); the
    // progress is told each table before it is read, and once more with the last step
    // reached when the reading is done.
    void Examinar(const TProgresso& progresso = {});
    // The distinct accented texts found.
    int Textos() const { return int(m_textos.size()); }
    // Writes them; returns the rows rewritten. A text that would repeat a unique value
    // (two names that differ by their accents only) is left accented; Repetidos counts them.
    int Gravar();
    int Repetidos() const { return m_repetidos; }

private:
    struct Texto {
        int coluna;
        QString antigo;
        QString novo;
    };
    QString condicao(const TColunaDescritiva& c) const;

    TConnection& m_conexao;
    std::vector<TColunaDescritiva> m_colunas;
    std::vector<Texto> m_textos;
    int m_repetidos = 0;
};

// The whole job, as the general settings start it on the session's database: the service
// pauses, the texts are read on a connection of its own (the progress names each table),
// "Gravar a eliminação dos acentos?" is asked, a verified backup is taken, and only then
// are the texts written; the user is told what was done, or "Atualização dos acentos
// cancelada." on No. Raises when the backup or the writing fails (nothing is changed then).
void EliminarAcentuacao(TConnection& sessao, const TEliminacaoDeAcentos::TProgresso& progresso);
