// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store.h"

#include <QString>
#include <QVariant>

// The operations on the store that the loader, the saver and the editors
// share. A clause is the FROM and WHERE part of a query, such as
// "FROM SatTransponder WHERE Longitude=?", with its values bound in order.

// Counts and extremes never fail: an error gives 0, so a missing table reads
// as empty.
int CountRows(Store &store, const QString &clause, const QVariantList &values = {});
qint64 MaxValue(Store &store, const QString &column, const QString &clause, const QVariantList &values = {});
qint64 MinValue(Store &store, const QString &column, const QString &clause, const QVariantList &values = {});

// A column of the satellite at longitude, as stored (invalid when there is
// no such satellite or column).
QVariant SatelliteField(Store &store, int longitude, const QString &column);

// Empties the data tables; the favourite lists and the display tables stay.
SqlStatus DeleteAll(Store &store);
// The satellite's transponders and services with their favourite entries,
// and the satellite itself when withSatellite.
SqlStatus DeleteSatellite(Store &store, int longitude, bool withSatellite);
// The transponder, its services and their favourite entries.
SqlStatus DeleteTransponder(Store &store, int longitude, int transportNo);

// Close the gaps in the numbers, keeping the order: satellites 1..n (then
// the channels), the transponders of one satellite 1..n (their services
// follow their transponder; then the channels), and the channels of each
// service type 1..n with their favourite entries following them.
SqlStatus RenumberSatellites(Store &store);
SqlStatus RenumberTransponders(Store &store, int longitude);
SqlStatus RenumberChannels(Store &store);
