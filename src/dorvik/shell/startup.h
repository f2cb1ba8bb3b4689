// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apppaths.h"

#include "store/recovery.h"

#include <QList>

#include <functional>
#include <memory>

struct AppFolders;
struct CommSettings;
class Prompt;
class Store;
class StoreLock;

// Dorvik's start-up before the main window shows: the folders made (leftover
// "*.tmp" files in them removed) and named in folders, the serial settings
// (into comm) and favourite names read, and the store created (into store)
// with its tables, favourite lists and value tables. splash shows progress
// texts. Nothing (and the store dropped) when the store cannot be made: the
// program then ends, the failing step having shown its message.
// The lock keeps this instance's store file its own while the program runs.
//
// A store left by an instance that ended without closing is never emptied
// while it holds unsaved changes. With recovered given, each such store is
// offered in turn: "Recover unsaved changes to FILE (edited DATE)?" with
// Recover, Discard and Later. Recover takes that store (and its work folder)
// as this instance's own and fills recovered with its notes of the unsaved
// documents; Discard deletes it; Later leaves it for the next start. Without
// recovered nothing is offered: such stores are left as they are and a
// fresh store is taken. Leftovers that are damaged, of another version, or
// whose file is gone are reported and set aside (renamed, not deleted).
std::unique_ptr<StoreLock> StartUp(Prompt &prompt, const AppPaths &paths, AppFolders &folders, CommSettings &comm,
                                   std::unique_ptr<Store> &store,
                                   const std::function<void(const QString &)> &splash = {},
                                   QList<recovery::Note> *recovered = nullptr);

// Removes the "*.tmp" files inside folder.
void RemoveLeftoverTempFiles(const QString &folder);
