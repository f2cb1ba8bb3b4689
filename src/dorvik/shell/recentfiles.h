// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the main window remembers between runs, kept in the settings file
// (dur32.ini): the files opened last, newest first, in [Recent Files] as
// File1..File6, and the window's placement and the file dialogs' last
// folder in [Window]. Keys the Windows
// tools do not know are left alone by them.
namespace recentfiles {

inline constexpr int kMaxFiles = 6;

// The list with file put first: an earlier entry for the same file goes,
// and the list keeps at most kMaxFiles entries.
QStringList Added(const QStringList &files, const QString &file);

QStringList Read(const QString &settingsFile);
// False when the settings file cannot be written.
[[nodiscard]] bool Write(const QString &settingsFile, const QStringList &files);

struct Placement {
    QByteArray geometry; // as QWidget::saveGeometry gives it; empty for none
    int tab = -1;        // -1 for none
    // The folder the file dialogs (Open, Send File) were last in; empty for
    // none, and then nothing is written for it.
    QString folder = {};
};
Placement ReadPlacement(const QString &settingsFile);
[[nodiscard]] bool WritePlacement(const QString &settingsFile, const Placement &placement);

} // namespace recentfiles
