// SPDX-License-Identifier: GPL-3.0-or-later
#include "apptitle.h"

using namespace Qt::Literals::StringLiterals;

namespace shell {

QString appTitle()
{
    // DORVIK_VERSION is a macro that must expand to a string literal, since QStringLiteral needs
    // one.
    return u"Quillmar DB Tool - v"_s + QStringLiteral(DORVIK_VERSION);
}

} // namespace shell
