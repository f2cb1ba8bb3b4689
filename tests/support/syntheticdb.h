// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace testsupport {

// A records file of that shape, always the same bytes: transponders spread
// over the satellites, services over the transponders, one service in eight
// a radio, channels numbered per type in the order written.
QByteArray syntheticRecords(int satellites, int transponders, int services);

// The largest database the format holds: 255 satellites, 10,000
// transponders, 20,000 services.
QByteArray largestRecords();

} // namespace testsupport
