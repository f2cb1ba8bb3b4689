// stbsim: a virtual receiver on a pseudo-terminal, for trying the link
// without a receiver. It prints the device to point the tool at, then serves
// until SIGINT or SIGTERM.

#include "receiverconfig.h"
#include "virtualreceiver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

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

int serve(const Terminal &terminal, stbsim::VirtualReceiver &receiver)
{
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
            std::perror("stbsim: poll");
            return 1;
        }
        if (ready > 0 && (fds.revents & POLLIN)) {
            const ssize_t n = ::read(terminal.master, buffer, sizeof buffer);
            if (n > 0)
                receiver.receive(QByteArrayView(buffer, n), clock.elapsed());
        }
        receiver.advance(clock.elapsed());
        if (!writeAll(terminal.master, receiver.takeOutput())) {
            std::perror("stbsim: write");
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"stbsim"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"A virtual DVB-S receiver on a pseudo-terminal. Prints the device path, then serves until stopped."_s);
    parser.addHelpOption();
    const QCommandLineOption configOption(u"config"_s, u"Receiver settings from an INI file."_s, u"FILE"_s);
    const QCommandLineOption banksOption(u"banks"_s, u"Total flash banks of 64 KB."_s, u"N"_s);
    parser.addOption(configOption);
    parser.addOption(banksOption);
    parser.process(app);

    STBInfo info = defaultReceiver();
    if (parser.isSet(configOption)) {
        const std::optional<STBInfo> loaded = stbsim::loadReceiverConfig(parser.value(configOption));
        if (!loaded) {
            std::fprintf(stderr, "stbsim: cannot read %s\n", qPrintable(parser.value(configOption)));
            return 2;
        }
        info = *loaded;
    }
    if (parser.isSet(banksOption)) {
        bool ok = false;
        const int banks = parser.value(banksOption).toInt(&ok);
        if (!ok || banks < 1 || banks > 0xFFFF) {
            std::fprintf(stderr, "stbsim: --banks takes a number from 1 to 65535\n");
            return 2;
        }
        info.totalFlashBanks = banks;
    }

    Terminal terminal;
    if (!openTerminal(terminal)) {
        std::perror("stbsim: pseudo-terminal");
        return 1;
    }
    installSignals();
    stbsim::VirtualReceiver receiver(info);
    std::printf("%s\n", terminal.path.constData());
    std::fflush(stdout);
    const int status = serve(terminal, receiver);
    ::close(terminal.slave);
    ::close(terminal.master);
    return status;
}
