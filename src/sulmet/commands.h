// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class Prompt;

namespace sulmet {

enum class Direction { ToSuper, ToSsu10 };

// The file chosen in the dialog: its full path, its name and its extension
// without the dot, as typed.
struct SourceChoice {
    QString path;
    QString fileName;
    QString extension;

    static SourceChoice fromPath(const QString &path);
};

// The new file's name: the source name without its extension, then "_su"
// (Super SSU 2.0) or "_crd" (SSU1.0), then ".ssu".
QString outputFileName(const SourceChoice &source, Direction direction);
// The new file's full path, in the source's folder.
QString outputPath(const SourceChoice &source, Direction direction);

enum class Outcome {
    NotApplicable, // no file chosen, or an extension other than "ssu" or "bin"
    Failed,        // the conversion said why
    Converted,
};

// The two convert buttons: pick the conversion by the extension (exactly
// "ssu" or "bin"), run it and report success. defaultHeader is the state of
// "Make default header when convert to SSU1.0".
Outcome convert(Prompt &prompt, const SourceChoice &source, Direction direction, bool defaultHeader);

} // namespace sulmet
