#include "cli.h"

#include "container/ssufilecheck.h"
#include "container/ssuinfo.h"
#include "dump.h"
#include "platform/prompt.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace dorvikcli {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usageError(const QString &why)
{
    std::fprintf(stderr, "dorvik: %s\n%s", qPrintable(why), qPrintable(usageText()));
    return kUsage;
}

// Header texts come from the file as they are: a control character in one
// would break the one-line-per-field output, or reach the terminal as an
// escape sequence.
QString printable(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return text;
}

int info(Prompt &prompt, const QString &path)
{
    const std::optional<SsuHeaderInfo> header = readSsuHeaderInfo(prompt, path);
    if (!header)
        return kFailed;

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
    if (header->hasDbVersion())
        lines << u"DB Version: "_s + header->dbVersionText();
    prompt.plain(lines.join(u'\n'));
    return kDone;
}

int check(Prompt &prompt, const QString &path)
{
    if (!CheckSSUFile(prompt, path))
        return kFailed;
    QString verdict = path + u": valid SSU file"_s;
    ssu::Header header{};
    const QString typeName = ssu::ReadSSUHeader(path, header) ? ssu::fileTypeName(ssu::fileType(header)) : QString();
    if (!typeName.isEmpty())
        verdict += u", "_s + typeName;
    prompt.information(verdict);
    return kDone;
}

int dumpFile(Prompt &prompt, const QString &path, bool csv)
{
    const std::optional<QStringList> rows = dump::databaseFile(prompt, path, csv);
    if (!rows)
        return kFailed;
    for (const QString &row : *rows) {
        std::fputs(row.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
    }
    return kDone;
}

} // namespace

QString usageText()
{
    return u"Usage: dorvik                  open the main window\n"
           u"       dorvik info FILE        show the header of an SSU file\n"
           u"       dorvik check FILE       check an SSU file as Dorvik does before opening it\n"
           u"       dorvik dump FILE [--csv]\n"
           u"                               print every satellite, transponder, service and\n"
           u"                               favourite of a database or default database file\n"
           u"       dorvik --help           show this text\n"
           u"\n"
           u"info prints one \"Label: value\" line for each field of the File Header Info\n"
           u"dialog. check tests the CRC, the header, the length and the file type, and\n"
           u"says on standard error why a file is refused. dump prints one line per row\n"
           u"(\"table<TAB>Column=value...\", or with --csv a header row per table and\n"
           u"comma-separated rows), so that two files can be compared in a script.\n"
           u"Exit status: 0 done, 1 refused or failed, 2 wrong usage.\n"_s;
}

int run(const QStringList &arguments, Prompt &prompt)
{
    QStringList operands;
    bool csv = false;
    for (const QString &arg : arguments) {
        if (arg == u"--help"_s || arg == u"-h"_s) {
            std::fputs(qPrintable(usageText()), stdout);
            return kDone;
        }
        if (arg == u"--csv"_s)
            csv = true;
        else if (arg.startsWith(u'-'))
            return usageError(u"unknown option "_s + arg);
        else
            operands << arg;
    }
    if (operands.isEmpty())
        return usageError(u"no command given"_s);

    const QString command = operands.takeFirst();
    if (command != u"info"_s && command != u"check"_s && command != u"dump"_s)
        return usageError(u"unknown command "_s + command);
    if (csv && command != u"dump"_s)
        return usageError(u"--csv goes with dump"_s);
    if (operands.isEmpty())
        return usageError(u"no FILE given"_s);
    if (operands.size() > 1)
        return usageError(u"one FILE at a time"_s);
    const QString &file = operands.first();
    if (command == u"info"_s)
        return info(prompt, file);
    if (command == u"check"_s)
        return check(prompt, file);
    return dumpFile(prompt, file, csv);
}

} // namespace dorvikcli
