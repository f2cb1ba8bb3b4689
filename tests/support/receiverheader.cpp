// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiverheader.h"

#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {

// Builds an SSU header through BuildSSUHeader from fixed receiver texts, start bank 43 and
// database version 1. It then overwrites the database system-type byte with systemType cast to one
// byte.
ssu::Header receiverHeader(int type, int systemType)
{
    ssu::PendingHeader p;
    p.vendorName = u"quillmar"_s;
    p.chipName = u"731"_s;
    p.productModel = u"pelorine"_s;
    p.softwareVersion = u"0.01a"_s;
    p.fileType = type;
    p.startBank = 43;
    p.dbVersion = 1;
    ssu::Header h;
    ssu::BuildSSUHeader(p, h);
    h[ssu::field::kDbSystemType] = static_cast<std::uint8_t>(systemType);
    return h;
}

} // namespace testsupport
