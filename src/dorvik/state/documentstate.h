// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The open documents and the bank counts a later save reuses.
struct Documents {
    int m_ActiveType = 0;   // file type of the document the shown tab holds
    int m_DBActiveType = 0; // 8 or 13
    int m_LGActiveType = 0; // 5, 6 or 7
    QString m_strDBActiveFile;
    QString m_strWPActiveFile;
    QString m_strLGActiveFile;
    int m_SaveDBBankNum = 0;
    int m_SaveDBBackupNum = 0;
    int m_SaveDfDBBankNum = 0;
    int m_SaveLogoBankNum = 0;
    int m_BankNum = 0;
    int m_backupnum = 0;
};

// The document state every command reads or changes, owned by the main
// window and handed to its pages and commands through their hosts. One
// document of each kind may be open: the wallpaper (file type 4), a logo (5,
// 6 or 7) and a database or default database (13 or 8).
struct DocumentState {
    Documents docs;
    // File type of the document last opened, created or brought up.
    int CurFileType = 0;
    // Unsaved changes in the wallpaper, the logo, the database (the store).
    bool bWPModified = false;
    bool bLGModified = false;
    bool bDBModified = false;
    // False while long work runs and the window is locked.
    bool bIdle = true;
    // True while the main window closes.
    bool bExiting = false;
};

// The number of 64 KB banks of an SSU file: (length - 64) / 65535 rounded to
// the nearest whole number, which is n for every file of 64 + n * 65536
// bytes. 0 when the file cannot be read.
int BankCountOfFile(const QString &path);

// Which unsaved document close-down and ConfirmSaveChanges ask about: the
// first modified one in the order wallpaper, logo, database (0 when none).
enum class UnsavedDocument { None, Wallpaper, Logo, Database };
UnsavedDocument FirstUnsavedDocument(const DocumentState &doc);
