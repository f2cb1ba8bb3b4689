// SPDX-License-Identifier: GPL-3.0-or-later
// Transfers of one 64 KB bank over a noisy line modelled at 115200 baud, 8N1,
// on virtual time: a hundred sends and a hundred receives, each with its own
// seed, at one flipped bit in 5,000 bytes and one lost byte in 10,000, then
// at one in 1,000 and one in 2,000. Each transfer's line time is set beside
// that of the same transfer on a clean line. A transfer counts as delivered
// when the bytes arrived whole and the engine says so; any other end must
// come with a message, and none may claim success with wrong bytes.
#include "flashmap.h"
#include "link/requests.h"
#include "link/transfer.h"
#include "link/xmodem.h"
#include "pacedline.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "virtualreceiver.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using Knobs = stbsim::VirtualReceiver::Knobs;

namespace {

constexpr int kRuns = 100;

class Counting final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override
    {
        ++messages;
        return prompt::defaultAnswerOf(message);
    }
    int messages = 0;
};

QByteArray pattern(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

void wake(stbsim::PacedLine &line)
{
    line.open(u"sim"_s, SerialSettings{});
    line.write("Link\r");
    line.waitForInput(2000);
    line.sleep(50);
    line.clear();
    const char ack = static_cast<char>(xmodem::kAck);
    line.write(QByteArrayView(&ack, 1));
    line.close();
}

enum class End { Delivered, EndedWithMessage, Silent, WrongBytes };

struct Run {
    End end = End::Silent;
    double seconds = 0;
    bool portClosed = true;
};

Run sendOnce(const QString &folder, const Knobs &line, int n)
{
    const STBInfo info = defaultReceiver();
    stbsim::VirtualReceiver receiver(info, Knobs{});
    stbsim::PacedLine port(receiver);
    wake(port);
    receiver.setLineKnobs(line);
    const int bank = n % info.totalFlashBanks;
    const QByteArray before = pattern(receiver.flash().size(), quint32(n));
    receiver.flash() = before;
    const QByteArray file = stbsim::flashFile(info, pattern(before.size(), quint32(n + 1000)), ssu::SpecifiedBank, bank);
    const QString path = folder + u"/send.ssu"_s;
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(file);
    out.close();
    QByteArray expected = before;
    expected.replace(qsizetype(bank) * ssu::kBankSize, ssu::kBankSize, file.mid(ssu::kHeaderSize, ssu::kBankSize));

    Counting prompt;
    std::atomic_bool cancelled{false};
    const qint64 start = port.nowNs();
    port.open(u"sim"_s, SerialSettings{});
    const auto request = linkrequest::RequestSend(port, port, prompt, file.left(ssu::kHeaderSize), cancelled);
    port.close();
    XModemTransfer engine(port, port, prompt, cancelled, u"sim"_s, SerialSettings{});
    if (request == linkrequest::RequestResult::Accepted)
        engine.SendFile(path, QString(), transfer::kSendLimit);
    Run run;
    run.seconds = double(port.nowNs() - start) / 1e9;
    run.portClosed = !port.isOpen();
    if (engine.outcome() == transfer::Outcome::Updated)
        run.end = receiver.flash() == expected ? End::Delivered : End::WrongBytes;
    else
        run.end = prompt.messages > 0 ? End::EndedWithMessage : End::Silent;
    return run;
}

Run receiveOnce(const QString &folder, const Knobs &line, int n)
{
    const STBInfo info = defaultReceiver();
    stbsim::VirtualReceiver receiver(info, Knobs{});
    receiver.flash() = pattern(receiver.flash().size(), quint32(n + 2000));
    stbsim::PacedLine port(receiver);
    wake(port);
    receiver.setLineKnobs(line);
    const int bank = (n * 7) % info.totalFlashBanks;
    const QString path = folder + u"/received.ssu"_s;

    Counting prompt;
    std::atomic_bool cancelled{false};
    const qint64 start = port.nowNs();
    port.open(u"sim"_s, SerialSettings{});
    const auto request =
        linkrequest::RequestReceive(port, port, prompt, linkrequest::kSpecifiedBank, bank, path, cancelled);
    port.close();
    XModemTransfer engine(port, port, prompt, cancelled, u"sim"_s, SerialSettings{});
    if (request == linkrequest::RequestResult::Accepted)
        engine.ReceiveFile(path);
    QFile in(path);
    const QByteArray received = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    Run run;
    run.seconds = double(port.nowNs() - start) / 1e9;
    run.portClosed = !port.isOpen();
    if (engine.outcome() == transfer::Outcome::Received)
        run.end = received == stbsim::flashFile(info, receiver.flash(), ssu::SpecifiedBank, bank) ? End::Delivered
                                                                                                   : End::WrongBytes;
    else
        run.end = prompt.messages > 0 ? End::EndedWithMessage : End::Silent;
    return run;
}

// Prints one way at one noise level; true when it met its mark.
template<typename Once>
bool measure(const char *what, const QString &folder, double noise, double loss, bool strict, Once once)
{
    int delivered = 0, withMessage = 0, silent = 0, wrong = 0, open = 0, slow = 0;
    double worstRatio = 0, longest = 0, total = 0;
    for (int n = 0; n < kRuns; ++n) {
        const Run clean = once(folder, Knobs{}, n);
        Knobs line;
        line.noise = noise;
        line.loss = loss;
        line.noiseSeed = quint32(n + 1);
        const Run noisy = once(folder, line, n);
        const double ratio = noisy.seconds / clean.seconds;
        longest = std::max(longest, noisy.seconds);
        total += noisy.seconds;
        open += noisy.portClosed ? 0 : 1;
        switch (noisy.end) {
        case End::Delivered:
            ++delivered;
            worstRatio = std::max(worstRatio, ratio);
            if (ratio > 1.5)
                ++slow;
            break;
        case End::EndedWithMessage: ++withMessage; break;
        case End::Silent: ++silent; break;
        case End::WrongBytes: ++wrong; break;
        }
    }
    std::printf("%-8s bit 1/%-5.0f byte 1/%-5.0f: %3d of %d delivered (%d over 1.5x clean time, worst %.2fx), "
                "%d ended with a message, %d silent, %d wrong bytes, %d port left open; mean %.1f s, longest %.1f s\n",
                what, 1 / noise, 1 / loss, delivered, kRuns, slow, worstRatio, withMessage, silent, wrong, open,
                total / kRuns, longest);
    std::fflush(stdout);
    const bool sound = silent == 0 && wrong == 0 && open == 0 && longest <= 600;
    return strict ? sound && delivered - slow >= (std::string_view(what) == "send" ? kRuns : kRuns - 1) : sound;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    bool ok = true;
    ok &= measure("receive", folder.path(), 1.0 / 5000, 1.0 / 10000, true, receiveOnce);
    ok &= measure("send", folder.path(), 1.0 / 5000, 1.0 / 10000, true, sendOnce);
    ok &= measure("receive", folder.path(), 1.0 / 1000, 1.0 / 2000, false, receiveOnce);
    ok &= measure("send", folder.path(), 1.0 / 1000, 1.0 / 2000, false, sendOnce);
    return ok ? 0 : 1;
}
