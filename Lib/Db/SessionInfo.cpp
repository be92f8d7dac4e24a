/*
 * Keeps the one session record and tests its user for ADMIN.
 */
#include "Lib/Db/SessionInfo.h"

TSessionInfo& SessionInfo() {
    static TSessionInfo info;
    return info;
}

bool IsAdmin() {
    return SessionInfo().CurrentUser.Name.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0;
}
