// SPDX-License-Identifier: GPL-3.0-or-later
// The SSU header and the whole-file check Dorvik runs before opening a file.
#include "fuzzsupport.h"

#include "container/ssufilecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = fuzz::writeInput(data, size);
    const SsuScan scan = scanSsuFile(path);
    if (scan.header) {
        for (int code = 0; code < 3; ++code)
            (void)ssu::textField(*scan.header, code * 16, 16);
    }
    (void)QMRCheckSSUFileCRC32(fuzz::silentPrompt(), path);
    (void)CheckSSUFile(fuzz::silentPrompt(), path);
    return 0;
}
