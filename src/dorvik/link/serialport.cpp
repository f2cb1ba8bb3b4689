// SPDX-License-Identifier: GPL-3.0-or-later
#include "serialport.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

std::optional<SerialSettings> SerialSettings::parse(const QString &text)
{
    // Input such as "115200, N ,8,1.5" is accepted once each field is trimmed and the parity
    // lowercased. Any field count other than four gives nothing.
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;

    SerialSettings settings;
    bool ok = false;
    settings.baudRate = parts[0].trimmed().toInt(&ok);
    if (!ok || settings.baudRate <= 0)
        return std::nullopt;

    const QString parity = parts[1].trimmed().toLower();
    // The size test is needed because contains alone would also accept a substring such as "eo".
    if (parity.size() != 1 || !u"eonms"_s.contains(parity))
        return std::nullopt;
    settings.parity = static_cast<char>(parity[0].unicode());

    settings.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || settings.dataBits < 5 || settings.dataBits > 8)
        return std::nullopt;

    const QString stop = parts[3].trimmed();
    // Stop bits must match one of these three spellings exactly, so "1.0" or "2.0" is refused.
    if (stop == u"1"_s)
        settings.stopBits = 1;
    else if (stop == u"1.5"_s)
        settings.stopBits = 1.5;
    else if (stop == u"2"_s)
        settings.stopBits = 2;
    else
        return std::nullopt;
    return settings;
}
