#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class TTextPrinter;

// One entry of a production ticket: an item of the order, or one unit of an item whose
// product is printed separately.
struct TProProduto {
    qint64 PedidoProdutoID = 0;
    bool ImprimirSeparado = false;
    qint16 ImpressoraID = 0;
    qint16 SetorID = 0;
    qint64 LancamentoID = 0;
    qint16 Tipo = 0; // the sale's kind
    qint32 Atendimento = 0;
    QString ClienteID;
    qint32 PacoteID = 0;
    qint16 Item = 0;
    qint16 SubItem = 0;
    qint16 Status = 0; // the order's
    qint64 PedidoID = 0;
    qint16 Natureza = 0; // the order's: 0 voided
    qint64 VendedorID = 0;
    qint16 Status2 = 0; // the item's: bit 8 "without"
    qint64 ProdutoID = 0;
    QString Observacoes;
    double Fator = 0; // 0: a cancelled item
    double QDE = 0;
    qint64 ItemOrigem = 0; // the item's ProdutoOrigemID
    QString Protocolo;
};
using TProProdutos = std::vector<TProProduto>;

// The entries of one sector (or one separately printed entry) on one printer.
struct TTicketProducao {
    qint16 ImpressoraID = 0;
    QString ImpressoraNome;
    QString Configuracao;
    TProProdutos Entradas;
    QString Memorando;   // the sale's memo
    bool Ultimo = false; // the order's last ticket, which ends with the package line
    // What tells the order's tickets apart: the sector and, for a product printed unit by
    // unit, the unit's position among the units of its printer and sector (from 1; else 0).
    qint16 SetorID = 0;
    int Posicao = 0;
    qint64 TicketID = 0;   // its record of delivery (vwTickets), when it has one
    QStringList Recusados; // "Item recusado: ..." lines of the order, printed before the end
};

// "MS: 05 (12.345)": the modality's tag of the sale's kind, then the attendance number and
// the sale number, or the sale number alone when the sale has no attendance number.
QString DescricaoDoAtendimento(qint16 tipo, qint32 atendimento, qint64 lancamentoID);

// The line that tells of a row of the order's group the import refused: it ends the order's
// lines in the service's list and each of its tickets.
QString LinhaDeItemRecusado(const QString& produto, const QString& motivo);

// The spool document name of a ticket.
QString TituloDoTicket(const TTicketProducao& ticket);

// Composes the ticket on the printer and returns the finished document (the bytes the
// printer receives) without delivering it; the printer is left without a document, also
// when a lookup fails on the way. A reprint says so in its header.
QByteArray ComporTicket(TTextPrinter& printer, const TTicketProducao& ticket, bool reimpressao);
