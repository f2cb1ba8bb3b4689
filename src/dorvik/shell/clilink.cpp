// SPDX-License-Identifier: GPL-3.0-or-later
#include "clilink.h"

#include "container/downloadrule.h"
#include "document/checkfile.h"
#include "link/connect.h"
#include "link/flashpart.h"
#include "link/qtserialport.h"
#include "link/requests.h"
#include "link/serialsettings.h"
#include "state/stbinfo.h"
#include "link/transfer.h"
#include "link/transferlog.h"
#include "link/verify.h"
#include "link/xmodem.h"
#include "platform/apppaths.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace dorvikcli {

namespace {

std::atomic_bool g_interrupted{false};
static_assert(std::atomic_bool::is_always_lock_free, "raised from a signal handler");

extern "C" void onInterrupt(int)
{
    g_interrupted.store(true);
}

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBarWidth = 40;

// One line on standard error, redrawn in place. Messages end it first, so a
// message never lands in the middle of the bar.
class ProgressLine final : public Prompt {
public:
    explicit ProgressLine(Prompt &inner) : m_inner(inner) {}
    ~ProgressLine() override { finish(); }

    prompt::Answer ask(const prompt::Message &message) override
    {
        finish();
        m_lastMessage = message.text;
        return m_inner.ask(message);
    }
    // What the user was told last, for the service record.
    QString lastMessage() const { return m_lastMessage; }

    void bar(qint64 value, qint64 maximum, const QString &label = QString())
    {
        const int percent = maximum > 0 ? static_cast<int>(value * 100 / maximum) : 0;
        if (percent == m_percent)
            return;
        m_percent = percent;
        const int filled = percent * kBarWidth / 100;
        draw((label.isEmpty() ? QString() : label + u' ') + u"["_s + QString(filled, u'#') + QString(kBarWidth - filled, u'-') + u"] "_s
             + u"%1% %2 / %3 KB"_s.arg(percent, 3).arg(value / 1024).arg(maximum / 1024));
    }
    void text(const QString &line) { draw(line); }
    // A line of its own that the progress does not draw over.
    void note(const QString &line)
    {
        finish();
        draw(line);
        finish();
    }

    void finish()
    {
        if (!m_drawn)
            return;
        std::fputc('\n', stderr);
        std::fflush(stderr);
        m_drawn = false;
        m_percent = -1;
    }

private:
    void draw(const QString &line)
    {
        std::fprintf(stderr, "\r%s", qPrintable(line));
        std::fflush(stderr);
        m_drawn = true;
    }

    Prompt &m_inner;
    bool m_drawn = false;
    int m_percent = -1;
    QString m_lastMessage;
};

// Every link command leaves a line in the service record, however it ends.
// The record is kept with the settings, not in the scratch folder a command
// works in.
class ServiceRecord final {
public:
    ServiceRecord(const QString &action, const QString &device, const QString &file, const ProgressLine &prompt)
        : m_prompt(prompt)
    {
        m_entry.action = action;
        m_entry.port = device;
        m_entry.file = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    }
    ~ServiceRecord()
    {
        m_entry.time = QDateTime::currentDateTimeUtc();
        if (m_entry.outcome.isEmpty() || m_code != kDone)
            m_entry.outcome = g_interrupted ? u"cancelled"_s : m_code == kDone ? u"done"_s : u"failed"_s;
        if (m_entry.message.isEmpty())
            m_entry.message = m_prompt.lastMessage();
        QString why;
        if (!transferlog::append(logFile(), m_entry, &why))
            std::fprintf(stderr, "The transfer log cannot be written: %s\n", qPrintable(why));
    }
    ServiceRecord(const ServiceRecord &) = delete;
    ServiceRecord &operator=(const ServiceRecord &) = delete;

    static QString logFile() { return transferlog::logFileIn(AppPaths::forExecutable().programFolder()); }

