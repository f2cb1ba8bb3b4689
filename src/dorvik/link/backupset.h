// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A backup of a receiver's flash: one SSU file for every part its layout
// names, and every bank no part covers, beside a manifest that says whose
// flash it is, when it was read, and what each file holds. The manifest is
// rewritten after every part, so an interrupted backup says which parts it
// still lacks.
namespace backupset {

// A part of the flash as the receiver is asked for it.
struct Part {
    QString kind;      // "loader", "app1", ..., "bank-48": also the file's name
    int fileType = 0;  // asked for
    int bank = 0;      // for one bank
    int firstBank = 0; // the banks the part lies in
    int bankCount = 0;
};

// The parts of a receiver of this layout, in the order they are read.
QList<Part> partsOf(const STBInfo &layout);
QString fileNameOf(const Part &part);

struct File {
    Part part;
    bool present = false; // read whole; otherwise still missing
    qint64 size = 0;
    QString crc; // the CRC-32 the file ends with, 8 hex digits
};

struct Manifest {
    STBInfo receiver;
    QDateTime date; // UTC, when the backup was started
    QList<File> files;

    QStringList missing() const;
    const File *find(const QString &kind) const;
};

inline constexpr char kManifestName[] = "manifest.json";

QByteArray toJson(const Manifest &manifest);
// Nothing, and why, when the text is no manifest of ours.
std::optional<Manifest> fromJson(const QByteArray &json, QString *why);

// The manifest of a folder; why says what is wrong when there is none.
std::optional<Manifest> readManifest(const QString &dir, QString *why);
[[nodiscard]] bool writeManifest(const QString &dir, const Manifest &manifest);

// What makes a receiver another than the one a backup was taken of: the
// vendor, the model, the chip and the flash layout, by name; empty when
// the same.
QStringList differences(const STBInfo &backedUp, const STBInfo &receiver);

// Whether a file of the backup holds what the manifest says: its size, its
// CRC (the one it ends with, and that it is right), its kind and its banks.
// "" when it does, else the first thing that is wrong.
QString checkFile(const QString &dir, const File &file);

} // namespace backupset
