#pragma once

#include "link/stbinfo.h"

#include <QList>
#include <QString>

// The keys of a flash layout file, in the order they are written: the four
// sections "STB Info", "Database Bank", "Share Bank", "Other Flash Bank" and
// the 26 layout fields of a receiver.
struct LayoutKey {
    QString section;
    QString key;
    bool isText;
};

const QList<LayoutKey> &layoutKeys();
QStringList layoutSections();

// The value of key number index of the table, as it stands in the file.
QString layoutValue(const STBInfo &info, qsizetype index);
// Stores a value read from a file into the field of key number index: texts
// as they are, numbers as whole numbers (false when the text is not one).
bool setLayoutValue(STBInfo &info, qsizetype index, const QString &value);
