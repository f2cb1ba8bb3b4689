// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "shell/commandtable.h"

class PageHost;

// The main window's commands the database pages show and name, through
// the page's host; nothing happens for a page without one (tests, tools).
namespace pagecommands {

// The page on show is view: the window shows the commands it has.
void showCommandsFor(PageHost *host, commands::View view);
// Keys name toolbar buttons; names starting with "mnu" name menu items.
void setText(PageHost *host, const QString &key, const QString &text);
// The page's list has changed: the window's commands follow it.
void commandsChanged(PageHost *host);
// The three captions of a page's Add, Remove and Clear.
void setEditTexts(PageHost *host, const QString &add, const QString &remove, const QString &clear);

// The open document has changes to save: the window marks the kind it has on
// show (CurFileType) modified.
void setModified(PageHost *host);
// The window's status bar says text.
void setStatusText(PageHost *host, const QString &text);
// A database file is open in the window (false for a page without one).
bool databaseOpen(const PageHost *host);

// A removal's question followed by what it removes: the one name, or the
// count ("3 channels:") and the first names, so the user sees what goes
// before answering.
QString removalQuestion(const QString &question, const QStringList &names, const QString &plural);

} // namespace pagecommands
