// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apppaths.h"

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
std::unique_ptr<StoreLock> StartUp(Prompt &prompt, const AppPaths &paths, AppFolders &folders, CommSettings &comm,
                                   std::unique_ptr<Store> &store,
                                   const std::function<void(const QString &)> &splash = {});

// Removes the "*.tmp" files inside folder.
void RemoveLeftoverTempFiles(const QString &folder);
