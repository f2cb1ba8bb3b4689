// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include "shell/commandtable.h"

class PageHost;

// The main window's commands the database pages enable and show, through
// the page's host; nothing happens for a page without one (tests, tools).
namespace pagecommands {

void enable(PageHost *host, const QStringList &keys, bool enabled);
// The page on show is view: the window shows the commands it has.
void showCommandsFor(PageHost *host, commands::View view);
// Keys name toolbar buttons; names starting with "mnu" name menu items.
void setText(PageHost *host, const QString &key, const QString &text);
// Save, Save As, Sort and Refresh follow whether a database file is open.
// Returns whether it is.
bool applyFileGroup(PageHost *host);
// The three captions of a page's Add, Remove and Clear.
void setEditTexts(PageHost *host, const QString &add, const QString &remove, const QString &clear);

// The open document has changes to save.
void setModified(PageHost *host, int fileType);

} // namespace pagecommands
