// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include "clilink.h"

#include "container/ssufilecheck.h"
#include "container/ssuinfo.h"
#include "dump.h"
#include "interchangecli.h"
#include "lintcli.h"
#include "newfilecli.h"
#include "roundtripcli.h"
#include "backupcli.h"
#include "link/connect.h"
#include "link/detect.h"
#include "link/linetrace.h"
#include "link/qtserialport.h"
#include "link/serialport.h"
#include "link/serialsettings.h"
#include "state/stbinfo.h"
#include "platform/apppaths.h"
#include "platform/commandline.h"
#include "platform/consoleprompt.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace dorvikcli {

namespace {

// Exit statuses as the usage text lists them; kUsage is returned only through usageError.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Header texts come from the file as they are: a control character in one
// would break the one-line-per-field output, or reach the terminal as an
// escape sequence.
QString printable(QString text)
{
    // Only characters of the Other_Control category are replaced: "AB\x1b[2J" prints as "AB?[2J",
    // and tabs and newlines become '?' too.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return text;
}

// The data a command prints goes to standard output, and only there; the
// prompt's messages go to standard error.
void printData(const QString &text)
{
    // Converted to UTF-8 with one newline added and flushed at once, so the data is out before any
    // later message on standard error.
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// When the header cannot be read, readSsuHeaderInfo has already said why through the prompt; here
// only the exit status is set.
int info(Prompt &prompt, const QString &path)
{
    const std::optional<SsuHeaderInfo> header = readSsuHeaderInfo(prompt, path);
    if (!header)
        return kFailed;

    // The type is shown as its number, followed by the name when fileTypeName knows one.
    QString fileType = QString::number(header->fileType);
    const QString typeName = ssu::fileTypeName(header->fileType);
    if (!typeName.isEmpty())
        fileType += u' ' + typeName;

    QStringList lines = {
        u"Vender Name: "_s + printable(header->vendorName),
        u"Chip Name: "_s + printable(header->chipName),
        u"Product Model: "_s + printable(header->productModel),
        u"Software Version: "_s + printable(header->softwareVersion),
        u"File Type: "_s + fileType,
        u"Start Bank: "_s + header->startBankText(),
        u"File Data Offset: "_s + header->fileDataOffsetText(),
    };
    // The DB Version line is added only for headers that carry one, so the number of lines depends
    // on the file.
    if (header->hasDbVersion())
        lines << u"DB Version: "_s + header->dbVersionText();
    printData(lines.join(u'\n'));
    return kDone;
}

// CheckSSUFile names its reason for refusing through the prompt. The header is read a second time
// only to add the type name; if that read fails, the verdict has no name but the exit is still 0.
int check(Prompt &prompt, const QString &path)
{
    if (!CheckSSUFile(prompt, path))
        return kFailed;
    QString verdict = path + u": valid SSU file"_s;
    // Value-initialised so that no field is left undefined should ReadSSUHeader fill only part of
    // it.
    ssu::Header header{};
    const QString typeName = ssu::ReadSSUHeader(path, header) ? ssu::fileTypeName(ssu::fileType(header)) : QString();
    if (!typeName.isEmpty())
        verdict += u", "_s + typeName;
    printData(verdict);
    return kDone;
}

int dumpFile(Prompt &prompt, const QString &path, bool csv)
{
    // printDatabaseFile may clear whole when it could read only part of the file.
    bool whole = true;
    // Written as they come, flushed once at the end: a flush per row was
    // much of a dump's time.
    const bool loaded = dump::printDatabaseFile(prompt, path, csv, &whole, [](const QByteArray &line) {
        // Each row is written with its exact byte count and a newline, with no per-row flush.
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
    });
    std::fflush(stdout);
    // A file that could not be loaded gives 1 even when some rows were printed first.
    if (!loaded)
        return kFailed;
    // What could be read is printed; the status says it is not all.
    return whole ? kDone : kFailed;
}

// 0, 1 and 2 are named; any other code is printed as its number, e.g. 7 gives "7".
QString systemTypeName(int type)
{
    switch (type) {
    case 0:
        return u"DVB-S"_s;
    case 1:
        return u"DVB-T"_s;
    case 2:
        return u"DVB-C"_s;
    default:
        return QString::number(type);
    }
}

// Upper-case hex with a 0x prefix: 255 gives "0xFF".
QString hex(qint64 value)
{
    return u"0x"_s + QString::number(value, 16).toUpper();
}

// One fixed list of lines so scripts can rely on the labels: counts and starts in decimal, offsets
// in hex, and the receiver's own texts passed through printable.
QStringList receiverLines(const STBInfo &i)
{
    const auto n = [](qint64 value) { return QString::number(value); };
    return {
        u"System Type: "_s + systemTypeName(i.systemType),
        u"Vender Name: "_s + printable(i.vendorName),
        u"Chip Name: "_s + printable(i.chipName),
        u"Product Model: "_s + printable(i.productModel),
        u"Software Version: "_s + printable(i.softwareVersion),
        u"NIM Type: "_s + printable(i.nimType),
        u"Total Banks: "_s + n(i.totalFlashBanks),
        u"SDRAM Size: "_s + n(i.sdramSize),
        u"E2PROM Size: "_s + n(i.e2promSize),
        u"Loader Start: "_s + n(i.loaderStart),
        u"Loader Banks: "_s + n(i.loaderBanks),
        u"APP1 Start: "_s + n(i.app1Start),
        u"APP1 Banks: "_s + n(i.app1Banks),
        u"APP2 Start: "_s + n(i.app2Start),
        u"APP2 Banks: "_s + n(i.app2Banks),
        u"Wallpaper Start: "_s + n(i.wallpaperStart),
        u"Wallpaper Banks: "_s + n(i.wallpaperBanks),
        u"Share Start: "_s + n(i.shareStart),
        u"Share Banks: "_s + n(i.shareBanks),
        u"Power On Logo Offset: "_s + hex(i.powerOnLogoOffset),
        u"Default DB Offset: "_s + hex(i.defaultDbOffset),
        u"System Parameter Offset: "_s + hex(i.systemParameterOffset),
        u"Remote Key Offset: "_s + hex(i.remoteKeyOffset),
        u"GPIO Offset: "_s + hex(i.gpioOffset),
        u"TV Logo Offset: "_s + hex(i.tvLogoOffset),
        u"Radio Logo Offset: "_s + hex(i.radioLogoOffset),
        u"CA Start: "_s + n(i.caStart),
        u"CA Banks: "_s + n(i.caBanks),
        u"Database Start: "_s + n(i.dbStart),
        u"Database Banks: "_s + n(i.dbBanks),
        u"Backup: "_s + (i.backupFlag ? u"Yes"_s : u"No"_s),
        u"DB Version: "_s + n(i.dbVersion),
    };
}

// Passes messages on and keeps the last, for the service record.
class RememberingPrompt final : public Prompt {
public:
    explicit RememberingPrompt(Prompt &inner) : m_inner(inner) {}
    // The message goes on to the inner prompt unchanged and its answer is returned as is; only the
    // text is kept, replacing the one before.
    prompt::Answer ask(const prompt::Message &message) override
    {
        m_last = message.text;
        return m_inner.ask(message);
    }
    QString last() const { return m_last; }

private:
    // Held by reference, so the inner prompt has to outlive this wrapper.
    Prompt &m_inner;
    QString m_last;
};

// Connects, prints what the receiver says about itself and disconnects
// again, so a script can ask a receiver for its layout. The engine writes a
// layout file for the model on connecting; here that file goes into a
// scratch folder removed on return, since a query must not leave files in
// the program folder.
int connectPrint(Prompt &prompt, const QString &device, const QString &settings)
{
    // QTemporaryDir removes the folder and the layout file in it when connectPrint returns, on
    // every path.
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        prompt.warning(u"Cannot make a scratch folder: "_s + scratch.errorString());
        return kFailed;
    }
    QtSerialPort port;
    SteadyClock clock;
    // The connect can be cut short by Ctrl+C or SIGTERM through the interrupted() flag; goodbye
    // uses a flag that is never set, so the disconnect always runs to its end.
    LinkHooks hooks(interrupted());
    // The goodbye goes out even when a signal came in meanwhile.
    const std::atomic_bool never{false};
    LinkHooks goodbye(never);
    // Standard output carries only the receiver's lines; whatever the
    // engines have to say, even in passing, is about something going wrong.
    ConsolePrompt console(stderr, stderr);
    RememberingPrompt engineMessages(console);

    hooks.comm.strCommDevice = device;
    hooks.comm.strCommSettings = settings;
    // Copied after the device and settings are filled in, so both hook sets talk over the same
    // line settings.
    goodbye.comm = hooks.comm;
    LinkState link;
    // The trailing slash matters if ConnectSTB builds file names by appending to this path.
    const QString configFolder = scratch.path() + u"/Config/"_s;
    // After a failed connect nothing is disconnected; the service record gets no receiver and the
    // last engine message as its reason.
    if (ConnectSTB(link, configFolder, port, clock, engineMessages, hooks) != ConnectResult::Connected) {
        logConnect(device, nullptr, false, engineMessages.last());
        return kFailed;
    }
    // Kept as a copy so that logConnect gets the receiver's details after DisconnectSTB has run.
    const STBInfo receiver = link.stbInfo;
    // The details are printed before the disconnect, so a receiver that then does not answer still
    // shows its lines, but the exit is 1.
    printData(receiverLines(receiver).join(u'\n'));
    // A receiver that does not answer the disconnect still holds the link
    // and wants a reset: the script should hear of it.
    const DisconnectResult parted = DisconnectSTB(link, port, clock, engineMessages, goodbye);
    // Only an acknowledged disconnect counts as done; every other result gives exit 1 and is
    // logged as such.
    const bool done = parted == DisconnectResult::Acknowledged;
    logConnect(device, &receiver, done, engineMessages.last());
    return done ? kDone : kFailed;
}

} // namespace

