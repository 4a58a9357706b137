#pragma once

#include <QByteArray>
#include <QString>

// Random values for keys and issued credentials, from the system's secure generator.
namespace devbackend::random {

// `bytes` random bytes as lowercase hexadecimal (twice as many characters).
QByteArray hex(int bytes);
// Letters and digits only, so a value never holds a separator such as "|".
QString alphanumeric(int length);
QString upperAlphanumeric(int length);
QString digits(int length);
// A number in [low, high].
int between(int low, int high);

} // namespace devbackend::random
