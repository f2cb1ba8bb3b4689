// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Prompt;

// The five conversions of receiver images between the SSU file, the Super
// SSU 2.0 file (texts blanked to 0xFF, file type 17) and the SSU1.0 file
// (a 64-byte header of its own), and from a plain binary image into the last
// two. Each reads the whole source, checks it, and writes the new file in one
// piece through a temporary file, so that a failure leaves no partial file;
// the source is never changed. Failures are shown through the prompt (title
// "Error", error icon) and give false.

// 0 for an SSU file, 1 for an SSU1.0 file, -1 when the source cannot be read
// (the message has been shown).
int DetectSsuLayout(Prompt &prompt, const QString &source);

bool ConvertSsuToSuper(Prompt &prompt, const QString &source, const QString &target);
bool ConvertSsu10ToSuper(Prompt &prompt, const QString &source, const QString &target);
bool ConvertBinToSuper(Prompt &prompt, const QString &source, const QString &target);

// Whether an SSU file may be converted to SSU1.0: a loader-and-application or
// whole-flash image (or a Super SSU 2.0 file) meant for bank 0, offset 0,
// whole and with a good CRC.
bool CheckSsuForSsu10(Prompt &prompt, const QString &source);
// defaultHeader is "Make default header when convert to SSU1.0": the new
// header gets our default texts instead of the source's.
bool ConvertSsuToSsu10(const QString &source, const QString &target, Prompt &prompt, bool defaultHeader);
bool ConvertBinToSsu10(Prompt &prompt, const QString &source, const QString &target);

namespace sulmet {

// The texts an SSU1.0 header gets when no source texts are kept.
inline constexpr char kDefaultVendor[] = "quillmar";
inline constexpr char kDefaultChip[] = "731";
inline constexpr char kDefaultProductModel[] = "pelorine";
inline constexpr char kDefaultSoftwareVersion[] = "0.01a";

} // namespace sulmet
