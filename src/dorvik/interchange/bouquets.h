// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bouquets of Linux (enigma2) receivers: "bouquets.tv" and
// "bouquets.radio" name the user's bouquets in their order, each line
// "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.NAME.tv\" ORDER BY
// bouquet"; a userbouquet file has a "#NAME" line and one "#SERVICE
// 1:0:TYPE:SID:TSID:ONID:NAMESPACE:0:0:0:" line per service (hexadecimal),
// markers and sub-bouquets between them.
namespace bouquets {

struct ServiceRef {
    int type = 0; // the service list's type
    int serviceId = 0;
    int tsid = 0;
    int onid = 0;
    quint32 ns = 0;
};

struct Bouquet {
    QString fileName;
    QString name;
    QList<ServiceRef> services;
};

QByteArray userBouquetText(const Bouquet &bouquet);
// type: 0 TV, 1 radio.
QByteArray bouquetsText(const QString &name, int type, const QStringList &userBouquets);

struct BouquetList {
    QList<Bouquet> tv;
    QList<Bouquet> radio;
    // Whether a bouquets.tv or bouquets.radio was there at all.
    bool present = false;
    // Lines and files that could not be used, and why.
    int problems = 0;
    QStringList reasons;
};

// Reads bouquets.tv and bouquets.radio in folder and the userbouquet files
// they name. A bouquet file name that would reach outside the folder is
// refused; a missing or unreadable userbouquet is counted.
BouquetList ReadBouquets(const QString &folder);

// One "#SERVICE" reference; nothing when it is no service of the service
// list (a marker, a sub-bouquet, a stream) or cannot be read.
std::optional<ServiceRef> parseServiceRef(const QString &reference, bool *ignorable = nullptr);

} // namespace bouquets
