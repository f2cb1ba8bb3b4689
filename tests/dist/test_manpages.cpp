// SPDX-License-Identifier: GPL-3.0-or-later
// The man pages against the programs themselves: every command, option and
// exit status a program's --help names is in its man page, and the installed
// names and versions are the programs' own. The pages are written by hand;
// these checks keep them from falling behind the code.

#include "shell/cli.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A man page's source with roff's escapes for the minus sign, fonts and
// the non-breaking marks taken out, so that "\-\-verify" reads "--verify".
QString plain(const QString &roff)
{
    QString text = roff;
    text.replace(u"\\-"_s, u"-"_s);
    text.remove(QRegularExpression(u"\\\\f[BIRP]"_s));
    text.remove(u"\\%"_s);
    text.remove(u"\\&"_s);
    return text;
}

// The lines of section name (".SH NAME"), up to the next section.
QStringList section(const QString &roff, const QString &name)
{
    const QStringList lines = roff.split(u'\n');
    QStringList found;
    bool inside = false;
    for (const QString &line : lines) {
        if (line.startsWith(u".SH "_s)) {
            QString title = line.mid(4).trimmed();
            title.remove(u'"');
            inside = title == name;
            continue;
        }
        if (inside)
            found << line;
    }
    return found;
}

// The first word of each tag of a .TP list: ".BI send " FILE "..." gives
// "send".
QSet<QString> tags(const QStringList &lines)
{
    static const QRegularExpression firstWord(u"^\\.(?:B|I|BI|BR|IR|RB)?\\s*\"?([a-z][a-z0-9-]*)"_s);
    QSet<QString> words;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i) != u".TP"_s)
            continue;
        const QRegularExpressionMatch match = firstWord.match(plain(lines.at(i + 1)));
        if (match.hasMatch())
            words << match.captured(1);
    }
    return words;
}

// The long options a text names: "--verify", "--no-backup".
QSet<QString> longOptions(const QString &text)
{
    static const QRegularExpression option(u"(?<![\\w-])--[a-z][a-z0-9-]*"_s);
    QSet<QString> options;
    for (QRegularExpressionMatchIterator it = option.globalMatch(text); it.hasNext();)
        options << it.next().captured();
    return options;
}

// The exit codes of the sentence "Exit status: 0 done, 1 ..., 2 ...".
QSet<QString> exitCodes(const QString &text)
{
    QSet<QString> codes;
    const qsizetype start = text.indexOf(u"Exit status"_s, 0, Qt::CaseInsensitive);
    if (start < 0)
        return codes;
    const qsizetype end = text.indexOf(u'.', start);
    static const QRegularExpression number(u"\\b\\d+\\b"_s);
    for (QRegularExpressionMatchIterator it = number.globalMatch(text.mid(start, end - start)); it.hasNext();)
        codes << it.next().captured();
    return codes;
}

QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

} // namespace

class TestManPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpIsInTheManPage_data();
    void helpIsInTheManPage();
    void dorvikCommands();
    void versionAndName_data();
    void versionAndName();
    void pagesNameTheVersion_data();
    void pagesNameTheVersion();

    void findsWhatIsMissing();
};

namespace {

void addPrograms()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("page");
    const QString man = QStringLiteral(DORVIK_MAN_DIR) + u'/';
    QTest::newRow("dorvik") << QStringLiteral(DORVIK_EXECUTABLE) << u"dorvik"_s << man + u"dorvik.1"_s;
    QTest::newRow("sulmet") << QStringLiteral(SULMET_EXECUTABLE) << u"sulmet"_s << man + u"sulmet.1"_s;
#ifdef STBSIM_PROGRAM
    QTest::newRow("dorvik-stbsim") << QStringLiteral(STBSIM_PROGRAM) << u"dorvik-stbsim"_s
                                   << man + u"dorvik-stbsim.1"_s;
#endif
}

} // namespace

void TestManPages::helpIsInTheManPage_data()
{
    addPrograms();
}

