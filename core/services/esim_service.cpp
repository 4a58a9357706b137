#include "core/services/esim_service.h"

#include "core/app/backend_client.h"
#include "core/app/local_files.h"
#include "core/services/esim_catalog.h"
#include "core/services/iso_date_time.h"
#include "core/services/saturating_math.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/platform/clipboard.h"
#include "engine/time.h"

#include <QUrl>
#include <optional>

namespace kelvane {
namespace {

using engine::ObservableValue;

const QString kEsimServiceTag = QStringLiteral("eSIM");
const QString kCatalogFallbackLine = QStringLiteral("Using built-in catalog fallback: ");
const QString kLocalProvisioningLine = QStringLiteral("Provisioning locally: ");
const QString kLoadErrorLine = QStringLiteral("Error loading local eSIMs: ");
const QString kSaveErrorLine = QStringLiteral("Error saving local eSIMs: ");
constexpr qint64 kMsPerDay = 24LL * 3600 * 1000;
constexpr qint64 kEsimServiceMbPerGb = 1024;
// Characters a URI component keeps as they are besides letters, digits and "-._~".
const QByteArray kUriComponentExtras = QByteArrayLiteral("!*'()");

ObservableValue<QList<ActiveEsimProfile>> &profiles()
{
    static auto *instance = new ObservableValue<QList<ActiveEsimProfile>>;
    return *instance;
}

// The profile built when the backend cannot issue one: everything derives from the clock and
// the plan, no randomness.
ActiveEsimProfile buildLocalProfile(const EsimPlan &plan)
{
    const QDateTime now = engine::time::now();
    const QString digits = QString::number(now.toMSecsSinceEpoch());
    const QString matchingId = QStringLiteral("KV-") + digits.mid(7) + QStringLiteral("-5G");
    const QString code = esim_settings::activationCode(matchingId);

    ActiveEsimProfile profile;
    profile.orderId = QStringLiteral("ord_") + digits;
    // The final 9 is a fixed character, not a computed check digit.
    profile.iccid = QStringLiteral("895501") + digits.mid(2) + QLatin1Char('9');
    profile.planId = plan.id;
    profile.countryCode = plan.countryCode;
    profile.countryName = plan.countryName;
    profile.flagEmoji = plan.flagEmoji;
    profile.carrier = plan.carrier;
    profile.networkType = plan.networkType;
    profile.totalDataMb = saturating::multiply(plan.dataGb, kEsimServiceMbPerGb);
    profile.usedDataMb = 0;
    profile.remainingDataMb = profile.totalDataMb;
    profile.validityDays = plan.validityDays;
    profile.status = QStringLiteral("ACTIVE_READY");
    profile.smdpAddress = esim_settings::smdpAddress();
    profile.matchingId = matchingId;
    profile.lpaString = code;
    profile.appleUniversalLink = esim_settings::setupLink() + QStringLiteral("?carddata=") +
        QString::fromLatin1(QUrl::toPercentEncoding(code, kUriComponentExtras));
    profile.recommendedVpnServerId = plan.recommendedVpnServerId;
    profile.purchasedAt = isoLocalDateTime(now);
    profile.expiresAt =
        isoLocalDateTime(now.addMSecs(saturating::multiply(plan.validityDays, kMsPerDay)));
    return profile;
}

// Built outside the coroutine: g++ 12 rejects string literals in braced JSON initialisers there.
BackendRequest purchaseRequest(const QString &userId, const EsimPlan &plan)
{
    return {Endpoint::EsimPurchase,
            json {{"userId", userId.toStdString()}, {"planId", plan.id.toStdString()}},
            {},
            kEsimServiceTag};
}

} // namespace

ObservableValue<QList<ActiveEsimProfile>> &KelvaneEsimService::myEsimsNotifier()
{
    return profiles();
}

QCoro::Task<QList<EsimPlan>> KelvaneEsimService::fetchPlans()
{
    try {
        // Named, not a temporary: g++ 12 mishandles non-trivial temporaries around co_await.
        const BackendRequest request {Endpoint::EsimPlans, std::nullopt, {}, kEsimServiceTag};
        const HttpResponse response = co_await BackendClient::send(request);
        if (response.ok()) {
            // No plan named (a silent fallback) gives an empty list.
            QList<EsimPlan> plans =
                EsimPlan::listFromAnswer(BackendClient::decodeObject(response.body));
            if (!plans.isEmpty())
                co_return plans;
        }
    } catch (const std::exception &e) {
        engine::log::line(engine::log::kFallback, kEsimServiceTag,
                          kCatalogFallbackLine + engine::describeError(e));
    }
    co_return builtInEsimCatalog();
}

QCoro::Task<ActiveEsimProfile> KelvaneEsimService::purchaseAndProvisionEsim(EsimPlan plan,
                                                                            QString userId)
{
    std::optional<ActiveEsimProfile> profile;
    try {
        // Named, not a temporary: g++ 12 mishandles non-trivial temporaries around co_await.
        const BackendRequest request = purchaseRequest(userId, plan);
        const HttpResponse response = co_await BackendClient::send(request);
        if (response.ok()) {
            const json answer = BackendClient::decodeObject(response.body);
            if (const json *issued = json_fields::find(answer, "esim")) {
                json_fields::requireObject(*issued, QStringLiteral("\"esim\""));
                profile = ActiveEsimProfile::fromJson(*issued);
            }
        }
    } catch (const std::exception &e) {
        engine::log::line(engine::log::kFallback, kEsimServiceTag,
                          kLocalProvisioningLine + engine::describeError(e));
    }
    if (!profile)
        profile = buildLocalProfile(plan);

    // Read the list only now, when the answer is in.
    QList<ActiveEsimProfile> list {*profile};
    list << profiles().value();
    profiles() = list;
    co_await _saveLocalEsims(std::move(list));
    co_return *profile;
}

QCoro::Task<> KelvaneEsimService::loadLocalEsims()
{
    try {
        const auto content = local_files::read(kProfilesFile, local_files::kMaxListBytes);
        if (!content)
            co_return;
        // Assigned whole, only once every element decoded.
        profiles() = ActiveEsimProfile::listFromStored(parseJson(*content));
    } catch (const std::exception &e) {
        engine::log::print(kLoadErrorLine + engine::describeError(e));
        // The next purchase writes the list over the file: what could not be loaded is kept.
        local_files::markDamaged(kProfilesFile);
    }
}

QCoro::Task<> KelvaneEsimService::_saveLocalEsims(QList<ActiveEsimProfile> list)
{
    // Encoded and written in one step on the UI thread as an atomic whole-file replace, so
    // saves never interleave and the file holds the last list saved.
    try {
        json array = json::array();
        for (const ActiveEsimProfile &profile : list)
            array.push_back(profile.toJson());
        local_files::write(kProfilesFile, encodeJson(array));
    } catch (const std::exception &e) {
        engine::log::print(kSaveErrorLine + engine::describeError(e));
    }
    co_return;
}

QCoro::Task<bool> KelvaneEsimService::triggerDirectInstall(ActiveEsimProfile profile)
{
    bool firstAttemptFailed = false;
    try {
        co_await engine::platform::setClipboardText(profile.lpaString);
    } catch (const std::exception &) {
        firstAttemptFailed = true;
    }
    // One retry; a second failure reaches the caller.
    if (firstAttemptFailed)
        co_await engine::platform::setClipboardText(profile.lpaString);
    // No installer is started: the caller tells the user the code was copied.
    co_return false;
}

void KelvaneEsimService::resetForTesting()
{
    profiles() = QList<ActiveEsimProfile> {};
}

} // namespace kelvane
