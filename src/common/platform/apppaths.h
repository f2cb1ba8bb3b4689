// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The folders the program keeps its files in: the settings file "dur32.ini",
// "Temp" for the working store and scratch files, "Config" for flash layout
// files. Every path ends in '/'.
class AppPaths final {
public:
    explicit AppPaths(const QString &programFolder);

    // The executable's folder, or a per-user data folder when the program
    // cannot write beside itself (an installed copy).
    static AppPaths forExecutable();

    QString programFolder() const { return m_programFolder; }
    QString tempFolder() const { return m_programFolder + QStringLiteral("Temp/"); }
    QString configFolder() const { return m_programFolder + QStringLiteral("Config/"); }
    QString settingsFile() const { return m_programFolder + QStringLiteral("dur32.ini"); }

    // Creates "Temp" and "Config" when missing; false when one cannot be made.
    bool createFolders() const;

private:
    QString m_programFolder;
};
