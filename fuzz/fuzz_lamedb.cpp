// SPDX-License-Identifier: GPL-3.0-or-later
// The enigma2 service list (lamedb).
#include "fuzzsupport.h"

#include "interchange/lamedbfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString error;
    (void)lamedb::parseBytes(fuzz::bytesOf(data, size), &error);
    return 0;
}
