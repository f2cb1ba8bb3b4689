// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The public satellite list of Linux receivers (satellites.xml, the
// enigma2/tuxbox format): <sat name position> elements holding
// <transponder frequency symbol_rate polarization> elements, with positions
// in tenths of a degree (negative west), frequencies in kHz and symbol rates
// in symbols/s. Read into the units and codes of our store.
namespace satellitesxml {

struct Transponder {
    int frequency = 0;    // MHz
    int symbolRate = 0;   // kS/s
    int polarization = 0; // the store's code: 0 vertical, 1 horizontal
    bool dvbS2 = false;   // system="1"
};

struct Satellite {
    QString name;
    int longitude = 0; // tenths of a degree east, 0-3599
    QList<Transponder> transponders;
};

struct File {
    QList<Satellite> satellites;
    // Elements that could not be read, and why, for the user.
    int skipped = 0;
    QStringList reasons;
};

// Nothing, with the reason in error, when the text is not such a list or
// its XML is broken before the first satellite.
std::optional<File> parse(const QByteArray &xml, QString *error = nullptr);

// Tenths of a degree east from the file's position: west positions
// (negative) become 3600 less their value.
int longitudeOf(int position);
// H and circular left ride on the horizontal voltage, V and circular right
// on the vertical one.
int polarizationOf(int xmlPolarization);

} // namespace satellitesxml
