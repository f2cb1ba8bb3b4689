// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QString>

#include <optional>

class Prompt;

// Flash layout files: the 26 layout fields of an STBInfo under the keys of
// layoutKeys(), numbers as decimal text. They live in the "Config" folder of
// the program, one per receiver model.

// Reads the layout file at path into layout. When the file is not a layout
// file, or any value in it is one the layout dialog could not hold (a system
// type other than 0, 1, 2, an empty vendor name, "12abc" where a number
// belongs, a bank above 255, an offset above 131070, a text too long for its
// SSU header field), shows why and returns false with layout untouched.
// A missing number counts 0 and a missing text "", as in a file written by
// hand with keys left out.
bool LoadFlashConfig(Prompt &prompt, const QString &path, STBInfo &layout);

// Writes the layout fields of layout into the file at path, creating it
// when missing and keeping its other sections and keys. All 26 keys are
// written or none: false, and the file as it was, when it cannot be read or
// written.
[[nodiscard]] bool SaveFlashConfig(const QString &path, const STBInfo &layout);

// The layout file for a receiver model: folder (the program's "Config"
// folder, made when missing) + name + ".ini", written fresh with our default receiver's layout. An old file
// there is replaced; one that cannot be deleted is kept and its path
// returned. "" (after "Create Config File Failed!") when no file can be made.
QString CreateFlashConfig(Prompt &prompt, const QString &folder, const QString &name);

// The first rule a layout breaks, as the layout dialog checks it before
// taking the values: the message to show and the layout key (index into
// layoutKeys()) of the box to put the focus in. A text of blanks only counts
// as empty: the file cannot keep surrounding blanks, and would then hold an
// empty vendor name it refuses to load.
struct LayoutProblem {
    QString message;
    qsizetype key = 0;
};
std::optional<LayoutProblem> CheckFlashLayout(const STBInfo &layout);
