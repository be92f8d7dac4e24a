#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A station's database as an older Quirel made it, from one of this version: vwComputadores
// without ConferenciaComputadorID (a column the start-up needs), vwProdutos.ProdutoApelido
// as VARCHAR(30), no index IX_vwPedidos_LancamentoID, no view Fornecedores and no record of
// synchronisation scripts.
void MakeOlderDatabase(const QString& path);

// The columns of every table of a database, in order.
QMap<QString, QStringList> TableColumns(const QString& path);
// Every row of every table named in columns, as a line of the values of those columns
// ("NULL" for none), in row order.
QMap<QString, QStringList> TableRows(const QString& path,
                                     const QMap<QString, QStringList>& columns);

// A synchronisation file that describes no table and holds the given scripts, each made by
// script().
void WriteScriptsFile(const QString& path, const QList<QVariantList>& scripts);
QVariantList script(int id, const char* name, const QDateTime& modified, const char* command,
                    const char* systems = "*", const char* condition = "");
