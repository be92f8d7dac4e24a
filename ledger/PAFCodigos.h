#pragma once

#include <QtGlobal>

// The kinds of a ledger entry (Tipo of vwLancamentos). A modality's code is the Tipo of its
// sales (CodigoDaModalidade); every Tipo from 16 to 64 is a sale.
namespace PAFTipo {
constexpr quint8 Nenhum = 0;
constexpr quint8 Balcao = 16;
constexpr quint8 Mesa = 17;
constexpr quint8 Apartamento = 18;
constexpr quint8 Servico = 20;
constexpr quint8 Cartao = 21;
constexpr quint8 Delivery = 22;
constexpr quint8 Encomenda = 23;
// Linked to a sale through LancamentoOrigemID.
constexpr quint8 Dependente = 180;
// Not a sale, but it keeps a sales row like one.
constexpr quint8 Transferencia = 210;

constexpr bool EVenda(int tipo) {
    return tipo >= 16 && tipo <= 64;
}
// The kinds with a vwLancamentosVendas row.
constexpr bool TemLinhaDeVenda(int tipo) {
    return EVenda(tipo) || tipo == Transferencia;
}
// The only kind with a vwLancamentosApartamentos row.
constexpr bool TemLinhaDeApartamento(int tipo) {
    return tipo == Apartamento;
}
} // namespace PAFTipo

// The bits of the Status columns of sales, orders, lines, payments and accounts, named by
// their value.
namespace PAFStatus {
constexpr int Cancelado = 1;
constexpr int Retido = 4;         // a sale: cancelling voids it instead of reopening it
constexpr int Agrupador = 8;      // a sale that groups the sales whose LancamentoOrigemID it is
constexpr int Conferido = 32;     // a sale: the bill check was requested or printed
constexpr int TaxaDeServico = 64; // a sale: the service fee is charged
constexpr int Comissionado = 64;  // a line: it feeds the commission base
constexpr int Impresso = 512;     // an order: its production ticket was printed
constexpr int Retido1024 = 1024;  // a sale: as Retido
constexpr int Estornado = 8192;   // an order or line voided when an emission is undone
constexpr int AguardandoConfirmacao = 16384; // an order or line
constexpr int Anulado = 16384;               // set with Cancelado on every row a cancellation voids

constexpr bool Tem(int status, int bit) {
    return (status & bit) != 0;
}
} // namespace PAFStatus

// The sale-number rule: a number at or above the first sale id (GetLancamentoInicial) is a
// sale id; a smaller one is an attendance number, meaning the open sale of that attendance
// in this unit.
bool IsLancamento(qint64 numero);