bool isCommandWord(const QString &word)
{
    // The list also holds words other modules handle (new, backup, lint and so on). Matching is
    // exact and case-sensitive.
    static const QStringList commands = {
        u"info"_s,    u"check"_s,   u"dump"_s,   u"connect"_s,         u"send"_s,
        u"receive"_s, u"new"_s,     u"export-csv"_s, u"import-satellites"_s, u"import-services"_s,
        u"log"_s, u"backup"_s, u"restore"_s, u"export-enigma2"_s, u"diff"_s, u"detect"_s, u"lint"_s,
        u"merge"_s, u"import-csv"_s, u"update-transponders"_s,
    };
    return commands.contains(word);
}

int printVersion()
{
    // The version goes to standard output with exit 0, as --help does.
    std::fputs(qPrintable(u"dorvik "_s + QStringLiteral(DORVIK_VERSION) + u'\n'), stdout);
    return kDone;
}

int usageError(const QString &why)
{
    // The reason and then the whole usage text go to standard error, and the status is always 2.
    std::fprintf(stderr, "dorvik: %s\n%s", qPrintable(why), qPrintable(usageText()));
    return kUsage;
}

QString usageText()
{
    // The text is assembled from the other modules' usage strings in a fixed order, so each
    // module's lines appear between the ones here.
    return u"Usage: dorvik [FILE]           open the main window, and FILE in it\n"
           u"       dorvik info FILE        show the header of an SSU file\n"
           u"       dorvik check FILE       check an SSU file as Dorvik does before opening it\n"
           u"       dorvik dump FILE [--csv]\n"
           u"                               print every satellite, transponder, service and\n"
           u"                               favourite of a database or default database file\n"
           u"       dorvik connect --port DEV [--settings 115200,n,8,1]\n"
           u"                               connect to the receiver on the serial device DEV,\n"
           u"                               print its information and flash layout, disconnect\n"
           u"       dorvik send FILE --port DEV [--verify] [--force] [--settings 115200,n,8,1]\n"
           u"                               connect, check FILE against the receiver, send it\n"
           u"                               into its flash (and read it back to compare),\n"
           u"                               disconnect; a database with errors as lint finds\n"
           u"                               them goes only with --force\n"
           u"       dorvik receive KIND --port DEV [--bank N] -o FILE [--settings ...]\n"
           u"                               connect, read a part of the receiver's flash into\n"
           u"                               the SSU file FILE, disconnect\n"
           u"       dorvik detect [--settings ...]\n"
           u"                               try the wake-up on every serial port the system\n"
           u"                               lists and name those where a receiver answered\n"
           u"       --trace FILE            with a link command: write every byte on the line,\n"
           u"                               its direction and time, into FILE\n"_s
           + safeFlashUsage() +
           u"       dorvik log              print the service record of connects and transfers\n"_s
           + interchangeUsage() + roundTripUsage() + lintUsage() + newUsage()
           + u"       dorvik --help           show this text\n"
           u"       dorvik --version        show the version\n"
           u"\n"
           u"info prints one \"Label: value\" line for each field of the File Header Info\n"
           u"dialog. check tests the CRC, the header, the length and the file type, and\n"
           u"says on standard error why a file is refused. dump prints one line per row\n"
           u"(\"table<TAB>Column=value...\", or with --csv a header row per table and\n"
           u"comma-separated rows), so that two files can be compared in a script.\n"
           u"connect prints one \"Label: value\" line per field of the receiver's\n"
           u"information; --settings defaults to the settings file's, else 115200,n,8,1.\n"
           u"send and receive draw their progress on standard error; send ends with 0\n"
           u"only when the receiver reports its flash written (with --verify, only when\n"
           u"what it reads back is the file, else it names the first bank and offset\n"
           u"that differ), receive only when the file arrived whole with its CRC\n"
           u"right. KIND is one of database,\n"
           u"default-database, loader, loader-app1, app1, app2, wallpaper, logo-poweron,\n"
           u"logo-tv, logo-radio, ca, bank (with --bank N), share, all.\n"
           u"new checks its answers as the Create Wizard does: the header texts and\n"
           u"banks come from the flash layout file LAYOUT.ini when given, and the\n"
           u"options take the place of its values; --picture, a 704 x 576 picture (BMP,\n"
           u"JPEG, PNG or any other format the program reads),\n"
           u"fills a wallpaper or logo, which is otherwise made empty.\n"
           u"Every connect, send, receive, backup and restore adds a line to the service\n"
           u"record\n"
           u"(transfer.log beside the settings file), which log prints.\n"
           u"Ctrl+C or SIGTERM during connect, send or receive tells the receiver, ends\n"
           u"the link and exits with 130 (\"Cancelled\" on standard error).\n"
           u"Exit status: 0 done, 1 refused or failed, 2 wrong usage, 130 interrupted.\n"_s;
}

