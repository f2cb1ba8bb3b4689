// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct STBInfo;

// Proof that a file sent into a receiver's flash arrived: the part it was
// written to is read back and compared byte for byte with what was sent.
namespace verify {

// The receive request that reads back what a file of this header wrote,
// and where the file's data starts in what that request returns.
struct ReadBack {
    int fileType = 0;
    int bank = 0;              // for one bank
    qint64 payloadOffset = 0;  // of the sent data inside the returned data
};

// The request for a sent header on a receiver of this layout. Kinds the
// receiver sends back as they are asked for themselves; the small kinds
// inside the share banks that cannot be asked for (system parameters,
// remote keys, GPIO) by reading the share banks. Nothing for a kind that
// cannot be read back at all.
std::optional<ReadBack> readBackFor(const ssu::Header &sent, const STBInfo &info);

// Where the flash first differs from the file.
struct Difference {
    int bank = 0;
    qint64 offset = 0; // inside the bank
};

// Compares the data of the SSU file sent with the one read back (both
// whole files, header and CRC included). The place in the flash comes from
// the header the receiver sent back, where it fixes it, else from the one
// sent. Nothing when every byte that was sent is in the flash.
std::optional<Difference> firstDifference(const QByteArray &sent, const QByteArray &readBack, const ReadBack &how);

// "Verify failed: bank 12 differs from the file at offset 0x1A2B."
QString differenceMessage(const Difference &difference);

// How a read-back ended. Only a flash that differs from the file is a
// failure: a file that cannot be read back, or a receiver that does not send
// it (one that restarts into its new software after the update), leaves the
// write done and unchecked.
enum class Result { Verified, NotVerified, Differs };
// "Written; not verified: " and why.
QString notVerifiedMessage(const QString &why);
// The service record's outcome for a write that was not verified.
inline constexpr char16_t kWrittenNotVerified[] = u"written-not-verified";
inline constexpr char16_t kCannotReadBack[] = u"a file of this kind cannot be read back from the receiver.";
inline constexpr char16_t kNotSentBack[] = u"the receiver did not send its flash back.";

// "Verify after writing" of Send File, kept in the settings file
// ([Transfer] VerifyAfterWriting=1); on unless the file says 0.
bool afterWriting(const QString &settingsFile);
[[nodiscard]] bool setAfterWriting(const QString &settingsFile, bool on);

} // namespace verify
