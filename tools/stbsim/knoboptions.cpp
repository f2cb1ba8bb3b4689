// SPDX-License-Identifier: GPL-3.0-or-later
#include "knoboptions.h"

using namespace Qt::Literals::StringLiterals;

namespace stbsim {

// Each add registers its option with the parser and keeps the knob it sets, so this must run
// before parser.process; apply later walks the same entries. The member's type decides how a value
// is read: bool makes a flag with no value, int a count of zero or more, double a chance from 0 to
// 1, quint32 a seed, QByteArray a text.
KnobOptions::KnobOptions(QCommandLineParser &parser)
{
    add(parser, u"nak-gap-ms"_s, u"Milliseconds between the NAKs that answer the wake-up."_s, &Knobs::nakGapMs);
    add(parser, u"block-behind-ack"_s, u"Send the first product information block right behind the ACK."_s,
        &Knobs::blockBehindAck);
    add(parser, u"frame-naks"_s, u"Refuse the first N good info frames with NAK."_s, &Knobs::frameNaks);
    add(parser, u"request-naks"_s, u"Refuse the first N good transfer requests with NAK."_s, &Knobs::requestNaks);
    add(parser, u"refuse-requests"_s, u"Answer every transfer request with 0xAC."_s, &Knobs::refuseRequests);
    add(parser, u"cancel-requests"_s, u"Answer receive requests with CAN."_s, &Knobs::cancelRequests);
    add(parser, u"refuse-update"_s, u"Accept a send request, then answer 0xAC instead of C."_s,
        &Knobs::refuseInsteadOfC);
    add(parser, u"cancel-after-blocks"_s, u"Send CAN after N data blocks of a transfer."_s,
        &Knobs::transferCancelAfterBlocks);
    add(parser, u"data-naks"_s, u"Refuse the first N good data blocks with NAK."_s, &Knobs::dataBlockNaks);
    add(parser, u"bad-blocks"_s, u"Send the first N data blocks, resends included, with a wrong CRC."_s, &Knobs::badDataBlocks);
    add(parser, u"answer-wait-ms"_s, u"Milliseconds a sent data block waits for its answer before going out again."_s,
        &Knobs::dataAnswerMs);
    add(parser, u"corrupt-bank"_s, u"Write bank N with one byte wrong and report success."_s, &Knobs::corruptBank);
    add(parser, u"block-gap-ms"_s, u"Milliseconds of silence inside a received block before it is refused."_s,
        &Knobs::blockGapMs);
    add(parser, u"fail-update"_s, u"Report every flash write as failed."_s, &Knobs::failVerdict);
    add(parser, u"busy"_s, u"Busy bytes (0xAA) sent while writing the flash."_s, &Knobs::busyBytes);
    add(parser, u"busy-interval"_s, u"Milliseconds between busy bytes."_s, &Knobs::busyIntervalMs);
    add(parser, u"silent"_s, u"Hear everything, answer nothing."_s, &Knobs::silent);
    add(parser, u"silent-in-transfer"_s, u"Accept a transfer request, then say nothing more."_s,
        &Knobs::silentInTransfer);
    add(parser, u"gone-after-requests"_s, u"Hear N transfer requests, then go quiet for good."_s,
        &Knobs::goneAfterRequests);
    // noise, loss and dropout are double members, so apply refuses values outside 0 to 1.
    add(parser, u"noise"_s, u"Chance (0 to 1) of each byte on the line getting a bit flipped."_s, &Knobs::noise);
    add(parser, u"loss"_s, u"Chance (0 to 1) of each byte on the line being lost."_s, &Knobs::loss);
    add(parser, u"dropout"_s, u"Chance (0 to 1) of each byte on the line being the last before it goes dead."_s,
        &Knobs::dropout);
    add(parser, u"dropout-ms"_s, u"Milliseconds the line stays dead after a dropout."_s, &Knobs::dropoutMs);
    // A quint32 member: any value toUInt reads is accepted, with no range check.
    add(parser, u"seed"_s, u"Seed of the noise and loss."_s, &Knobs::noiseSeed);
    add(parser, u"block-pause-ms"_s, u"Milliseconds the receiver stops inside each data block it sends."_s,
        &Knobs::blockPauseMs);
    add(parser, u"block-pause-at"_s, u"Byte of the block the pause comes after (random when not given)."_s,
        &Knobs::blockPauseAt);
    add(parser, u"block-pause-every"_s, u"Pause in one data block of N."_s, &Knobs::blockPauseEvery);
    // A QByteArray member: apply turns the escapes into the bytes and never refuses the value.
    add(parser, u"chatter"_s, u"Text written before each ACK of a data block (\\r and \\n as escapes)."_s,
        &Knobs::chatter);
    add(parser, u"chatter-every"_s, u"Chatter before one ACK of N."_s, &Knobs::chatterEvery);
    add(parser, u"chatter-lead-ms"_s, u"Milliseconds between the chatter and its ACK."_s, &Knobs::chatterLeadMs);
    add(parser, u"restart-after-update-ms"_s,
        u"After the success verdict, deaf and mute for N ms (a restart), then asleep until woken."_s,
        &Knobs::restartAfterVerdictMs);
    add(parser, u"babble-ms"_s, u"Once a transfer begins, stuck printing a byte every N ms."_s, &Knobs::babbleMs);
}

void KnobOptions::add(QCommandLineParser &parser, const QString &name, const QString &help, Target target)
{
    // Only bool members make a flag; every other kind, the text of chatter included, takes a value
    // shown as N in the help.
    QCommandLineOption option = std::holds_alternative<bool Knobs::*>(target)
                                    ? QCommandLineOption(name, help)
                                    : QCommandLineOption(name, help, u"N"_s);
    parser.addOption(option);
    // Entries keep the order of registration, which is the order apply checks them in.
    m_entries.append({option, target});
}

QString KnobOptions::apply(const QCommandLineParser &parser, Knobs &knobs) const
{
    for (const Entry &entry : m_entries) {
        // Each option was made with a single name, so first() is that name, used in the complaint.
        const QString name = entry.option.names().first();
        // An option not given leaves its knob at the value Knobs starts with.
        if (!parser.isSet(entry.option))
            continue;
        const QString value = parser.value(entry.option);
        bool ok = true;
        if (const auto *flag = std::get_if<bool Knobs::*>(&entry.target)) {
            // A flag can only turn its knob on; nothing on the command line turns it off.
            knobs.**flag = true;
        } else if (const auto *count = std::get_if<int Knobs::*>(&entry.target)) {
            const int n = value.toInt(&ok);
            // A non-number or a negative count is refused: --frame-naks -1 gives "--frame-naks
            // does not take -1".
            ok = ok && n >= 0;
            if (ok)
                knobs.**count = n;
        } else if (const auto *chance = std::get_if<double Knobs::*>(&entry.target)) {
            const double p = value.toDouble(&ok);
            // Both ends are allowed, so 0 and 1 pass while 1.5 is refused.
            ok = ok && p >= 0 && p <= 1;
            if (ok)
                knobs.**chance = p;
        } else if (const auto *text = std::get_if<QByteArray Knobs::*>(&entry.target)) {
            // Only the two-character sequences \r and \n are replaced, \r first; any other
            // backslash stays as written.
            knobs.**text = value.toUtf8().replace("\\r", "\r").replace("\\n", "\n");
        } else if (const auto *seed = std::get_if<quint32 Knobs::*>(&entry.target)) {
            // toUInt refuses negatives and numbers too large for 32 bits.
            const quint32 n = value.toUInt(&ok);
            if (ok)
                knobs.**seed = n;
        }
        // Stops at the first bad value; knobs set by earlier entries keep their new values.
        if (!ok)
            return u"--"_s + name + u" does not take "_s + value;
    }
    // An empty string tells the caller every option given was taken.
    return {};
}

} // namespace stbsim
