/*
 * Builds random strings and numbers, drawing every character and byte through between(), which is
 * the one place that touches the system generator.
 */
#include "backend/random_tokens.h"

#include <QRandomGenerator>

namespace devbackend::random {

namespace {
QString pick(QLatin1StringView alphabet, int length)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += alphabet[between(0, int(alphabet.size()) - 1)];
    return text;
}
} // namespace

QByteArray hex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &byte : raw)
        byte = char(between(0, 255));
    return raw.toHex();
}

QString alphanumeric(int length)
{
    return pick(QLatin1StringView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
                length);
}

QString upperAlphanumeric(int length)
{
    return pick(QLatin1StringView("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), length);
}

QString digits(int length)
{
    return pick(QLatin1StringView("0123456789"), length);
}

int between(int low, int high)
{
    // bounded() leaves out its upper end, hence the + 1: between(0, 255) asks for bounded(0, 256)
    // and can return 255. `high` must stay below the largest int, or the sum overflows.
    return QRandomGenerator::system()->bounded(low, high + 1);
}

} // namespace devbackend::random
