// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The main window's toolbar buttons and menu items the database pages
// enable and show; nothing happens while there is no main window (tests,
// the command line).
namespace pagecommands {

void enable(const QStringList &keys, bool enabled);
void show(const QStringList &keys, bool visible);
// Keys name toolbar buttons; names starting with "mnu" name menu items.
void setText(const QString &key, const QString &text);
// Save, Save As, Sort and Refresh follow whether a database file is open.
// Returns whether it is.
bool applyFileGroup();
// The separators of the Edit menu, 0 the first.
void showEditSeparator(int which, bool visible);
// The three captions of a page's Add, Remove and Clear.
void setEditTexts(const QString &add, const QString &remove, const QString &clear);

} // namespace pagecommands
