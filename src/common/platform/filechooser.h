// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The open and save dialogs, as the logic asks for them. The program shows a
// QFileDialog; tests hand back scripted paths.
struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QString title;
    // In the classic form "Description (*.ext)|*.ext|Other|*.oth||": pairs of
    // a description and its patterns, separated by '|'.
    QString filter;
    // Added to a typed name that has no extension of its own, without the dot.
    QString defaultExtension;
    // Folder to start in, and the name proposed in the name box.
    QString folder;
    QString fileName;
    // Save dialogs: ask before replacing an existing file.
    bool overwritePrompt = false;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen path, or "" when the user cancelled.
    virtual QString choose(const FileDialogRequest &request) = 0;
};
