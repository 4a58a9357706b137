/*
 * Builds the JSON of a purchased eSIM profile from a plan and a purchase time. Random serials and
 * ids are drawn for each call, and the activation code and set-up link are derived from the
 * matching id, so all three agree within a profile. Nothing is stored here.
 */
#include "backend/esim_issuer.h"

#include "backend/random_tokens.h"

#include <QUrl>

namespace devbackend::esim {

namespace {
constexpr char IccidPrefix[] = "895510"; // 89 telecom, 55 Brazil, issuer 10
constexpr int IccidSerialDigits = 13;
constexpr int MatchingIdGroups = 3;
constexpr int MatchingIdGroupLength = 4;
constexpr int OrderIdBytes = 8;
constexpr int MegabytesPerGigabyte = 1024;
constexpr qint64 SecondsPerDay = 24 * 60 * 60; // whole days, whatever the clock changes

// Writes no UTC offset, so a reader has to know that the time is local.
QString isoLocal(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}
} // namespace

// Works from the right, doubling every second digit and taking 9 off results above 9. For "895510"
// the sum is 0+1+1+5+9+8 = 24, so the check digit is 6. The last modulo turns 10 into 0 when the
// sum is already a multiple of 10. Expects decimal digits only.
int luhnCheckDigit(const QString &digits)
{
    int sum = 0;
    bool doubleIt = true; // the check digit will sit right of the last digit
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits.at(i).digitValue();
        if (doubleIt) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
        doubleIt = !doubleIt;
    }
    return (10 - sum % 10) % 10;
}

QString makeIccid()
{
    // 6 prefix digits and 13 serial digits make 19; the check digit completes the 20.
    const QString body = QLatin1String(IccidPrefix) + random::digits(IccidSerialDigits);
    return body + QString::number(luhnCheckDigit(body));
}

QString makeMatchingId()
{
    QString id = QStringLiteral("KV");
    for (int i = 0; i < MatchingIdGroups; ++i)
        id += QLatin1Char('-') + random::upperAlphanumeric(MatchingIdGroupLength);
    return id;
}

QString activationCode(const QString &matchingId)
{
    return QStringLiteral("LPA:1$") + QLatin1String(SmdpAddress) + QLatin1Char('$') + matchingId;
}

QString setupLink(const QString &activationCode)
{
    // Same set as JavaScript's encodeURIComponent leaves alone.
    const QByteArray encoded = QUrl::toPercentEncoding(activationCode, "!~*'()");
    // The code's own separators are escaped, so "LPA:1$" becomes "LPA%3A1%24". The encoded text is
    // plain ASCII, so reading it as Latin-1 loses nothing.
    return QLatin1String(SetupLink) + QStringLiteral("?carddata=") + QString::fromLatin1(encoded);
}

nlohmann::ordered_json issueProfile(const EsimPlanData &plan, const QDateTime &purchasedAt)
{
    // Drawn once and reused below; a second draw would give an activation code that contradicts
    // the matchingId field.
    const QString matchingId = makeMatchingId();
    const QString code = activationCode(matchingId);
    const int totalMb = plan.dataGb * MegabytesPerGigabyte;
    // The ordered JSON type keeps the fields in the order written. A new profile has used nothing,
    // so the remaining data equals the total.
    return nlohmann::ordered_json {
        {"orderId", "ord_" + random::hex(OrderIdBytes).toStdString()},
        {"iccid", makeIccid().toStdString()},
        {"planId", plan.id.toStdString()},
        {"countryCode", plan.countryCode.toStdString()},
        {"countryName", plan.countryName.toStdString()},
        {"flagEmoji", plan.flagEmoji.toStdString()},
        {"carrier", plan.carrier.toStdString()},
        {"networkType", plan.networkType.toStdString()},
        {"totalDataMb", totalMb},
        {"usedDataMb", 0},
        {"remainingDataMb", totalMb},
        {"validityDays", plan.validityDays},
        {"status", "ACTIVE_READY"},
        {"smdpAddress", SmdpAddress},
        {"matchingId", matchingId.toStdString()},
        {"lpaString", code.toStdString()},
        {"appleUniversalLink", setupLink(code).toStdString()},
        {"recommendedVpnServerId", plan.recommendedVpnServerId.toStdString()},
        {"purchasedAt", isoLocal(purchasedAt).toStdString()},
        {"expiresAt",
         isoLocal(purchasedAt.addSecs(qint64(plan.validityDays) * SecondsPerDay)).toStdString()},
    };
}

} // namespace devbackend::esim
