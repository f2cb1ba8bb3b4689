// SPDX-License-Identifier: GPL-3.0-or-later
#include "satellitesxml.h"

#include "interchange/lamedbfile.h"

#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace satellitesxml {

namespace {

// Far outside any position, so a satellite with no position attribute is refused by readPosition
// below.
constexpr qint64 kNoPosition = -100000;

// Counts every skipped element but lists each reason once.
void skip(File &file, const QString &reason)
{
    ++file.skipped;
    if (!file.reasons.contains(reason))
        file.reasons.append(reason);
}

// The attribute as a number; -1 when it is missing or not a whole number
// (no attribute read here may be negative but the position).
qint64 number(const QXmlStreamAttributes &attributes, const QString &name, qint64 missing = -1)
{
    bool ok = false;
    const qint64 value = attributes.value(name).toLongLong(&ok);
    return ok ? value : missing;
}

} // namespace

int longitudeOf(int position)
{
    return lamedb::readPosition(position);
}

// XML codes 0 (H) and 2 (L) give the store's 1 (horizontal); 1 (V) and 3 (R) give 0 (vertical).
int polarizationOf(int xmlPolarization)
{
    return xmlPolarization == 0 || xmlPolarization == 2 ? 1 : 0;
}

// Reads tokens in one pass; current points at the satellite now open, so its transponders are
// appended to it, and currentBad remembers that the open satellite was refused, to word the reason
// for its transponders.
std::optional<File> parse(const QByteArray &xml, QString *error)
{
    QXmlStreamReader reader(xml);
    File file;
    bool sawList = false;
    Satellite *current = nullptr;
    bool currentBad = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Closing a satellite clears current, so a transponder after it counts as outside any
        // satellite.
        if (token == QXmlStreamReader::EndElement && reader.name() == u"sat"_s) {
            current = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.name() == u"satellites"_s) {
            sawList = true;
        } else if (reader.name() == u"sat"_s) {
            const qint64 position = number(a, u"position"_s, kNoPosition);
            current = nullptr;
            currentBad = lamedb::readPosition(position) < 0;
            if (currentBad) {
                skip(file, u"a satellite without a position between 180.0W and 359.9E"_s);
                continue;
            }
            file.satellites.append({a.value(u"name"_s).toString().trimmed(), longitudeOf(int(position)), {}});
            // Valid until the next append to satellites, which happens only at the next <sat>,
            // where current is reset first.
            current = &file.satellites.last();
        } else if (reader.name() == u"transponder"_s) {
            if (!current) {
                if (!currentBad)
                    skip(file, u"a transponder outside a satellite"_s);
                else
                    skip(file, u"a transponder of a satellite that was left out"_s);
                continue;
            }
            // A missing or non-numeric attribute gives -1 and fails the range check; 11494000 kHz
            // and 22000000 symbols/s become 11494 MHz and 22000 kS/s, and anything under 1000 is
            // refused.
            const qint64 frequency = number(a, u"frequency"_s);
            const qint64 symbolRate = number(a, u"symbol_rate"_s);
            const qint64 polarization = number(a, u"polarization"_s);
            // The store keeps MHz and kS/s in 16 bits.
            if (frequency < 1000 || frequency / 1000 > 65535 || symbolRate < 1000 || symbolRate / 1000 > 65535
                || polarization < 0 || polarization > 3) {
                skip(file, u"a transponder with a frequency, symbol rate or polarisation out of range"_s);
                continue;
            }
            // A missing system attribute counts as 0, so DVB-S.
            current->transponders.append({int(frequency / 1000), int(symbolRate / 1000),
                                          polarizationOf(int(polarization)), number(a, u"system"_s, 0) == 1});
        }
    }
    // With at least one satellite read, the satellites before the fault are kept and the rest
    // counts as one skip.
    if (reader.hasError()) {
        if (file.satellites.isEmpty()) {
            if (error)
                *error = u"The satellite list cannot be read: "_s + reader.errorString() + u" (line "_s
                    + QString::number(reader.lineNumber()) + u")."_s;
            return std::nullopt;
        }
        // What came before the fault stands; the rest is counted as one.
        skip(file, u"the rest of the file after broken XML at line "_s + QString::number(reader.lineNumber()));
    }
    // Checked after everything else, so satellites without an enclosing <satellites> element are
    // refused as well.
    if (!sawList) {
        if (error)
            *error = u"This is not a satellite list (no <satellites> element)."_s;
        return std::nullopt;
    }
    return file;
}

} // namespace satellitesxml
