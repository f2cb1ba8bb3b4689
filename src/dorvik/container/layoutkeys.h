// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QList>
#include <QString>

// The keys of a flash layout file, in the order they are written: the four
// sections "STB Info", "Database Bank", "Share Bank", "Other Flash Bank" and
// the 26 layout fields of a receiver.
struct LayoutKey {
    QString section;
    QString key;
    bool isText;
    // Texts: the most characters, the size of the field in an SSU header.
    // Numbers: the largest value, from 0 up.
    qint64 limit;
};

// The position of each key in layoutKeys().
namespace layoutkey {
enum : qsizetype {
    SystemType, VendorName, ChipName, ProductModel, SoftwareVersion, TotalBanks,
    DbStart, DbBanks, DbVersion, BackupFlag,
    ShareStart, ShareBanks, PowerOnLogoOffset, TvLogoOffset, RadioLogoOffset, DefaultDbOffset,
    LoaderStart, LoaderBanks, App1Start, App1Banks, App2Start, App2Banks,
    WallpaperStart, WallpaperBanks, CaStart, CaBanks,
    Count
};
} // namespace layoutkey

const QList<LayoutKey> &layoutKeys();
QStringList layoutSections();

// The value of key number index of the table, as it stands in the file.
QString layoutValue(const STBInfo &info, qsizetype index);
// Stores a value, as read from a file or typed into the layout dialog, into
// the field of key number index: texts as they are, numbers as whole decimal
// numbers ("" counts 0). False, and the field unchanged, when the field cannot
// hold it: a number with anything but digits in it ("12abc", "-1", "1.5") or
// above the key's limit, a text longer than its limit or with characters a
// layout file (Windows-1252) cannot keep.
bool setLayoutValue(STBInfo &info, qsizetype index, const QString &value);
// The same for a value read from a layout file: numbers up to what the
// receiver's product information can carry (a layout file written at connect
// time holds the receiver's own values), not only what the dialog lets the
// user type.
bool loadLayoutValue(STBInfo &info, qsizetype index, const QString &value);
