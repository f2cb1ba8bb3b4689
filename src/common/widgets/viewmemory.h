// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QHeaderView;
class QSplitter;

// What the user arranges in the windows and expects to find again next time:
// where a splitter sits, how wide the columns of a grid are and in which
// order they stand. Kept in an INI file of its own beside the settings file,
// so that the settings file keeps exactly the keys it has always had.
// Without a file (tests, a program folder without one) nothing is kept.
namespace viewmemory {

void setFile(const QString &path);
QString file();

// Puts the splitter where it was left under key, and keeps it there from now
// on whenever the user moves it.
void keepSplitter(QSplitter *splitter, const QString &key);

// The widths (by column) and visual order of the header's sections as the
// user left them under key; sections hidden at the time keep the width they
// had before.
void saveColumns(const QHeaderView *header, const QString &key);
// Applies what saveColumns kept under key; false when nothing is kept.
bool restoreColumns(QHeaderView *header, const QString &key);

} // namespace viewmemory
