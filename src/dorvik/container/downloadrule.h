// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QString>

class Prompt;

// Whether a file may be sent to the connected receiver: meant for its vendor,
// chip and product, its length field right, and meant for the flash banks
// (and offsets inside the share banks) where the receiver keeps that kind of
// data. Shows the first failing check's warning and gives false; the file is
// only read.
bool CheckDownloadRule(Prompt &prompt, const QString &path, const STBInfo &stb);

// The same checks of the header against the receiver without looking into
// the data: for files read out of a receiver's flash, which hold whatever
// the receiver kept there (erased banks, data of its own making).
bool CheckDownloadHeader(Prompt &prompt, const QString &path, const STBInfo &stb);

// What the messages of a refusal leave out: the file's value and the
// receiver's for the check that failed, and, where a file made for this
// receiver would pass, how to make one. "" when the header passes or there
// is nothing to add.
QString DownloadRefusalDetail(const QString &path, const STBInfo &stb);
