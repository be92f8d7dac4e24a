#pragma once

#include "Lib/Forms/dl.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class TMainMessenger;

// A message to the people at another computer of the site, or at all of them ("(Todos)"):
// sent as a station memo through the program's messenger and shown there, at once, in a
// window of its own (T_fmMensagemRecebida). It stays open after OK.
class T_fmDLMensagemNET : public T_dl {
    Q_OBJECT
public:
    // messenger: what sends (null: the program's).
    explicit T_fmDLMensagemNET(QWidget* parent = nullptr, TMainMessenger* messenger = nullptr);

    QComboBox* cbComputador;
    QPlainTextEdit* meMensagem;

    // "(Todos)", then the computers of the site and those online now.
    QStringList Computers() const;
    void buOKClick() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainMessenger* messenger() const;
    TMainMessenger* m_messenger;
    bool m_filled = false;
};

// A message another computer sent: who sent it, when, and its text, until "Fechar".
class T_fmMensagemRecebida : public QWidget {
    Q_OBJECT
public:
    T_fmMensagemRecebida(const QString& origin, const QString& time, const QStringList& lines,
                         QWidget* parent = nullptr);

    QLabel* lbRemetente;
    QPlainTextEdit* meMensagem;

    // Opens a window for the message, above the others (it deletes itself when closed).
    static T_fmMensagemRecebida* Show(const QString& origin, const QString& time,
                                      const QStringList& lines);
};
