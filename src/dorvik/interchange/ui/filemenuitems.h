// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

class InterchangeHost;
class QObject;

// The File menu items of the commands that work on the open database
// (import, export, print, compare): they go above Exit, a separator after
// them, and are enabled as the menu opens while a database is open.
struct FileMenuItem {
    QString name;    // the action's object name
    QString caption;
    std::function<void()> run;
};

// Adds the items to the host's File menu, their actions owned by the menu and
// connected to run through owner. Nothing when the window has no File menu.
void AddDatabaseFileMenuItems(InterchangeHost &host, QObject *owner, const QList<FileMenuItem> &items);

// A database is open: the host's store is there and holds a file's data.
bool DatabaseOpen(const InterchangeHost &host);
