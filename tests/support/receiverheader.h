// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"

namespace testsupport {

// The header the Create Wizard writes for a "quillmar" receiver's file of
// the given type: chip 731, model pelorine, software 0.01a, start bank 43,
// database version 1, with the given system type.
ssu::Header receiverHeader(int type, int systemType = 0);

} // namespace testsupport
