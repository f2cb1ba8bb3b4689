// SPDX-License-Identifier: GPL-3.0-or-later
// dorvik-stbsim: a virtual receiver on a pseudo-terminal, for trying the link
// without a receiver. It prints the device to point the tool at, then serves
// until SIGINT or SIGTERM.

#include "knoboptions.h"
#include "receiverconfig.h"
#include "virtualreceiver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

void installSignals()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: poll must return so the loop sees the request.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void makeRaw(int fd)
{
    termios attributes {};
    if (tcgetattr(fd, &attributes) != 0)
        return;
    cfmakeraw(&attributes);
    tcsetattr(fd, TCSANOW, &attributes);
}

struct Terminal {
    int master = -1;
    // Held open so the master does not see a hang-up (and poll spin) while
    // no client has the device open.
    int slave = -1;
    QByteArray path;
};

bool openTerminal(Terminal &terminal)
{
    terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal.master < 0 || grantpt(terminal.master) != 0 || unlockpt(terminal.master) != 0)
        return false;
    const char *name = ptsname(terminal.master);
    if (!name)
        return false;
    terminal.path = name;
    terminal.slave = ::open(name, O_RDWR | O_NOCTTY);
    if (terminal.slave < 0)
        return false;
    makeRaw(terminal.slave);
    makeRaw(terminal.master);
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

bool saveFlash(const QString &path, const QByteArray &flash)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(flash) == flash.size() && file.commit();
}

// After each file the receiver takes or refuses: the image saved, and a
// line on standard error for whoever watches.
void reportWrites(stbsim::VirtualReceiver &receiver, const QString &flashPath, int &writes, QString &refusal)
{
    if (receiver.flashWrites() != writes) {
        writes = receiver.flashWrites();
        std::fprintf(stderr, "dorvik-stbsim: flash written (%d)\n", writes);
        if (!flashPath.isEmpty() && !saveFlash(flashPath, receiver.flash()))
            std::fprintf(stderr, "dorvik-stbsim: cannot write %s\n", qPrintable(flashPath));
    }
    if (receiver.lastRefusal() != refusal) {
        refusal = receiver.lastRefusal();
        std::fprintf(stderr, "dorvik-stbsim: refused: %s\n", qPrintable(refusal));
    }
}

int serve(const Terminal &terminal, stbsim::VirtualReceiver &receiver, const QString &flashPath)
{
    int writes = 0;
    QString refusal;
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    while (!g_stop) {
        const qint64 now = clock.elapsed();
        const qint64 next = receiver.nextEventMs();
        // Wake at least now and then so a stop request is never missed.
        const int timeout = static_cast<int>(std::clamp<qint64>(next == stbsim::VirtualReceiver::kNever
                                                                    ? 200 : next - now, 0, 200));
        pollfd fds{terminal.master, POLLIN, 0};
        const int ready = ::poll(&fds, 1, timeout);
        if (ready < 0 && errno != EINTR) {
            std::perror("dorvik-stbsim: poll");
            return 1;
        }
        if (ready > 0 && (fds.revents & POLLIN)) {
            const ssize_t n = ::read(terminal.master, buffer, sizeof buffer);
            // Bytes that came while the poll waited came before the moment
            // it was to wake for: on a busy machine this process may run
            // late, and a receiver's UART takes bytes as they arrive, not
            // when the program gets round to them. Without this a late
            // wake-up would see a pause inside a block that was never on
            // the line.
            if (n > 0)
                receiver.receive(QByteArrayView(buffer, n), std::min(clock.elapsed(), now + std::max(timeout - 1, 0)));
        }
        receiver.advance(clock.elapsed());
        reportWrites(receiver, flashPath, writes, refusal);
        if (!writeAll(terminal.master, receiver.takeOutput())) {
            std::perror("dorvik-stbsim: write");
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Messages and --version name the program as it is installed, whatever
    // the build calls its file.
    QCoreApplication::setApplicationName(u"dorvik-stbsim"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(DORVIK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A virtual DVB-S receiver on a pseudo-terminal. Prints the device path, then serves until stopped."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configOption(u"config"_s, u"Receiver settings from an INI file."_s, u"FILE"_s);
    const QCommandLineOption banksOption(u"banks"_s, u"Total flash banks of 64 KB."_s, u"N"_s);
    const QCommandLineOption flashOption(
        u"flash"_s, u"Flash image: loaded at start when the file exists, saved after every file written."_s, u"FILE"_s);
    const QCommandLineOption saveConfigOption(u"save-config"_s, u"Write the receiver settings to FILE and stop."_s,
                                              u"FILE"_s);
    parser.addOption(configOption);
    parser.addOption(banksOption);
    parser.addOption(flashOption);
    parser.addOption(saveConfigOption);
    const stbsim::KnobOptions knobOptions(parser);
    parser.process(app);

    STBInfo info = defaultReceiver();
    if (parser.isSet(configOption)) {
        const std::optional<STBInfo> loaded = stbsim::loadReceiverConfig(parser.value(configOption));
        if (!loaded) {
            std::fprintf(stderr, "dorvik-stbsim: cannot read %s\n", qPrintable(parser.value(configOption)));
            return 2;
        }
        info = *loaded;
    }
    if (parser.isSet(banksOption)) {
        bool ok = false;
        const int banks = parser.value(banksOption).toInt(&ok);
        if (!ok || banks < 1 || banks > 0xFFFF) {
            std::fprintf(stderr, "dorvik-stbsim: --banks takes a number from 1 to 65535\n");
            return 2;
        }
        info.totalFlashBanks = banks;
    }

    if (parser.isSet(saveConfigOption)) {
        if (stbsim::saveReceiverConfig(parser.value(saveConfigOption), info))
            return 0;
        std::fprintf(stderr, "dorvik-stbsim: cannot write %s\n", qPrintable(parser.value(saveConfigOption)));
        return 1;
    }
    stbsim::VirtualReceiver::Knobs knobs;
    if (const QString bad = knobOptions.apply(parser, knobs); !bad.isEmpty()) {
        std::fprintf(stderr, "dorvik-stbsim: %s\n", qPrintable(bad));
        return 2;
    }
    stbsim::VirtualReceiver receiver(info, knobs);
    const QString flashPath = parser.value(flashOption);
    if (!flashPath.isEmpty() && QFileInfo::exists(flashPath)) {
        QFile image(flashPath);
        if (!image.open(QIODevice::ReadOnly) || image.size() > receiver.flash().size()) {
            std::fprintf(stderr, "dorvik-stbsim: %s is no flash image of at most %lld bytes\n", qPrintable(flashPath),
                         static_cast<long long>(receiver.flash().size()));
            return 2;
        }
        const QByteArray bytes = image.readAll();
        receiver.flash().replace(0, bytes.size(), bytes);
    }

    Terminal terminal;
    if (!openTerminal(terminal)) {
        std::perror("dorvik-stbsim: pseudo-terminal");
        return 1;
    }
    installSignals();
    std::printf("%s\n", terminal.path.constData());
    std::fflush(stdout);
    const int status = serve(terminal, receiver, flashPath);
    ::close(terminal.slave);
    ::close(terminal.master);
    return status;
}