    void receiver(const STBInfo &info) { m_entry.receiver = transferlog::receiverIdentity(info); }
    void crcOf(const QString &file) { m_entry.crc = transferlog::fileCrc(file); }
    // An outcome finer than done or failed, for a command that ends done.
    void outcome(const QString &text) { m_entry.outcome = text; }
    int ended(int code)
    {
        m_code = code;
        return code;
    }

private:
    const ProgressLine &m_prompt;
    transferlog::Entry m_entry;
    int m_code = kFailed;
};

// A link to the receiver for one command: connected on start, disconnected
// when done, also after an interrupt (the goodbye is not cancelled by it). The layout file the connection writes for the model goes into
// a scratch folder, since a command-line run must not leave files in the
// program folder.
// The engine shows a refused block's reason, then the retry counts: each
// retry becomes a line of the log with the running total and that reason.
void showRetry(ProgressLine &prompt, QString &reason, transfer::Field field, const QString &text)
{
    if (field == transfer::Field::ErrorMessage)
        reason = text;
    else if (field == transfer::Field::TotalRetryCount && text.toInt() > 0 && !reason.isEmpty())
        prompt.note(u"Retry "_s + text + u": "_s + reason);
    if (field == transfer::Field::TotalRetryCount)
        reason.clear();
}

class Session final {
public:
    Session(Prompt &prompt, const QString &device, const QString &settings)
        : m_prompt(prompt)
    {
        m_comm.strCommDevice = device;
        m_comm.strCommSettings = settings;
        m_hooks.comm = m_comm;
        m_goodbyeHooks.comm = m_comm;
    }
    ~Session()
    {
        if (m_link.bLinked)
            DisconnectSTB(m_link, m_port, m_clock, m_prompt, m_goodbyeHooks);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool connect()
    {
        if (!m_dir.isValid()) {
            m_prompt.warning(u"Cannot make a scratch folder: "_s + m_dir.errorString());
            return false;
        }
        return ConnectSTB(m_link, m_dir.path() + u"/Config/"_s, m_port, m_clock, m_prompt, m_hooks)
            == ConnectResult::Connected;
    }

    // The link for moving parts of the flash, its engine reporting to view.
    flashpart::Link partLink(Prompt &prompt, transfer::TransferView view)
    {
        const SerialSettings settings = SerialSettings::parse(m_comm.strCommSettings).value_or(SerialSettings{});
        return flashpart::Link{m_port, m_clock, prompt, g_interrupted, CommPortName(m_comm), settings, std::move(view)};
    }

    // What the receiver said about itself once connected.
    const STBInfo &stbInfo() const { return m_link.stbInfo; }
    QtSerialPort &port() { return m_port; }
    SteadyClock &clock() { return m_clock; }
    const std::atomic_bool &cancelled() const { return g_interrupted; }

private:
    Prompt &m_prompt;
    CommSettings m_comm;
    LinkState m_link;
    QtSerialPort m_port;
    SteadyClock m_clock;
    const std::atomic_bool m_never{false};
    LinkHooks m_hooks{g_interrupted};
    LinkHooks m_goodbyeHooks{m_never};
    QTemporaryDir m_dir;
};

// Whether the receiver's layout offers a kind, as the receive dialog
// enables its options.
bool offered(int fileType, const STBInfo &i)
{
    switch (fileType) {
    case ssu::DefaultDatabase:
    case ssu::PowerOnLogo:
    case ssu::ShareBank:
        return i.shareBanks != 0;
    case ssu::LoaderAndFirstApplication:
    case ssu::FirstApplication:
        return i.app1Banks != 0;
    case ssu::SecondApplication:
        return i.app2Banks != 0;
    case ssu::Wallpaper:
        return i.wallpaperBanks != 0;
    case ssu::TvLogo:
    case ssu::RadioLogo:
        return i.shareBanks >= 2;
    case ssu::Cx:
        return i.caBanks != 0;
    default:
        return true;
    }
}

} // namespace

InterruptWatch::InterruptWatch()
{
    g_interrupted = false;
#ifdef Q_OS_UNIX
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The second signal finds the default action back in place.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#else
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
#endif
}

InterruptWatch::~InterruptWatch()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

const std::atomic_bool &interrupted()
{
    return g_interrupted;
}

const QList<ReceiveKind> &receiveKinds()
{
    static const QList<ReceiveKind> kinds = {
        {u"database"_s, ssu::Database},
        {u"default-database"_s, ssu::DefaultDatabase},
        {u"loader"_s, ssu::Loader},
        {u"loader-app1"_s, ssu::LoaderAndFirstApplication},
        {u"app1"_s, ssu::FirstApplication},
        {u"app2"_s, ssu::SecondApplication},
        {u"wallpaper"_s, ssu::Wallpaper},
        {u"logo-poweron"_s, ssu::PowerOnLogo},
        {u"logo-tv"_s, ssu::TvLogo},
        {u"logo-radio"_s, ssu::RadioLogo},
        {u"ca"_s, ssu::Cx},
        {u"bank"_s, ssu::SpecifiedBank},
        {u"share"_s, ssu::ShareBank},
        {u"all"_s, ssu::AllFlashBank},
    };
    return kinds;
}

std::optional<int> receiveKindType(const QString &name)
{
    for (const ReceiveKind &kind : receiveKinds())
        if (kind.name == name)
            return kind.fileType;
    return std::nullopt;
}

namespace {

// A view that draws a line of progress ("label N KB") once a bank, and
// each retry on a line of its own.
transfer::TransferView receiveView(ProgressLine &prompt, const QString &label)
{
    transfer::TransferView view;
    auto reason = std::make_shared<QString>();
    view.setText = [&prompt, reason, label](transfer::Field field, const QString &text) {
        // One redraw a flash bank keeps a log of the line short.
        if (field == transfer::Field::Package && text.toInt() % 64 == 0)
            prompt.text(label + u' ' + text + u" KB"_s);
        showRetry(prompt, *reason, field, text);
    };
    return view;
}

// Asks the receiver for a part of its flash and receives it into path.
bool receivePart(ProgressLine &prompt, Session &link, int fileType, int bank, const QString &path,
                 const QString &label)
{
    flashpart::Link part = link.partLink(prompt, receiveView(prompt, label));
    const bool received = flashpart::receive(part, fileType, bank, path);
    prompt.finish();
    return received;
}

// Reads back what a send wrote and compares it with the file: the same
// link, a receive request for the part the file went to, the bytes compared.
// Only a flash that differs fails: a write that could not be read back is
// done, and recorded as not verified.
int verifySent(ProgressLine &prompt, ServiceRecord &record, Session &link, const QString &file)
{
    prompt.note(u"Reading the flash back to verify it"_s);
    flashpart::Link part = link.partLink(prompt, receiveView(prompt, u"Verified"_s));
    const verify::Result result = flashpart::verify(part, link.stbInfo(), file);
    prompt.finish();
    if (result == verify::Result::NotVerified)
        record.outcome(QString::fromUtf16(verify::kWrittenNotVerified));
    return result == verify::Result::Differs ? kFailed : kDone;
}

// A database or default database is checked against the receiver before
// it goes: its errors are listed, and they stop the send unless force.
bool databaseMayGo(Prompt &prompt, const QString &file, const ssu::Header &header, const STBInfo &receiver,
                   bool force)
{
    const int type = ssu::fileType(header);
    if (type != ssu::Database && type != ssu::DefaultDatabase)
        return true;
    const QStringList errors = document::ErrorsBeforeSending(prompt, file, receiver);
    if (errors.isEmpty())
        return true;
    prompt.plain(errors.join(u'\n'));
    const QString found = u"The check of the database found "_s + QString::number(errors.size()) + u" error(s)"_s;
    if (force) {
        prompt.plain(found + u": sent anyway (--force)."_s);
        return true;
    }
    prompt.warning(found + u": not sent (dorvik lint lists them all; --force sends anyway)."_s);
    return false;
}

int sendWith(ProgressLine &prompt, ServiceRecord &record, const QString &device, const QString &settings,
             const QString &file, bool verifyAfter, bool force)
{
    ssu::Header header;
    header.fill(0xFF);
    if (!QFileInfo(file).isFile() || !ssu::ReadSSUHeader(file, header)) {
        prompt.warning(u"Get Header From File Failed!"_s);
        return kFailed;
    }
    record.crcOf(file);
    // What the transfer would refuse is refused before the receiver is asked.
    if (!transfer::CheckSendable(prompt, file, transfer::kSendLimit))
        return kFailed;
    Session link(prompt, device, settings);
    if (!link.connect())
        return kFailed;
    record.receiver(link.stbInfo());
    if (!CheckDownloadRule(prompt, file, link.stbInfo())) {
        if (const QString detail = DownloadRefusalDetail(file, link.stbInfo()); !detail.isEmpty())
            prompt.plain(detail);
        prompt.plain(u"File Check rule fail"_s);
        return kFailed;
    }
    if (!databaseMayGo(prompt, file, header, link.stbInfo(), force))
        return kFailed;
    transfer::TransferView view;
    view.setProgress = [&prompt](qint64 value, qint64 maximum) { prompt.bar(value, maximum); };
    QString reason;
    view.setText = [&prompt, &reason](transfer::Field field, const QString &text) {
        showRetry(prompt, reason, field, text);
    };
    flashpart::Link part = link.partLink(prompt, std::move(view));
    const bool sent = flashpart::send(part, file);
    prompt.finish();
    if (!sent)
        return kFailed;
    return verifyAfter ? verifySent(prompt, record, link, file) : kDone;
}

int receiveWith(ProgressLine &prompt, ServiceRecord &record, const QString &device, const QString &settings,
                int fileType, int bank, const QString &output)
{
    Session link(prompt, device, settings);
    if (!link.connect())
        return kFailed;
    record.receiver(link.stbInfo());
    if (!offered(fileType, link.stbInfo())) {
        prompt.warning(u"The STB's flash layout has no "_s + ssu::fileTypeName(fileType) + u"!"_s);
        return kFailed;
    }
    if (fileType == linkrequest::kSpecifiedBank && bank > link.stbInfo().totalFlashBanks - 1) {
        prompt.information(u"Total bank number is "_s + QString::number(link.stbInfo().totalFlashBanks)
                           + u"! Please specify a number less than total bank number!"_s);
        return kFailed;
    }
    if (!receivePart(prompt, link, fileType, bank, output, u"Received"_s))
        return kFailed;
    record.crcOf(output);
    return kDone;
}

// The progress of a command that moves many parts: the part's label before
// the bank count of a receive and before the bar of a send.
struct PartProgress {
    QString label;
    bool sending = false;
};

transfer::TransferView partsView(ProgressLine &prompt, const std::shared_ptr<PartProgress> &progress)
{
    transfer::TransferView view;
    auto reason = std::make_shared<QString>();
    view.setProgress = [&prompt, progress](qint64 value, qint64 maximum) {
        progress->sending = true;
        prompt.bar(value, maximum, progress->label);
    };
    view.setText = [&prompt, progress, reason](transfer::Field field, const QString &text) {
        if (!progress->sending && field == transfer::Field::Package && text.toInt() % 64 == 0)
            prompt.text(progress->label + u' ' + text + u" KB"_s);
        showRetry(prompt, *reason, field, text);
    };
    return view;
}

int onLinkWith(ProgressLine &prompt, ServiceRecord &record, const QString &device, const QString &settings,
               const std::function<bool(Prompt &)> &check, const std::function<int(OnLink &)> &work)
{
    if (check && !check(prompt))
        return kFailed;
    Session link(prompt, device, settings);
    if (!link.connect())
        return kFailed;
    const STBInfo receiver = link.stbInfo();
    record.receiver(receiver);
    auto progress = std::make_shared<PartProgress>();
    OnLink on{receiver, link.partLink(prompt, partsView(prompt, progress)), prompt,
              [&prompt, progress](const QString &label) {
                  prompt.finish();
                  *progress = PartProgress{label, false};
              }};
    const int code = work(on);
    prompt.finish();
    return code;
}

} // namespace

int sendFile(Prompt &console, const QString &device, const QString &settings, const QString &file, bool verifyAfter,
             bool force)
{
    ProgressLine prompt(console);
    ServiceRecord record(u"send"_s, device, file, prompt);
    return record.ended(sendWith(prompt, record, device, settings, file, verifyAfter, force));
}

int receiveFile(Prompt &console, const QString &device, const QString &settings, int fileType, int bank,
                const QString &output)
{
    ProgressLine prompt(console);
    ServiceRecord record(u"receive"_s, device, output, prompt);
    return record.ended(receiveWith(prompt, record, device, settings, fileType, bank, output));
}

int withLink(Prompt &console, const QString &action, const QString &device, const QString &settings,
             const QString &file, const std::function<bool(Prompt &)> &check, const std::function<int(OnLink &)> &work)
{
    ProgressLine prompt(console);
    ServiceRecord record(action, device, file, prompt);
    return record.ended(onLinkWith(prompt, record, device, settings, check, work));
}

void logConnect(const QString &device, const STBInfo *receiver, bool done, const QString &message)
{
    transferlog::Entry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.action = u"connect"_s;
    entry.port = device;
    if (receiver)
        entry.receiver = transferlog::receiverIdentity(*receiver);
    entry.outcome = g_interrupted ? u"cancelled"_s : done ? u"done"_s : u"failed"_s;
    entry.message = message;
    QString why;
    if (!transferlog::append(ServiceRecord::logFile(), entry, &why))
        std::fprintf(stderr, "The transfer log cannot be written: %s\n", qPrintable(why));
}

int printLog()
{
    const transferlog::Contents log = transferlog::read(ServiceRecord::logFile());
    if (!log.error.isEmpty()) {
        std::fprintf(stderr, "The transfer log cannot be read: %s\n", qPrintable(log.error));
        return kFailed;
    }
    for (const transferlog::Entry &entry : log.entries)
        std::fprintf(stdout, "%s\n", transferlog::format(entry).toUtf8().constData());
    std::fflush(stdout);
    if (log.damagedLines > 0)
        std::fprintf(stderr, "%d damaged lines of the transfer log skipped\n", log.damagedLines);
    return kDone;
}

} // namespace dorvikcli
