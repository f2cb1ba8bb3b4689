// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's product information reply.
#include "fuzzsupport.h"

#include "link/connect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    LinkState link;
    ParseProductInfo(link, fuzz::bytesOf(data, size));
    return 0;
}