namespace {

// The link commands share their port and settings; the rest take neither.
int runLinkCommand(Prompt &prompt, const QString &command, const QStringList &operands, std::optional<QString> port,
            std::optional<QString> settings, const std::optional<QString> &bank, const std::optional<QString> &output,
            bool verifyAfter, bool force)
{
    // detect never comes here, so every command here needs a port.
    if (!port)
        return usageError(command + u" needs --port DEV"_s);
    // Same fallback as the backup and restore commands: the saved settings when --settings is
    // absent.
    if (!settings) {
        CommSettings saved;
        ReadCommSettings(AppPaths::forExecutable().settingsFile(), saved);
        settings = saved.strCommSettings;
    }
    // The bad value is quoted in the message, whether it came from --settings or from the settings
    // file.
    if (!SerialSettings::parse(*settings))
        return usageError(u"bad --settings "_s + *settings + u", e.g. 115200,n,8,1"_s);

    // connect gets the caller's prompt, which is used only for the scratch-folder warning; the
    // engine's messages go to standard error.
    if (command == u"connect"_s) {
        if (!operands.isEmpty())
            return usageError(u"connect takes no FILE"_s);
        if (bank || output)
            return usageError(u"--bank and -o go with receive"_s);
        return connectPrint(prompt, *port, *settings);
    }
    // Like the progress line, every message of a transfer goes to standard
    // error; the exit code says how it ended.
    ConsolePrompt transferMessages(stderr, stderr);
    if (command == u"send"_s) {
        // send takes exactly one FILE; --verify and --force have already been limited to send by
        // run.
        if (operands.size() != 1)
            return usageError(u"send takes one FILE"_s);
        if (bank || output)
            return usageError(u"--bank and -o go with receive"_s);
        return sendFile(transferMessages, *port, *settings, operands.first(), verifyAfter, force);
    }
    // Everything that is not connect or send is receive here.
    if (operands.size() != 1)
        return usageError(u"receive takes one KIND"_s);
    // An unknown KIND gives nullopt and a usage error naming the word.
    const std::optional<int> type = receiveKindType(operands.first());
    if (!type)
        return usageError(u"unknown KIND "_s + operands.first());
    if (!output)
        return usageError(u"receive needs -o FILE"_s);
    // --bank is required exactly when KIND is the single-bank kind and refused for every other
    // kind.
    const bool oneBank = *type == ssu::SpecifiedBank;
    if (oneBank != bank.has_value())
        return usageError(oneBank ? u"receive bank needs --bank N"_s : u"--bank goes with receive bank"_s);
    bool ok = true;
    // toInt clears ok for non-numbers, so "--bank x" fails here and so does "--bank 300" by range;
    // for other kinds bankNo stays 0.
    const int bankNo = oneBank ? bank->toInt(&ok) : 0;
    if (!ok || bankNo < 0 || bankNo > 255)
        return usageError(u"--bank takes a bank number from 0 to 255"_s);
    return receiveFile(transferMessages, *port, *settings, *type, bankNo, *output);
}


// Looks for receivers on every port the system lists: each one found on
// standard output, exit 0 when there is one.
int detectReceivers(std::optional<QString> settings)
{
    // Same settings fallback as the link commands: --settings, else the settings file's value,
    // which has to parse.
    if (!settings) {
        CommSettings saved;
        ReadCommSettings(AppPaths::forExecutable().settingsFile(), saved);
        settings = saved.strCommSettings;
    }
    if (!SerialSettings::parse(*settings))
        return usageError(u"bad --settings "_s + *settings + u", e.g. 115200,n,8,1"_s);
    // The watch covers the scan of all ports, so a signal stops it between or during tries.
    const InterruptWatch watch;
    const QStringList ports = detect::SystemPorts();
    QtSerialPort port;
    SteadyClock clock;
    const QList<detect::Found> found = detect::FindReceivers(ports, *settings, port, clock, interrupted(),
                                                             [](const QString &name) {
                                                                 std::fprintf(stderr, "Trying %s\n", qPrintable(name));
                                                                 std::fflush(stderr);
                                                             });
    // Describe's lines go to standard output only when a receiver was found; otherwise they go to
    // standard error and standard output stays empty.
    for (const QString &line : detect::Describe(found, int(ports.size())))
        std::fprintf(found.isEmpty() ? stderr : stdout, "%s\n", qPrintable(line));
    // The interruption is checked after the summary, so the ports found before the signal are
    // still listed before exit 130.
    if (interrupted()) {
        std::fputs("Cancelled\n", stderr);
        return kInterruptedExit;
    }
    return found.isEmpty() ? kFailed : kDone;
}

// A link command that a signal ended has cleaned up by the time it returns:
// it says so and exits as a shell expects of an interrupted program.
int runLink(Prompt &prompt, const QString &command, const QStringList &operands, std::optional<QString> port,
            std::optional<QString> settings, const std::optional<QString> &bank, const std::optional<QString> &output,
            bool verifyAfter, bool force)
{
    // The watch spans the whole command, so even a signal during argument checks ends with 130 and
    // "Cancelled".
    const InterruptWatch watch;
    const int code = runLinkCommand(prompt, command, operands, std::move(port), std::move(settings), bank, output,
                                    verifyAfter, force);
    if (!interrupted())
        return code;
    std::fputs("Cancelled\n", stderr);
    std::fflush(stderr);
    return kInterruptedExit;
}

} // namespace

