#pragma once

#include "Lib/Db/Query.h"
#include "Lib/Forms/dl.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TBioGriaule;
class TConnection;

// "Digitais": the fingerprints of one user. A finger on the reader gives a template; the same
// finger again is compared with the stored ones: a finger not yet stored is written at once,
// in a transaction of its own, and only then reported. The administrator deletes a user's
// fingerprints, or all of them: their rows are deleted, nothing of them is kept.
class T_fmSegurancaDigitais : public T_dl {
    Q_OBJECT
public:
    T_fmSegurancaDigitais(TConnection& connection, qint64 pessoaID, const QString& pessoaNome,
                          QWidget* parent = nullptr);
    ~T_fmSegurancaDigitais() override;

    qint64 FPessoaID;
    QString FPessoaNome;
    // 1: the template extracted waits to be stored once the finger is known to be new.
    int FEvento = 0;

    QLineEdit* edUsuario;
    QLabel* imDigital;
    QLabel* lbMensagem;
    QPushButton* buExcluirDoUsuario;
    QPushButton* buExcluirTodas;
    TBioGriaule* bgDigital;
    TQuery qeDigitais; // the live templates of every person

    // The stored fingerprints of the user.
    int Digitais() const;
    void ExcluirDoUsuario();
    void ExcluirTodas();

private:
    void iniciar();
    void extraido(int quality);
    void identificado(int result, const QString& id);
    void gravar();
    void mostrarImagem();
    void releitura();

    TConnection& m_connection;
};
