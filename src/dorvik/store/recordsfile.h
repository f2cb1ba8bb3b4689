#pragma once

#include "store.h"

#include <QString>

class Prompt;

// Loading a records file into the emptied store. Each failing step shows
// "Error " + number + ": " + description under the title of its step and the
// next step runs; the end of the file ends the load (a truncated file gives
// a partial store). Returns path, or "" when the file could not be loaded.
QString LoadRecordsFile(Prompt &prompt, const QString &path, Store &store, const StatusCallback &status = {});

// Writing the store as a records file at path. False when the old file at
// path cannot be replaced or the new one cannot be written.
bool SaveRecordsFile(Prompt &prompt, const QString &path, Store &store, const StatusCallback &status = {});
