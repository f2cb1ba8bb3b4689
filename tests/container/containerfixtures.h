// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"

#include <QString>

namespace fixtures {

// A header as the wizards build it for a file of the given type.
inline ssu::Header header(int type, int startBank = 0)
{
    ssu::PendingHeader p;
    p.vendorName = QStringLiteral("quillmar");
    p.chipName = QStringLiteral("731");
    p.productModel = QStringLiteral("pelorine");
    p.softwareVersion = QStringLiteral("0.01a");
    p.fileType = type;
    p.fileLength = 0x7FFFFFFF;
    p.startBank = startBank;
    p.dbVersion = type == ssu::Database || type == ssu::DefaultDatabase ? 1 : 255;
    ssu::Header h;
    ssu::BuildSSUHeader(p, h);
    return h;
}

} // namespace fixtures
