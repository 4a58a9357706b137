#include "core/app/identities.h"

#include "core/app/local_files.h"
#include "engine/debug_log.h"
#include "engine/errors.h"
#include "engine/time.h"

#include <QRandomGenerator>
#include <algorithm>

namespace kelvane::identities {
namespace {

constexpr int kUserIdSuffixBound = 99999;
constexpr int kAiSuffixBase = 100000;
constexpr int kAiSuffixBound = 899999;
constexpr int kDeviceTokenBytes = 24;

// The ids are not secrets, but nobody should be able to work one out from the time it was made:
// their random part comes from the system's generator too.
int systemDraw(int bound)
{
    return int(QRandomGenerator::system()->bounded(bound));
}

struct Recipe
{
    const QString &fileName;
    QString (*create)();
};

Recipe recipeOf(Kind kind)
{
    switch (kind) {
    case Kind::UserId:
        return {kUserIdFile, &newUserId};
    case Kind::DeviceToken:
        return {kDeviceTokenFile, &newDeviceToken};
    case Kind::AiUserId:
        return {kAiUserIdFile, &newAiUserId};
    }
    return {kUserIdFile, &newUserId};
}

} // namespace

QString newUserId()
{
    return QStringLiteral("usr_%1_%2")
        .arg(engine::time::currentMsSinceEpoch())
        .arg(systemDraw(kUserIdSuffixBound));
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
        .arg(kAiSuffixBase + systemDraw(kAiSuffixBound));
}

bool isWellFormed(Kind kind, const QString &text)
{
    // Checked by hand: the forms are simple, and this runs before the first frame, where
    // compiling regular expressions cost more than the rest of loading the identity.
    const auto isRun = [](QStringView part, qsizetype shortest, qsizetype longest, auto accepts) {
        return part.size() >= shortest && part.size() <= longest &&
            std::all_of(part.begin(), part.end(), accepts);
    };
    const auto digit = [](QChar c) {
        return c >= u'0' && c <= u'9';
    };
    const auto hexDigit = [&](QChar c) {
        return digit(c) || (c >= u'a' && c <= u'f');
    };
    const QStringView view(text);
    switch (kind) {
    case Kind::UserId:
    case Kind::AiUserId: {
        if (!view.startsWith(u"usr_"))
            return false;
        const QStringView rest = view.sliced(4);
        const qsizetype separator = rest.indexOf(u'_');
        // The millisecond part has 13 digits until the year 2286; a few more or fewer are
        // allowed so that a clock set oddly does not cost the user their identity.
        if (separator < 0 || !isRun(rest.first(separator), 1, 19, digit))
            return false;
        const QStringView suffix = rest.sliced(separator + 1);
        if (kind == Kind::UserId)
            return isRun(suffix, 1, 5, digit);
        return isRun(suffix, 6, 6, digit) && suffix.front() != u'0';
    }
    case Kind::DeviceToken:
        return view.startsWith(u"dtok_") && isRun(view.sliced(5), 48, 48, hexDigit);
    }
    return false;
}

QCoro::Task<QString> loadOrCreate(QString &cache, Kind kind)
{
    if (!cache.isEmpty())
        co_return cache;
    const Recipe recipe = recipeOf(kind);
    bool mayStore = true;
    try {
        if (const auto stored =
                local_files::readTrimmedText(recipe.fileName, local_files::kMaxIdentityBytes);
            stored && isWellFormed(kind, *stored)) {
            cache = *stored;
            co_return cache;
        }
    } catch (const engine::Error &e) {
        // What could not be read may still be the user's identity once the file is mended:
        // it is not overwritten.
        mayStore = false;
        engine::log::print(QStringLiteral("Cannot read %1 (%2): a new identity serves this run")
                               .arg(recipe.fileName, engine::describeError(e)));
    }
    const QString fresh = recipe.create();
    if (mayStore) {
        try {
            local_files::write(recipe.fileName, fresh.toUtf8());
        } catch (const engine::Error &e) {
            engine::log::print(
                QStringLiteral("Cannot store %1 (%2): a new identity serves this run")
                    .arg(recipe.fileName, engine::describeError(e)));
        }
    }
    cache = fresh;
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
