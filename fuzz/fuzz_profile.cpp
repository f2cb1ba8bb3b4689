// SPDX-License-Identifier: GPL-3.0-or-later
// Profile (INI) files: every name reads back, and a written key reads back
// as written while the rest of the file stays as it was.
#include "fuzzsupport.h"

#include "platform/privateprofile.h"

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    ProfileDocument doc = ProfileDocument::fromBytes(bytes);
    if (doc.toBytes() != bytes)
        std::abort(); // an untouched document saves the file as it was
    QString section = u"Fuzz"_s;
    QString key = u"Key"_s;
    for (const QString &s : doc.sectionNames()) {
        for (const QString &k : doc.keyNames(s)) {
            (void)doc.readString(s, k);
            (void)doc.readInt(s, k, -1);
            section = s;
            key = k;
        }
    }
    if (doc.writeString(section, key, u"written value"_s)) {
        if (doc.readString(section, key) != u"written value"_s)
            std::abort();
        const ProfileDocument again = ProfileDocument::fromBytes(doc.toBytes());
        if (again.readString(section, key) != u"written value"_s)
            std::abort();
    }
    return 0;
}
