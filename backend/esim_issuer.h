#pragma once

#include "backend/data/esim_plans.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

// Issues eSIM profiles: identifiers, the GSMA activation code and the set-up link.
namespace devbackend::esim {

inline constexpr char SmdpAddress[] = "smdp.kelvane.test";
inline constexpr char SetupLink[] = "https://esimsetup.apple.com/esim_qrcode_provisioning";

// Luhn check digit of a string of decimal digits.
int luhnCheckDigit(const QString &digits);
// 20 digits: telecom prefix 89, Brazil 55, issuer, serial and a Luhn check digit.
QString makeIccid();
// "KV-XXXX-XXXX-XXXX" in upper-case letters and digits.
QString makeMatchingId();
// "LPA:1$" + SM-DP+ address + "$" + matching id.
QString activationCode(const QString &matchingId);
// The set-up link with the activation code percent-encoded as a URI component.
QString setupLink(const QString &activationCode);

// A ready-to-install profile for `plan`, bought at `purchasedAt` (local time).
nlohmann::ordered_json issueProfile(const EsimPlanData &plan, const QDateTime &purchasedAt);

} // namespace devbackend::esim
