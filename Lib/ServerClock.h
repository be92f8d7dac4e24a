#pragma once

#include "platform/DateTime.h"

#include <QString>

// Compares this computer's clock with the server's (SQL Server only), at most once per
// half hour; raises when they differ by more than one hour.
void CheckServerTime(bool strict);
// The rule of that check: raises when the clocks differ by more than one hour.
void CompareClocks(TDateTime local, TDateTime server, const QString& dataSource);
