#pragma once

#include "core/services/esim_models.h"

#include <QString>

namespace kelvane::esim_format {

// A price in reais as the store shows it: "R$ " and two decimals after a comma, halves rounded
// away from zero, no thousands separators (19.9 gives "R$ 19,90"). The amount is rounded as it
// is written (its shortest decimal form), so 2.675 gives "R$ 2,68".
QString priceBrl(double amount);

// How full a profile's usage bar is drawn: the share of data left, never below 5 % so the bar is
// never empty; full when nothing was allotted.
double remainingShare(const ActiveEsimProfile &profile);

} // namespace kelvane::esim_format
