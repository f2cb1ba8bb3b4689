// SPDX-License-Identifier: GPL-3.0-or-later
// How much of the line the link uses: a 1 MB file sent to and received from
// the virtual receiver over a line modelled at 115200 baud, 8N1 (11,520
// bytes a second), on virtual time. The figure is the file's bytes over what
// the line could carry in the time the transfer took, request to verdict.
// 1K-XModem cannot pass 1024 / 1030 (block framing and the ACK): 99.4%.
// A backup of the whole default receiver (every part its layout names, one
// request each) must stay within 2% of the time its files' bytes need.
#include "linksupport.h"

#include "link/backup.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBanks = 16; // 1 MB of flash
constexpr double kTarget = 0.97;
constexpr double kBackupTarget = 0.98;

// The default receiver with a first application of exactly 1 MB.
STBInfo benchReceiver()
{
    STBInfo info = defaultReceiver();
    info.app1Banks = kBanks;
    return info;
}

struct Figure {
    qint64 bytes = 0;
    double lineSeconds = 0;
    double wallSeconds = 0;
    bool ok = false;
};

void report(const char *what, const Figure &f, double target = kTarget)
{
    const double capacity = f.lineSeconds * stbsim::PacedLine::k115200Baud8N1;
    const double use = capacity > 0 ? f.bytes / capacity : 0;
    std::printf("%-13s %8lld bytes in %7.2f s of line time: %5.1f%% of the line (target %.0f%%)%s; %.2f s to run\n",
                what, static_cast<long long>(f.bytes), f.lineSeconds, use * 100, target * 100,
                f.ok ? "" : ", TRANSFER FAILED", f.wallSeconds);
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Figure benchSend(const QString &folder, const bench::Adapter &adapter = {}, int *retries = nullptr)
{
    const STBInfo info = benchReceiver();
    stbsim::VirtualReceiver receiver(info);
    const QByteArray file = stbsim::flashFile(info, bench::pattern(qint64(info.totalFlashBanks) * ssu::kBankSize, 7),
                                              ssu::FirstApplication);
    QByteArray expected = receiver.flash();
    expected.replace(qsizetype(info.app1Start) * ssu::kBankSize, qsizetype(kBanks) * ssu::kBankSize,
                     file.mid(ssu::kHeaderSize, qsizetype(kBanks) * ssu::kBankSize));
    const auto wall = std::chrono::steady_clock::now();
    const bench::Transfer t = bench::sendFile(receiver, {}, file, expected, folder, adapter);
    if (retries)
        *retries = t.retries;
    return {file.size(), t.lineSeconds, since(wall), t.delivered};
}

Figure benchReceive(const QString &folder, const bench::Adapter &adapter = {}, int *retries = nullptr)
{
    const STBInfo info = benchReceiver();
    stbsim::VirtualReceiver receiver(info);
    receiver.flash() = bench::pattern(receiver.flash().size(), 9);
    const auto wall = std::chrono::steady_clock::now();
    const bench::Transfer t = bench::receiveFile(receiver, {}, ssu::FirstApplication, 0, folder, adapter);
    if (retries)
        *retries = t.retries;
    return {stbsim::flashFile(info, receiver.flash(), ssu::FirstApplication).size(), t.lineSeconds, since(wall),
            t.delivered};
}

// Every part of the default receiver read into a backup folder over one
// link: the bytes are those of the files the backup holds.
Figure benchBackup(const QString &folder)
{
    const STBInfo info = defaultReceiver();
    stbsim::VirtualReceiver receiver(info);
    receiver.flash() = bench::pattern(receiver.flash().size(), 11);
    stbsim::PacedLine line(receiver);
    bench::wake(line);
    bench::MessageLog prompt;
    std::atomic_bool cancelled{false};
    flashpart::Link link{line, line, prompt, cancelled, u"sim"_s, SerialSettings{}, {}};
    const QString dir = folder + u"/backup"_s;
    const qint64 start = line.nowNs();
    const auto wall = std::chrono::steady_clock::now();
    const backup::Result result = backup::run(link, info, dir, false);
    Figure f{0, double(line.nowNs() - start) / 1e9, since(wall), result == backup::Result::Done};
    for (const backupset::Part &part : backupset::partsOf(info)) {
        const QByteArray expected = stbsim::flashFile(info, receiver.flash(), part.fileType, part.bank);
        QFile file(dir + u'/' + backupset::fileNameOf(part));
        f.ok = f.ok && file.open(QIODevice::ReadOnly) && file.readAll() == expected;
        f.bytes += expected.size();
    }
    return f;
}

bool met(const Figure &f, double target = kTarget)
{
    return f.ok && f.bytes >= f.lineSeconds * stbsim::PacedLine::k115200Baud8N1 * target;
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
    const Figure backedUp = benchBackup(folder.path());
    report("backup", backedUp, kBackupTarget);

    // Behind a USB serial adapter: its latency timer as shipped (16 ms),
    // with 10 ms of bus jitter on top, where no block may be misjudged; and
    // as low latency sets it (1 ms), where the line must be used as well as
    // without one.
    bool adapterOk = true;
    const struct {
        const char *what;
        bench::Adapter adapter;
        double target;
    } adapters[] = {
        {"16 ms", {16, 0, 1}, 0},
        {"16+10ms", {16, 10, 1}, 0},
        {"1 ms", {1, 1, 1}, kTarget},
    };
    for (const auto &a : adapters) {
        int sendRetries = 0, receiveRetries = 0;
        const Figure s16 = benchSend(folder.path(), a.adapter, &sendRetries);
        report((std::string("send ") + a.what).c_str(), s16, a.target);
        const Figure r16 = benchReceive(folder.path(), a.adapter, &receiveRetries);
        report((std::string("recv ") + a.what).c_str(), r16, a.target);
        std::printf("         retries with a %s adapter: send %d, receive %d (target 0)\n", a.what, sendRetries,
                    receiveRetries);
        adapterOk = adapterOk && s16.ok && r16.ok && sendRetries == 0 && receiveRetries == 0
                    && (a.target <= 0 || (met(s16, a.target) && met(r16, a.target)));
    }
    return met(sent) && met(received) && met(backedUp, kBackupTarget) && adapterOk ? 0 : 1;
}
