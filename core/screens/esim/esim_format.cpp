#include "core/screens/esim/esim_format.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kelvane::esim_format {

namespace {
constexpr int kDecimals = 2;
constexpr double kMinimumShare = 0.05;
const QString kCurrency = QStringLiteral("R$ ");
const QString kUnknownAmount = QStringLiteral("--,--");

// Adds one unit in the last place of a string of decimal digits.
QString incremented(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}
} // namespace

QString priceBrl(double amount)
{
    if (!std::isfinite(amount))
        return kCurrency + kUnknownAmount;
    // The shortest decimal that reads back as the same number: what the backend or catalog wrote.
    QString written = QString::number(std::fabs(amount), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = written.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? written : written.left(point);
    QString fraction = point < 0 ? QString() : written.mid(point + 1);
    const bool roundUp = fraction.size() > kDecimals && fraction[kDecimals] >= QLatin1Char('5');
    fraction = fraction.left(kDecimals).leftJustified(kDecimals, QLatin1Char('0'));
    if (roundUp) {
        // Away from zero: the magnitude grows, carrying into the whole part when needed.
        const QString digits = incremented(whole + fraction);
        whole = digits.left(digits.size() - kDecimals);
        fraction = digits.right(kDecimals);
    }
    // A negative amount that rounds to nothing is shown without a sign.
    const QString shown = whole + fraction;
    const bool negative = amount < 0 &&
        std::any_of(shown.begin(), shown.end(), [](QChar c) { return c != QLatin1Char('0'); });
    return kCurrency + (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') +
        fraction;
}

double remainingShare(const ActiveEsimProfile &profile)
{
    return std::clamp(1.0 - profile.usageProgress(), kMinimumShare, 1.0);
}

} // namespace kelvane::esim_format
