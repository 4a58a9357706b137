/*
 * Checks the key a request presents, either in X-API-Key or after the bearer scheme, and wraps
 * both checks as route guards that pair a predicate with its refusal message. Each guard captures
 * its own copy of the key, so it does not need the config to outlive it.
 */
#include "backend/auth.h"

namespace devbackend {

namespace {
// Compares in time independent of where the first difference lies.
bool sameSecret(const QByteArray &given, const QByteArray &expected)
{
    // An empty expected key matches nothing, so an unset key refuses requests instead of admitting
    // those that send no key.
    if (expected.isEmpty() || given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

constexpr char BearerScheme[] = "Bearer ";
} // namespace

bool hasApiKey(const Request &request, const QByteArray &apiKey)
{
    return sameSecret(request.header("X-API-Key"), apiKey);
}

bool hasBearerKey(const Request &request, const QByteArray &apiKey)
{
    const QByteArray value = request.header("Authorization");
    const qsizetype schemeLength = qsizetype(sizeof(BearerScheme) - 1);
    // The scheme with its space is 7 bytes, so a value of 7 bytes or fewer carries no key.
    if (value.size() <= schemeLength ||
        value.left(schemeLength).compare(BearerScheme, Qt::CaseInsensitive) != 0)
        return false;
    return sameSecret(value.mid(schemeLength), apiKey);
}

Router::Guard apiKeyGuard(const BackendConfig &config)
{
    return {[key = config.apiKey](const Request &request) { return hasApiKey(request, key); },
            QStringLiteral("Invalid or missing API key")};
}

Router::Guard bearerKeyGuard(const BackendConfig &config)
{
    return {[key = config.apiKey](const Request &request) { return hasBearerKey(request, key); },
            QStringLiteral("Invalid or missing bearer token")};
}

} // namespace devbackend
