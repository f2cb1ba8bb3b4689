// SPDX-License-Identifier: GPL-3.0-or-later
#include "receivetypes.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace receivetypes {

bool isOffered(int fileType, const STBInfo &layout)
{
    switch (fileType) {
    case 8:  // default database
    case 5:  // power-on logo
    case 14: // share banks
        return layout.shareBanks != 0;
    case 6: // TV and radio logos sit in the second share bank
    case 7:
        return layout.shareBanks >= 2;
    case 1:
    case 2:
        return layout.app1Banks != 0;
    case 3:
        return layout.app2Banks != 0;
    case 4:
        return layout.wallpaperBanks != 0;
    case 12:
        return layout.caBanks != 0;
    default: // database, loader, one bank, the whole flash
        return true;
    }
}

BankCheck checkBankNumber(const QString &text, int totalBanks)
{
    const QString trimmed = text.trimmed();
    if (text.isEmpty())
        return {std::nullopt, u"Please input the specific bank number!"_s};
    bool numeric = false;
    const double value = trimmed.toDouble(&numeric);
    if (!numeric || !std::isfinite(value))
        return {std::nullopt, u"Specific bank number must be a number!"_s};
    const QString range = u"Total bank number is "_s + QString::number(totalBanks)
        + u"! Please specify a number less than total bank number!"_s;
    if (value > totalBanks - 1)
        return {std::nullopt, range};
    // Banks count from 0: a negative number names none of them.
    const double bank = std::nearbyint(value);
    if (bank < 0)
        return {std::nullopt, range};
    return {static_cast<int>(bank), QString()};
}

} // namespace receivetypes
