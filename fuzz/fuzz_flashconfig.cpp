// SPDX-License-Identifier: GPL-3.0-or-later
// A flash layout file read into the receiver information.
#include "fuzzsupport.h"

#include "flashlayout/flashconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = fuzz::writeInput(data, size, "layout.ini");
    STBInfo layout;
    (void)LoadFlashConfig(fuzz::silentPrompt(), path, layout);
    return 0;
}
