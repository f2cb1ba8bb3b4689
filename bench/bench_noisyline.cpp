// SPDX-License-Identifier: GPL-3.0-or-later
// Transfers over a noisy line modelled at 115200 baud, 8N1, on virtual time:
// a hundred sends and a hundred receives, each with its own seed, at one
// flipped bit in 5,000 bytes and one lost byte in 10,000, then at one in
// 1,000 and one in 2,000. Each transfer's line time is set beside that of
// the same transfer on a clean line. A transfer counts as delivered when the
// bytes arrived whole and the engine says so; any other end must come with a
// message, and none may claim success with wrong bytes.
//
// The mark (at least 99 of 100 receives and all sends delivered within 1.5
// times the clean time) is measured on a 512 KB file. A block of 1029 bytes
// is hit at the lower rate with a chance of about 0.27, so a block takes 1.36
// sends on average before any waiting; the retries alone spread the ratio
// with a standard deviation of about 0.03 over 512 blocks, but of about 0.09
// over the 64 blocks of one bank, where "99 of 100 within 1.5x" is out of
// reach whatever the engines do. The one-bank figures are shown for
// comparison only.
//
// The receiver can be made to behave as real hardware does, in every run:
// --with pause (25 ms at a random byte of every block it sends), chatter
// ("." before every ACK), text (a line of text before one ACK in three, the
// ACK 300 ms behind it), adapter (a USB adapter with a 16 ms latency timer
// and 10 ms of jitter) or lowlatency (the same adapter at 1 ms). Connects
// over the noisy line are counted too (mark: every one).
//
// Usage: bench_noisyline [runs [--marks-only]] [--with KNOB]   (100 runs by
// default; --marks-only runs the 512 KB cases at the lower rate alone). Exits
// 1 while a mark is missed.
#include "linksupport.h"

#include "link/connect.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using Knobs = stbsim::VirtualReceiver::Knobs;

