// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Prompt;

// Flash layout files: an INI file with the sections "STB Info", "Database
// Bank", "Share Bank" and "Other Flash Bank" holding the 26 layout keys.

// Writes a fresh layout file at path (replacing one there), filled with the
// layout of our default receiver. False when it cannot be written.
[[nodiscard]] bool QMRCreateINI(Prompt &prompt, const QString &path);

// Whether the file at path is a flash layout file: readable, and carrying
// all four sections.
bool QMRCheckINI(const QString &path);
