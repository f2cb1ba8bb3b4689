// SPDX-License-Identifier: GPL-3.0-or-later
// The format library's parses of database, default database, logo and
// wallpaper files. The first byte chooses the parse, the rest is the file.
#include "fuzzsupport.h"

#include "container/qmrdb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] % 6;
    const QString in = fuzz::writeInput(data + 1, size - 1);
    const QString out = fuzz::scratchPath("parsed.bin");
    Prompt &prompt = fuzz::silentPrompt();
    switch (which) {
    case 0:
        (void)QMRParseDbFile(prompt, in, out);
        break;
    case 1:
        (void)QMRParseDefDbFile(prompt, in, out);
        break;
    case 2:
        (void)QMRParseLogoFile(prompt, ssu::PowerOnLogo, in, out);
        break;
    case 3:
        (void)QMRParseLogoFile(prompt, ssu::TvLogo, in, out);
        break;
    case 4:
        (void)QMRParseLogoFile(prompt, ssu::RadioLogo, in, out);
        break;
    default:
        (void)QMRParseWallpaperFile(prompt, in, out);
        break;
    }
    return 0;
}
