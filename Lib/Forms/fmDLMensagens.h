#pragma once

#include "Lib/Forms/dl.h"
#include "Lib/Mailbox.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class T_fm;

// The user's mailbox, a window of its own: the pages "Recebidas" and "Enviadas" share one
// list (a check box per message for "read", the other user, the subject, when, the start
// of the text) and the full text of the message selected below it. "Nova" (F5) writes a
// message, "Excluir" (F6) deletes the selected ones from this page's side, Esc closes.
// The read marks changed in the list are stored whenever the list goes (another page, a
// reload, the window closing).
class T_fmDLMensagens : public QWidget {
    Q_OBJECT
public:
    explicit T_fmDLMensagens(QWidget* owner = nullptr);
    ~T_fmDLMensagens() override;

    T_fm* fm() const { return m_fm; }
    Mailbox::TPage page() const;
    void setPage(Mailbox::TPage page);

    // Stores the read marks changed in the list, then loads the page's messages, the latest
    // first, and focuses the first one.
    void LoadList();
    void acNovaExecute();
    void acExcluirExecute();

    QTabBar* tcPaginas;
    QTreeWidget* lvMensagens;
    QPlainTextEdit* meMensagem;
    QAction* acNova;
    QAction* acExcluir;
    QAction* acFechar;

protected:
    // The first show loads the received messages.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Stores the read marks the user changed in the list.
    void saveReadMarks();
    void showSelected();

    T_fm* m_fm;
    int m_page = 0;
    bool m_loaded = false;
};

// A new message: "&Para:" one user, a group ("*" and its name) or everyone ("(Todos)"),
// "&Assunto:" and "&Mensagem:". OK stores it for each recipient but the sender and tells
// their main windows.
class T_fmDLMensagens_Nova : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDLMensagens_Nova(QWidget* parent = nullptr);

    // A recipient's name to preselect.
    QString FDestinatario;

    QComboBox* cbPara;
    QLineEdit* edAssunto;
    QPlainTextEdit* meMensagem;

    void buOKClick() override;

protected:
    void showEvent(QShowEvent* event) override;
};
