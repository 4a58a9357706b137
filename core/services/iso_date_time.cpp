#include "core/services/iso_date_time.h"

namespace kelvane {

QString isoLocalDateTime(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

} // namespace kelvane
