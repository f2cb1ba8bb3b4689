// SPDX-License-Identifier: GPL-3.0-or-later
// The satellites.xml files of the receivers' list tools.
#include "fuzzsupport.h"

#include "interchange/satellitesxml.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString error;
    const auto file = satellitesxml::parse(fuzz::bytesOf(data, size), &error);
    if (file) {
        for (const auto &satellite : file->satellites) {
            if (satellite.longitude < 0 || satellite.longitude > 3599)
                std::abort(); // the store takes 0-3599 only
        }
    }
    return 0;
}
