#pragma once

#include "Lib/Db/Table.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDBLookupComboBox;
class TDataSource;

// What the shared lists read of the station: its unit, the lengths of the history codes'
// levels and the service modalities (number and description, in their order). The
// program fills it from its reference lookups.
struct TPAFContexto {
    std::function<int()> unidade;
    std::function<QList<int>()> niveisDeHistorico;
    QList<QPair<int, QString>> modalidades;
};

// The shared reference lists of the suite (units, computers, users, products, history
// accounts, ...), one table and one data source each, for the lookup controls of the
// windows; each list writes its statement as it opens, for the dialect of the session, the
// station's unit and the roles of the user logged on. With them, the pictures the lookup
// controls draw in front of their rows: an icon per kind of list, greyed with a red cross
// for an inactive row, and the history accounts' icons by nature and level. Numbers and
// dates of the lists are shown by the fields' own Brazilian rules: nothing of the process's
// locale is changed.
class T_dmPAF : public QObject {
    Q_OBJECT
public:
    explicit T_dmPAF(TPAFContexto contexto, QObject* parent = nullptr);
    ~T_dmPAF() override;

    // The names of the lists ("Computadores", "Produtos", ...), the list and its source.
    QStringList ListNames() const;
    TTable& qe(const QString& name) const;
    TDataSource* ds(const QString& name) const;
    // The statement a list opens with now.
    QString Statement(const QString& name) const;
    // Closes and opens again every open list that reads the table (its rows changed).
    void ReopenListsOf(const QString& table);

    // The icons of the lookups (at least 83, 16 by 16) and the bank logos (10).
    std::vector<QPixmap> ilDefault;
    std::vector<QPixmap> ilBancos;
    QImage FBitmapHistorico;

    // The icon of a helper of the family DrawRxLookup ("DrawRxLookupProduto" 39, ...; the
    // lc...GetImage names are the same as theirs); -1 for a name that is none.
    static int IconOf(const QString& helper);
    // The picture of a row of a lookup (-1: the empty row) with a fixed icon: none for the
    // empty row unless its text has "Tod" (24) or "Nen" (23); greyed with a red cross for a
    // row whose "Ativo" is false. textMargin becomes 18.
    QPixmap LookupImage(const TDBLookupComboBox& control, int iconIndex, int row, int& textMargin);
    // The picture of a helper of the family, by its name.
    QPixmap DrawRxLookup(const QString& helper, const TDBLookupComboBox& control, int row,
                         int& textMargin);
    // A history account: its icon by nature and whether it is analytic, indented by its
    // level in a list that is showing (when multiLevel).
    QPixmap DrawRxLookupHistorico(const TDBLookupComboBox& control, int row, bool multiLevel,
                                  bool dropped, int& textMargin);
    // Makes the control draw its rows with a helper of the family.
    void Attach(TDBLookupComboBox* control, const QString& helper);

    // A greyed copy of a picture: each opaque pixel's red, green and blue become their mean
    // plus the contrast (limited to 0..255).
    static QImage GrayScale(const QImage& graphic, int contrast);
    // The logo of a bank; false, the picture untouched, for a bank without one.
    bool GetImageBanco(int banco, QPixmap& picture) const;

    // The path of an analytic account's ancestors' names ("\RECEITAS\VENDAS"), by its code.
    QString Caminho(const QString& nivel);
    int HistoryNameCacheSize() const { return int(m_names.size()); }

private:
    struct TList {
        std::unique_ptr<TTable> table;
        TDataSource* source = nullptr;
        std::function<QString()> statement;
        bool keepsStatement = false; // a statement set by a caller stays
    };
    void add(const QString& name, std::function<QString()> statement, bool keepsStatement = false);
    QString historyName(const QString& code);
    int level(const QString& code) const;

    TPAFContexto m_contexto;
    std::map<QString, TList> m_lists;
    QStringList m_order;
    struct TIcon {
        int index;
        QPixmap normal;
        QPixmap grey;
    };
    std::vector<TIcon> m_icons;
    std::vector<std::pair<QString, QString>> m_names; // history code, name
    int m_nameSlot = -1;
};

// The lists module of the process (null when there is none).
T_dmPAF* PAFModule();
// The same for a window that cannot do without it: raises when there is none.
T_dmPAF& RequiredPAFModule();
// A lookup combo bound to source.field over the module's shared list, empty as "(Nenhum)",
// its rows drawn by the module's helper.
TDBLookupComboBox* SharedLookup(TDataSource* source, const QString& field, const QString& list,
                                const QString& key, const QString& shown, const QString& helper,
                                const QString& name);
// Reopens the lists of the process's module that read the table.
void ReopenListsOf(const QString& table);