namespace {

constexpr double kRatioMark = 1.5;
constexpr double kLongestMark = 600;

// What --with sets for every run.
Knobs g_receiver;
bench::Adapter g_adapter;

bool setWith(const std::string &knob)
{
    if (knob == "pause") {
        g_receiver.blockPauseMs = 25;
    } else if (knob == "chatter") {
        g_receiver.chatter = ".";
    } else if (knob == "text") {
        g_receiver.chatter = "Writing flash...\r\n";
        g_receiver.chatterEvery = 3;
        g_receiver.chatterLeadMs = 300;
    } else if (knob == "adapter") {
        g_adapter = {16, 10, 1};
    } else if (knob == "lowlatency") {
        g_adapter = {1, 1, 1};
    } else {
        return false;
    }
    return true;
}

// Connects over the noisy line, from the wake-up on: how many come through.
void measureConnects(int runs, double noise, double loss)
{
    int connected = 0;
    std::map<std::string, int> endings;
    for (int n = 0; n < runs; ++n) {
        Knobs knobs = g_receiver;
        knobs.noise = noise;
        knobs.loss = loss;
        knobs.noiseSeed = quint32(n + 1);
        stbsim::VirtualReceiver receiver(defaultReceiver(), knobs);
        stbsim::PacedLine line(receiver);
        line.setAdapter(g_adapter.latencyMs, g_adapter.jitterMs, g_adapter.seed + quint32(n));
        bench::MessageLog prompt;
        std::atomic_bool cancelled{false};
        LinkHooks hooks(cancelled);
        hooks.comm.strCommDevice = u"sim"_s;
        const ConnectReply reply = ReadReceiverInfo(line, line, prompt, hooks);
        if (reply.result == ConnectResult::Connected && reply.info.productModel == defaultReceiver().productModel)
            ++connected;
        else
            ++endings[prompt.first.toStdString()];
    }
    std::printf("connect        bit 1/%-4.0f byte 1/%-5.0f: %3d of %d connected\n", 1 / noise, 1 / loss, connected,
                runs);
    for (const auto &[message, count] : endings)
        std::printf("    ended %d times with \"%s\"\n", count, message.c_str());
    std::fflush(stdout);
}

// The default receiver with a first application of `banks` banks, so a
// file of that size can be sent and asked for.
STBInfo receiverFor(int banks)
{
    STBInfo info = defaultReceiver();
    info.app1Banks = banks;
    return info;
}

bench::Transfer sendOnce(const QString &folder, const Knobs &line, int banks, int n)
{
    const STBInfo info = receiverFor(banks);
    stbsim::VirtualReceiver receiver(info, g_receiver);
    receiver.flash() = bench::pattern(receiver.flash().size(), quint32(n));
    const QByteArray file = stbsim::flashFile(info, bench::pattern(receiver.flash().size(), quint32(n + 1000)),
                                              ssu::FirstApplication);
    QByteArray expected = receiver.flash();
    expected.replace(qsizetype(info.app1Start) * ssu::kBankSize, qsizetype(banks) * ssu::kBankSize,
                     file.mid(ssu::kHeaderSize, qsizetype(banks) * ssu::kBankSize));
    return bench::sendFile(receiver, line, file, expected, folder, g_adapter);
}

bench::Transfer receiveOnce(const QString &folder, const Knobs &line, int banks, int n)
{
    stbsim::VirtualReceiver receiver(receiverFor(banks), g_receiver);
    receiver.flash() = bench::pattern(receiver.flash().size(), quint32(n + 2000));
    return bench::receiveFile(receiver, line, ssu::FirstApplication, 0, folder, g_adapter);
}

struct Case {
    const char *way;
    int banks;
    double noise;
    double loss;
    // The share of runs that must be delivered within kRatioMark; 0: only
    // that every run ends soundly.
    double mark;
};

// Prints one case; true when it met its mark.
bool measure(const Case &c, const QString &folder, int runs)
{
    const bool sending = std::string(c.way) == "send";
    int delivered = 0, withMessage = 0, silent = 0, wrong = 0, open = 0, slow = 0;
    double worstRatio = 0, longest = 0, total = 0, ratioSum = 0, floorSum = 0;
    std::vector<std::string> notes;
    std::map<std::string, int> endings; // the first message of runs that ended without the file
    for (int n = 0; n < runs; ++n) {
        const auto once = sending ? sendOnce : receiveOnce;
        const bench::Transfer clean = once(folder, Knobs{}, c.banks, n);
        Knobs line;
        line.noise = c.noise;
        line.loss = c.loss;
        line.noiseSeed = quint32(n + 1);
        const bench::Transfer noisy = once(folder, line, c.banks, n);
        const double ratio = noisy.lineSeconds / clean.lineSeconds;
        longest = std::max(longest, noisy.lineSeconds);
        total += noisy.lineSeconds;
        open += noisy.portClosed ? 0 : 1;
        // The time the retries alone cost: each one a block and its answer
        // more on the line, with no waiting at all.
        const double floor =
            (clean.lineSeconds + noisy.retries * double(xmodem::kBlockSize + 1) / stbsim::PacedLine::k115200Baud8N1)
            / clean.lineSeconds;
        if (noisy.delivered) {
            ++delivered;
            ratioSum += ratio;
            floorSum += floor;
            worstRatio = std::max(worstRatio, ratio);
            if (ratio > kRatioMark) {
                ++slow;
                if (c.mark > 0)
                    notes.push_back("seed " + std::to_string(n + 1) + ": " + std::to_string(ratio).substr(0, 5)
                                    + "x (" + std::to_string(noisy.retries) + " retries, alone "
                                    + std::to_string(floor).substr(0, 5) + "x)");
            }
        } else if (noisy.outcome == transfer::Outcome::Updated || noisy.outcome == transfer::Outcome::Received) {
            ++wrong;
            notes.push_back("seed " + std::to_string(n + 1) + ": WRONG BYTES");
        } else if (noisy.messages > 0) {
            ++withMessage;
            ++endings[noisy.firstMessage.toStdString()];
            if (c.mark > 0)
                notes.push_back("seed " + std::to_string(n + 1) + ": " + noisy.firstMessage.toStdString());
        } else {
            ++silent;
            notes.push_back("seed " + std::to_string(n + 1) + ": ended without a message");
        }
    }
    std::printf("%-7s %3d KB, bit 1/%-4.0f byte 1/%-5.0f: %3d of %d delivered (%d over %.1fx clean time, mean %.3fx, "
                "retries alone %.3fx, worst %.3fx), %d ended with a message, %d silent, %d wrong bytes, "
                "%d port left open; mean %.1f s, longest %.1f s%s\n",
                c.way, c.banks * 64, 1 / c.noise, 1 / c.loss, delivered, runs, slow, kRatioMark,
                delivered > 0 ? ratioSum / delivered : 0.0, delivered > 0 ? floorSum / delivered : 0.0, worstRatio,
                withMessage, silent, wrong, open,
                total / runs, longest, c.mark > 0 ? "" : " (ends only)");
    for (const auto &[message, count] : endings)
        std::printf("    ended %d times with \"%s\"\n", count, message.c_str());
    for (const std::string &note : notes)
        std::printf("    %s\n", note.c_str());
    std::fflush(stdout);
    const bool sound = silent == 0 && wrong == 0 && open == 0 && longest <= kLongestMark;
    return sound && (c.mark <= 0 || delivered - slow >= int(c.mark * runs + 0.5));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    int runs = 100;
    bool marksOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--marks-only") {
            marksOnly = true;
        } else if (arg == "--with" && i + 1 < argc) {
            if (!setWith(argv[++i])) {
                std::fprintf(stderr, "bench_noisyline: no knob %s\n", argv[i]);
                return 2;
            }
        } else {
            runs = std::max(1, std::atoi(argv[i]));
        }
    }
    const Case cases[] = {
        {"receive", 8, 1.0 / 5000, 1.0 / 10000, 0.99},
        {"send", 8, 1.0 / 5000, 1.0 / 10000, 1.0},
        {"receive", 1, 1.0 / 5000, 1.0 / 10000, 0},
        {"send", 1, 1.0 / 5000, 1.0 / 10000, 0},
        {"receive", 8, 1.0 / 1000, 1.0 / 2000, 0},
        {"send", 8, 1.0 / 1000, 1.0 / 2000, 0},
    };
    measureConnects(runs, 1.0 / 5000, 1.0 / 10000);
    bool ok = true;
    for (const Case &c : cases)
        if (c.mark > 0 || !marksOnly)
            ok &= measure(c, folder.path(), runs);
    return ok ? 0 : 1;
}
