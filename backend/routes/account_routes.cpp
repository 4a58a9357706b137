/*
 * Registers the route that accepts a phone number for a user. Its guard is checked by the router
 * before the handler runs; the handler then stops at the first bad field with a 400. Success is a
 * fixed reply, and nothing is stored.
 */
#include "backend/json_body.h"
#include "backend/routes/routes.h"

#include <algorithm>

namespace devbackend {

namespace {
constexpr int MinimumPhoneDigits = 10; // area code and number

bool isPhoneNumber(const QString &phone)
{
    // all_of() accepts an empty text, so the length test is what rejects one. Only ASCII digits
    // count: "5551234567" passes, "+5551234567" does not.
    return phone.size() >= MinimumPhoneDigits &&
        std::all_of(phone.cbegin(), phone.cend(),
                    [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

Reply linkWhatsapp(const Request &request)
{
    const auto body = parseObject(request.body);
    if (!body)
        return errorReply(400, QStringLiteral("Body must be a JSON object"));
    const auto userId = stringMember(*body, "userId");
    if (!userId || userId->isEmpty())
        return errorReply(400, QStringLiteral("Missing userId"));
    const auto phone = stringMember(*body, "phone");
    if (!phone || !isPhoneNumber(*phone))
        return errorReply(400,
                          QStringLiteral("phone must hold at least 10 digits and digits only"));
    return jsonReply(200, nlohmann::ordered_json {{"linked", true}, {"channel", "whatsapp"}});
}
} // namespace

void addAccountRoutes(Router &router, const BackendConfig &config)
{
    router.add("POST", QStringLiteral("/api/link-whatsapp"), linkWhatsapp, apiKeyGuard(config));
}

} // namespace devbackend
