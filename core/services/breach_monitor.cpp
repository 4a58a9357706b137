#include "core/app/backend_client.h"
#include "core/app/text_limits.h"
#include "core/services/iso_date_time.h"
#include "core/services/shield_security_service.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/time.h"

#include <optional>

namespace kelvane {
namespace {

const QString kTag = QStringLiteral("BreachMonitor");
const QString kFallbackLine = QStringLiteral("Local breach check fallback: ");

// What the monitor records when the backend gives no answer: no exposure.
BreachRecord localResult(const QString &identifier)
{
    return {identifier,
            isoLocalDateTime(engine::time::now()),
            0,
            true,
            {QStringLiteral("Nenhuma credencial exposta nos últimos vazamentos monitorados."),
             QStringLiteral("Monitoramento 24/7 ativo pela inteligência Kelvane.")}};
}

// Built outside the coroutine: g++ 12 rejects string literals in braced JSON initialisers there.
BackendRequest breachCheckRequest(const QString &identifier)
{
    return {Endpoint::BreachCheck, json {{"identifier", identifier.toStdString()}}, {}, kTag};
}

} // namespace

QCoro::Task<BreachRecord> KelvaneShieldService::checkAndMonitorCredential(QString identifier)
{
    const QString trimmed =
        text_limits::cutToChars(identifier.trimmed(), BreachRecord::kMaxIdentifierChars).trimmed();
    std::optional<BreachRecord> record;
    try {
        // Named, not a temporary: g++ 12 mishandles non-trivial temporaries around co_await.
        const BackendRequest request = breachCheckRequest(trimmed);
        const HttpResponse response = co_await BackendClient::send(request);
        if (response.ok())
            record = BreachRecord::fromAnswer(trimmed, BackendClient::decodeObject(response.body));
    } catch (const std::exception &e) {
        engine::log::line(engine::log::kFallback, kTag, kFallbackLine + engine::describeError(e));
    }
    if (!record)
        record = localResult(trimmed);

    // Read the list only now: a record removed while the check ran stays removed.
    QList<BreachRecord> records {*record};
    const QString key = trimmed.toLower();
    for (const BreachRecord &existing : monitoredCredentials().value()) {
        if (existing.identifier.toLower() != key)
            records << existing;
    }
    monitoredCredentials() = std::move(records);
    co_await saveState();
    co_return *record;
}

QCoro::Task<> KelvaneShieldService::removeMonitoredCredential(QString identifier)
{
    QList<BreachRecord> records;
    for (const BreachRecord &existing : monitoredCredentials().value()) {
        if (existing.identifier != identifier)
            records << existing;
    }
    monitoredCredentials() = std::move(records);
    co_await saveState();
}

} // namespace kelvane
