// SPDX-License-Identifier: GPL-3.0-or-later
// Reference lists for ordering channels.
#include "fuzzsupport.h"

#include "interchange/referencelist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    (void)interchange::ParseReferenceList(QString::fromUtf8(fuzz::bytesOf(data, size)));
    return 0;
}
