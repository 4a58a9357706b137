/*
 * Writes a moment as zone-less local text and reads such text back, testing first its shape and
 * then, through Qt, whether the date and time exist.
 */
#include "core/services/iso_date_time.h"

#include <QRegularExpression>

namespace kelvane {

QString isoLocalDateTime(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIsoLocalDateTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}:\\d{2})(?:\\.(\\d{1,9}))?$"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString base = match.captured(1);
    base[10] = QLatin1Char('T');
    QDateTime time = QDateTime::fromString(base, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    // Pads, then cuts to three digits: "5" becomes "500" (500 ms), "123456" becomes "123", and no
    // fraction gives 0.
    const QString fraction = (match.captured(2) + QStringLiteral("000")).left(3);
    time = time.addMSecs(fraction.toInt());
    time.setTimeSpec(Qt::LocalTime);
    return time;
}

} // namespace kelvane
