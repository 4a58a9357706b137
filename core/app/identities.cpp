#include "core/app/identities.h"

#include "core/app/local_files.h"
#include "engine/errors.h"
#include "engine/time.h"

#include <QRandomGenerator>

namespace kelvane::identities {
namespace {
constexpr int kUserIdSuffixBound = 99999;
constexpr int kAiSuffixBase = 100000;
constexpr int kAiSuffixBound = 899999;
constexpr int kDeviceTokenBytes = 24;
} // namespace

QString newUserId()
{
    return QStringLiteral("usr_%1_%2")
        .arg(engine::time::currentMsSinceEpoch())
        .arg(QRandomGenerator::global()->bounded(kUserIdSuffixBound));
}

QString newDeviceToken()
{
    QByteArray bytes(kDeviceTokenBytes, Qt::Uninitialized);
    QRandomGenerator *secure = QRandomGenerator::system();
    for (auto &b : bytes)
        b = char(secure->bounded(256));
    return QStringLiteral("dtok_") + QString::fromLatin1(bytes.toHex());
}

QString newAiUserId()
{
    return QStringLiteral("usr_%1_%2")
        .arg(engine::time::currentMsSinceEpoch())
        .arg(kAiSuffixBase + QRandomGenerator::global()->bounded(kAiSuffixBound));
}

QCoro::Task<QString> loadOrCreate(QString &cache, IdentityRecipe recipe)
{
    if (!cache.isEmpty())
        co_return cache;
    try {
        if (const auto stored =
                local_files::readTrimmedText(recipe.fileName, local_files::kMaxIdentityBytes);
            stored && recipe.accept(*stored)) {
            cache = *stored;
            co_return cache;
        }
        const QString fresh = recipe.create();
        local_files::write(recipe.fileName, fresh.toUtf8());
        cache = fresh;
    } catch (const engine::Error &) {
        if (cache.isEmpty())
            cache = recipe.fallback();
    }
    co_return cache;
}

std::optional<QString> readOptionalText(const QString &fileName)
{
    try {
        const auto text = local_files::readTrimmedText(fileName, local_files::kMaxIdentityBytes);
        if (text && !text->isEmpty())
            return text;
    } catch (const engine::Error &) {
    }
    return std::nullopt;
}

} // namespace kelvane::identities
