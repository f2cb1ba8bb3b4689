// SPDX-License-Identifier: GPL-3.0-or-later
// How much of the line the link uses: a 1 MB file sent to and received from
// the virtual receiver over a line modelled at 115200 baud, 8N1 (11,520
// bytes a second), on virtual time. The figure is the file's bytes over what
// the line could carry in the time the transfer took, request to verdict.
// 1K-XModem cannot pass 1024 / 1030 (block framing and the ACK): 99.4%.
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

#include <atomic>
#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBanks = 16; // 1 MB of flash

// The outcome is read from the engine; its messages would only clutter.
class Quiet final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override { return prompt::defaultAnswerOf(message); }
};
constexpr double kTarget = 0.97;

// The default receiver with a first application of exactly 1 MB.
STBInfo benchReceiver()
{
    STBInfo info = defaultReceiver();
    info.app1Banks = kBanks;
    return info;
}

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

// The receiver takes frames once woken.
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

struct Figure {
    qint64 bytes = 0;
    double lineSeconds = 0;
    double wallSeconds = 0;
    bool ok = false;
};

void report(const char *what, const Figure &f)
{
    const double capacity = f.lineSeconds * stbsim::PacedLine::k115200Baud8N1;
    const double use = capacity > 0 ? f.bytes / capacity : 0;
    std::printf("%-8s %8lld bytes in %7.2f s of line time: %5.1f%% of the line (target %.0f%%)%s; %.2f s to run\n",
                what, static_cast<long long>(f.bytes), f.lineSeconds, use * 100, kTarget * 100,
                f.ok ? "" : ", TRANSFER FAILED", f.wallSeconds);
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Figure benchSend(const QString &folder)
{
    const STBInfo info = benchReceiver();
    stbsim::VirtualReceiver receiver(info);
    stbsim::PacedLine line(receiver);
    wake(line);

    const QByteArray file = stbsim::flashFile(info, pattern(qint64(info.totalFlashBanks) * ssu::kBankSize, 7),
                                              ssu::FirstApplication);
    const QString path = folder + u"/send.ssu"_s;
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(file);
    out.close();

    Quiet prompt;
    std::atomic_bool cancelled{false};
    const auto wall = std::chrono::steady_clock::now();
    const qint64 start = line.nowNs();
    line.open(u"sim"_s, SerialSettings{});
    const auto request = linkrequest::RequestSend(line, line, prompt, file.left(ssu::kHeaderSize), cancelled);
    line.close();
    XModemTransfer engine(line, line, prompt, cancelled, u"sim"_s, SerialSettings{});
    if (request == linkrequest::RequestResult::Accepted)
        engine.SendFile(path, QString(), transfer::kSendLimit);

    Figure f;
    f.bytes = file.size();
    f.lineSeconds = static_cast<double>(line.nowNs() - start) / 1e9;
    f.wallSeconds = since(wall);
    f.ok = engine.outcome() == transfer::Outcome::Updated
           && receiver.flash().mid(info.app1Start * ssu::kBankSize, kBanks * ssu::kBankSize)
                  == file.mid(ssu::kHeaderSize, kBanks * ssu::kBankSize);
    return f;
}

Figure benchReceive(const QString &folder)
{
    const STBInfo info = benchReceiver();
    stbsim::VirtualReceiver receiver(info);
    receiver.flash() = pattern(receiver.flash().size(), 9);
    stbsim::PacedLine line(receiver);
    wake(line);

    const QString path = folder + u"/received.ssu"_s;
    Quiet prompt;
    std::atomic_bool cancelled{false};
    const auto wall = std::chrono::steady_clock::now();
    const qint64 start = line.nowNs();
    line.open(u"sim"_s, SerialSettings{});
    const auto request =
        linkrequest::RequestReceive(line, line, prompt, ssu::FirstApplication, 0, path, cancelled);
    line.close();
    XModemTransfer engine(line, line, prompt, cancelled, u"sim"_s, SerialSettings{});
    if (request == linkrequest::RequestResult::Accepted)
        engine.ReceiveFile(path);

    QFile in(path);
    const QByteArray received = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    Figure f;
    f.bytes = received.size();
    f.lineSeconds = static_cast<double>(line.nowNs() - start) / 1e9;
    f.wallSeconds = since(wall);
    f.ok = engine.outcome() == transfer::Outcome::Received
           && received == stbsim::flashFile(info, receiver.flash(), ssu::FirstApplication);
    return f;
}

bool met(const Figure &f)
{
    return f.ok && f.bytes >= f.lineSeconds * stbsim::PacedLine::k115200Baud8N1 * kTarget;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const Figure sent = benchSend(folder.path());
    report("send", sent);
    const Figure received = benchReceive(folder.path());
    report("receive", received);
    return met(sent) && met(received) ? 0 : 1;
}