int run(const QStringList &arguments, Prompt &prompt)
{
    // "new" is matched by its first word and gets the arguments after it; the modules below each
    // return nullopt for words they do not own.
    if (arguments.value(0) == u"new"_s)
        return runNew(arguments.mid(1), prompt);
    if (const std::optional<int> done = runInterchange(arguments, prompt))
        return *done;
    if (const std::optional<int> done = runRoundTrip(arguments, prompt))
        return *done;
    if (const std::optional<int> done = runLint(arguments, prompt))
        return *done;
    if (const std::optional<int> done = runSafeFlash(arguments, prompt))
        return *done;
    QString why;
    const std::optional<commandline::Parsed> parsed = commandline::parse(arguments,
                                                                         {
                                                                             {{u"--help"_s, u"-h"_s}},
                                                                             {{u"--version"_s}},
                                                                             {{u"--csv"_s}},
                                                                             {{u"--verify"_s}},
                                                                             {{u"--force"_s}},
                                                                             {{u"--port"_s}, true},
                                                                             {{u"--settings"_s}, true},
                                                                             {{u"--bank"_s}, true},
                                                                             {{u"-o"_s, u"--output"_s}, true},
                                                                             {{u"--trace"_s}, true},
                                                                         },
                                                                         &why);
    // --help wins only when the arguments parse; an unknown option is reported as a usage error
    // instead.
    if (parsed && parsed->has(u"--help"_s)) {
        std::fputs(qPrintable(usageText()), stdout);
        return kDone;
    }
    if (!parsed)
        return usageError(why);
    // --version is honoured for any arguments that parse, before any command is needed.
    if (parsed->has(u"--version"_s))
        return printVersion();
    QStringList operands = parsed->operands;
    const bool csv = parsed->has(u"--csv"_s);
    const bool verifyAfter = parsed->has(u"--verify"_s);
    const bool force = parsed->has(u"--force"_s);
    const std::optional<QString> port = parsed->value(u"--port"_s);
    const std::optional<QString> settings = parsed->value(u"--settings"_s);
    const std::optional<QString> bank = parsed->value(u"--bank"_s);
    const std::optional<QString> output = parsed->value(u"-o"_s);
    const std::optional<QString> trace = parsed->value(u"--trace"_s);
    if (operands.isEmpty())
        return usageError(u"no command given"_s);

    // The first operand is the command word; what follows are its operands.
    const QString command = operands.takeFirst();
    // --verify and --force belong to send here; backup and restore have already been handled by
    // runSafeFlash.
    if (verifyAfter && command != u"send"_s)
        return usageError(u"--verify goes with send"_s);
    if (force && command != u"send"_s)
        return usageError(u"--force goes with send"_s);
    // These four are the link commands; only they may take --trace.
    if (command == u"connect"_s || command == u"send"_s || command == u"receive"_s || command == u"detect"_s) {
        if (csv)
            return usageError(u"--csv goes with dump"_s);
        QString traceWhy;
        // The trace scope stays open until run returns and so covers detect and the whole link
        // session in runLink.
        const linetrace::Scope traced(trace.value_or(QString()), &traceWhy);
        if (!traced.ok()) {
            std::fprintf(stderr, "The line trace cannot be written: %s\n", qPrintable(traceWhy));
            return kFailed;
        }
        if (command == u"detect"_s) {
            // --force is not listed because it has already been refused for every command but
            // send.
            if (!operands.isEmpty() || port || bank || output || verifyAfter)
                return usageError(u"detect takes no FILE, --port, --bank, -o or --verify"_s);
            return detectReceivers(settings);
        }
        return runLink(prompt, command, operands, port, settings, bank, output, verifyAfter, force);
    }
    // --trace is refused for every command that does not use the line.
    if (trace)
        return usageError(u"--trace goes with the link commands"_s);
    if (command == u"log"_s) {
        // log accepts no operands and no options at all.
        if (!operands.isEmpty() || csv || bank || output || port || settings)
            return usageError(u"log takes nothing more"_s);
        return printLog();
    }
    // From here on only info, check and dump remain, and none of them takes line or receive
    // options.
    if (bank || output)
        return usageError(u"--bank and -o go with receive"_s);
    if (port || settings)
        return usageError(u"--port and --settings go with connect, send and receive"_s);
    if (command != u"info"_s && command != u"check"_s && command != u"dump"_s)
        return usageError(u"unknown command "_s + command);
    if (csv && command != u"dump"_s)
        return usageError(u"--csv goes with dump"_s);
    // info, check and dump each take exactly one FILE.
    if (operands.isEmpty())
        return usageError(u"no FILE given"_s);
    if (operands.size() > 1)
        return usageError(u"one FILE at a time"_s);
    const QString &file = operands.first();
    if (command == u"info"_s)
        return info(prompt, file);
    if (command == u"check"_s)
        return check(prompt, file);
    // Only dump gets this far, with --csv already limited to it.
    return dumpFile(prompt, file, csv);
}

} // namespace dorvikcli
