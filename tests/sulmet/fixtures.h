// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QByteArray>

namespace fixtures {

// A whole SSU file: texts, the given type, bank and offset, a payload of
// filler bytes, the right length field and CRC.
inline QByteArray ssuFile(int type, qsizetype payloadSize = 1000, int startBank = 0, quint32 offset = 0)
{
    QByteArray file(ssu::kHeaderSize, '\0');
    file.replace(0, 8, "quillmar");
    file.replace(16, 3, "731");
    file.replace(24, 8, "pelorine");
    file.replace(40, 5, "0.01a");
    file[ssu::field::kFileType] = static_cast<char>(type);
    file[ssu::field::kStartBank] = static_cast<char>(startBank);
    file[ssu::field::kDbVersion] = 1;
    file += testsupport::patternBytes(payloadSize, static_cast<quint32>(payloadSize + type));
    file += QByteArray(ssu::kCrcSize, '\0');
    auto *bytes = reinterpret_cast<std::uint8_t *>(file.data());
    ssu::writeBigEndian32(bytes + ssu::field::kFileLength, static_cast<std::uint32_t>(file.size()));
    ssu::writeBigEndian32(bytes + ssu::field::kFileDataOffset, offset);
    ssu::writeCrc(file);
    return file;
}

// Sets a header byte and keeps the CRC right, so only that byte is wrong.
inline QByteArray withByte(QByteArray file, int at, int value)
{
    file[at] = static_cast<char>(value);
    ssu::writeCrc(file);
    return file;
}

inline std::uint32_t be32(const QByteArray &bytes, int offset)
{
    return ssu::readBigEndian32(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + offset);
}

} // namespace fixtures