// Every option and exit status of --help is in the man page.
void TestManPages::helpIsInTheManPage()
{
    QFETCH(QString, program);
    QFETCH(QString, page);
    const Run help = run(program, {u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    const QString roff = readText(page);
    QVERIFY2(!roff.isEmpty(), qPrintable(page + u" cannot be read"_s));
    const QString text = plain(roff);

    const QSet<QString> missing = longOptions(help.out) - longOptions(text);
    QVERIFY2(missing.isEmpty(), qPrintable(u"not in the man page: "_s + sorted(missing).join(u", "_s)));

    const QSet<QString> codes = exitCodes(help.out);
    const QSet<QString> documented = exitCodes(u"Exit status: "_s + section(text, u"EXIT STATUS"_s).join(u' '));
    const QSet<QString> missingCodes = codes - documented;
    QVERIFY2(missingCodes.isEmpty(),
             qPrintable(u"exit statuses not in the man page: "_s + sorted(missingCodes).join(u", "_s)));
}

// Each command `dorvik --help` shows is one the program takes as a command,
// and has its entry under COMMANDS and a line in the synopsis.
void TestManPages::dorvikCommands()
{
    const Run help = run(QStringLiteral(DORVIK_EXECUTABLE), {u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    static const QRegularExpression usageLine(u"^(?:Usage:)?\\s+dorvik ([a-z][a-z0-9-]*)"_s,
                                              QRegularExpression::MultilineOption);
    QSet<QString> commands;
    for (QRegularExpressionMatchIterator it = usageLine.globalMatch(help.out); it.hasNext();)
        commands << it.next().captured(1);
    // A sanity floor: the pattern still finds the usage lines.
    QVERIFY2(commands.contains(u"info"_s) && commands.contains(u"send"_s), qPrintable(help.out));

    const QString roff = readText(QStringLiteral(DORVIK_MAN_DIR) + u"/dorvik.1"_s);
    const QSet<QString> entries = tags(section(roff, u"COMMANDS"_s));
    const QString synopsis = plain(section(roff, u"SYNOPSIS"_s).join(u'\n'));
    for (const QString &command : std::as_const(commands)) {
        QVERIFY2(dorvikcli::isCommandWord(command), qPrintable(command + u" is not taken as a command word"_s));
        QVERIFY2(entries.contains(command), qPrintable(command + u" has no entry under COMMANDS"_s));
        QVERIFY2(synopsis.contains(QRegularExpression(u"(?<![\\w-])"_s + QRegularExpression::escape(command)
                                                      + u"(?![\\w-])"_s)),
                 qPrintable(command + u" is not in the synopsis"_s));
    }
    // And the other way round: the page documents no command the program
    // has not.
    const QSet<QString> extra = entries - commands;
    QVERIFY2(extra.isEmpty(), qPrintable(u"commands only the man page knows: "_s + sorted(extra).join(u", "_s)));
}

void TestManPages::versionAndName_data()
{
    addPrograms();
}

// --version names the program as installed, and so do its messages.
void TestManPages::versionAndName()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    const Run version = run(program, {u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, name + u' ' + QStringLiteral(DORVIK_VERSION) + u'\n');

    const Run wrong = run(program, {u"--no-such-option"_s});
    QVERIFY(wrong.exitCode > 0);
    QVERIFY2(wrong.err.startsWith(name + u": "_s), qPrintable(wrong.err));
}

void TestManPages::pagesNameTheVersion_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    const QString dist = QStringLiteral(DORVIK_MAN_DIR) + u"/../"_s;
    const QString th = u"^\\.TH \\S+ 1 \"[^\"]*\" \"\\w+ (\\S+)\""_s;
    for (const QString &page : {u"dorvik.1"_s, u"sulmet.1"_s, u"dorvik-stbsim.1"_s})
        QTest::newRow(qPrintable(page)) << dist + u"man/"_s + page << th;
    // The newest entry of the package's changelog comes first.
    QTest::newRow("changelog") << dist + u"changelog"_s << u"^dorvik \\(([^)]+)\\)"_s;
}

// The man pages' headers and the changelog say the version being built.
void TestManPages::pagesNameTheVersion()
{
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    const QRegularExpressionMatch match
        = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(readText(file));
    QVERIFY2(match.hasMatch(), qPrintable(file + u" has no version where expected"_s));
    QCOMPARE(match.captured(1), QStringLiteral(DORVIK_VERSION));
}

// The readers above on a page made short on purpose: they must see the gaps.
void TestManPages::findsWhatIsMissing()
{
    const QString roff = u".SH SYNOPSIS\n.B dorvik info\n.I FILE\n.SH COMMANDS\n.TP\n.BI info \" FILE\"\nThe header.\n"
                         ".TP\n.BI \"connect \\-\\-port\" \" DEV\"\nConnects.\n.SH EXIT STATUS\n0 done, 1 failed.\n"_s;
    QCOMPARE(tags(section(roff, u"COMMANDS"_s)), (QSet<QString>{u"info"_s, u"connect"_s}));
    QCOMPARE(longOptions(plain(roff)), QSet<QString>{u"--port"_s});
    QCOMPARE(exitCodes(u"Exit status: "_s + section(roff, u"EXIT STATUS"_s).join(u' ')),
             (QSet<QString>{u"0"_s, u"1"_s}));
    QCOMPARE(exitCodes(u"Exit status: 0 done, 1 refused, 2 wrong usage, 130 interrupted.\nLater 7."_s),
             (QSet<QString>{u"0"_s, u"1"_s, u"2"_s, u"130"_s}));
    QCOMPARE(longOptions(u"--no-backup, -o FILE, --a--b and x--y"_s), (QSet<QString>{u"--no-backup"_s, u"--a--b"_s}));
}

QTEST_GUILESS_MAIN(TestManPages)
#include "test_manpages.moc"
