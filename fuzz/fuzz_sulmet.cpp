// SPDX-License-Identifier: GPL-3.0-or-later
// Sulmet's conversions. The first byte chooses the conversion and whether
// SSU1.0 files get the default header; the rest is the source file.
#include "fuzzsupport.h"

#include "converter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] % 6;
    const bool defaultHeader = (data[0] & 0x80) != 0;
    const bool binary = which == 2 || which == 5;
    const QString source = fuzz::writeInput(data + 1, size - 1, binary ? "source.bin" : "source.ssu");
    const QString target = fuzz::scratchPath(which < 3 ? "target_su.ssu" : "target_crd.ssu");
    Prompt &prompt = fuzz::silentPrompt();
    switch (which) {
    case 0:
        (void)DetectSsuLayout(prompt, source);
        (void)ConvertSsuToSuper(prompt, source, target);
        break;
    case 1:
        (void)ConvertSsu10ToSuper(prompt, source, target);
        break;
    case 2:
        (void)ConvertBinToSuper(prompt, source, target);
        break;
    case 3:
        (void)CheckSsuForSsu10(prompt, source);
        break;
    case 4:
        (void)ConvertSsuToSsu10(source, target, prompt, defaultHeader);
        break;
    default:
        (void)ConvertBinToSsu10(prompt, source, target);
        break;
    }
    return 0;
}
