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
bool CheckDownloadRule(Prompt &prompt, const QString &path, const STBInfo &stb = g_STBInfo);
