#pragma once

#include <QString>

class TConnection;

// Program-side numbering for tables without an identity column: a number is first
// reserved in vwSequencias (Tipo 'S'), then checked against the numbered table, so that two
// stations never hand out the same number. Everything runs on the session connection
// unless another one is given.

// The numbering range of this process: 1 to 2147483647 until the unit's range is set.
int FirstNumber();
int LastNumber();
void SetNumberingRange(int first, int last);
// Unit u numbers from (0 when u is below 2, else u × 10000000) + 1 to u × 10000000 + 9999999
// (at most 2147483647); a unit whose range starts beyond that is refused.
void SetNumberingRangeOfUnit(int unit);

// Reserves and returns the next free number of table in first..last (first below 1 means 1,
// last below 1 means 2147483647; last itself is never returned). keyField, when given, is
// the table's key column, which must not hold the number yet. When the range is used up it
// starts over once from first, after dropping the reservations of the range that are more
// than a day old; then it raises.
int NextSequence(const QString& table, const QString& keyField = QString(), int first = 0,
                 int last = 0, TConnection* connection = nullptr);
// True when this call created the reservation, false when the number was already reserved.
bool ReserveNumber(const QString& table, qint64 number, TConnection* connection = nullptr);
// Drops the reservation of a number, unless it is the table's only reservation.
void ReleaseNumber(const QString& table, qint64 number, TConnection* connection = nullptr);

// The replication of this database, read once per process.
struct TUnidade_Replicacao {
    bool Replicada = false;
    qint16 Unidade = 0; // the local unit
    qint16 Publicacao = 0;
    QString ReplicacaoGUID; // braced, upper case; empty when unreadable
};

const TUnidade_Replicacao& ReplicationInfo(bool refresh = false, TConnection* connection = nullptr);
// Refuses an operation that needs program-side numbering in a replicated database.
void RequireNotReplicated(const QString& operation, TConnection* connection = nullptr);
// Right after connecting, in a replicated database: checks the numbering ranges of the
// replication and, on SQL Server, enables the replication triggers and keeps every identity
// counter inside the local unit's range.
void CheckReplicationRanges(TConnection* connection = nullptr);
