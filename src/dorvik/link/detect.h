// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Finding the receiver: the wake-up tried on every serial port the system
// lists, one at a time. A port where a receiver answers is asked for its
// product information and told goodbye, so the receiver is left as found;
// the others are held no longer than the wake-up needs.
namespace detect {

// Two "Link" texts: about 5 s on a port where nothing answers.
inline constexpr int kWakeAttempts = 2;

struct Found {
    QString port;
    QString vendor;
    QString model;
};

// The ports the system lists, by the names the link opens them with.
QStringList SystemPorts();

// Tries each port in turn with the line settings text; trying is told of
// each port before it is tried. Messages of the exchanges are not shown.
QList<Found> FindReceivers(const QStringList &ports, const QString &settings, SerialPort &port, Clock &clock,
                           const std::atomic_bool &cancelled,
                           const std::function<void(const QString &port)> &trying = {});

// "ttyUSB0: quillmar pelorine" for each; "No receiver answered on N
// ports." when there is none.
QStringList Describe(const QList<Found> &found, int portsTried);

} // namespace detect
