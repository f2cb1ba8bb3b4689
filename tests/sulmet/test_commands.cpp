// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"
#include "commands.h"
#include "converter.h"
#include "fixtures.h"
#include "scriptedprompt.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using sulmet::Direction;
using sulmet::Outcome;

// Qt Test cases for the sulmet converter: output names, the success message and its icon, which
// source names are ignored, command-line parsing and exit codes, and the built program run as a
// child process.
class TestCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outputNames_data();
    void outputNames();
    void reportsSuccess_data();
    void reportsSuccess();
    void otherExtensionsDoNothing();
    void commandLine_data();
    void commandLine();
    void programInScripts();
};

void TestCommands::outputNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("super");
    QTest::addColumn<QString>("ssu10");
    QTest::newRow("ssu") << u"/data/menu.ssu"_s << u"menu_su.ssu"_s << u"menu_crd.ssu"_s;
    QTest::newRow("bin") << u"/data/image.bin"_s << u"image_su.ssu"_s << u"image_crd.ssu"_s;
    // Only the final extension is replaced, so "v1.2.ssu" keeps "v1.2" as its stem and gets
    // "_su.ssu" or "_crd.ssu".
    QTest::newRow("dots in the name") << u"/data/v1.2.ssu"_s << u"v1.2_su.ssu"_s << u"v1.2_crd.ssu"_s;
}

void TestCommands::outputNames()
{
    QFETCH(QString, source);
    QFETCH(QString, super);
    QFETCH(QString, ssu10);
    const auto choice = sulmet::SourceChoice::fromPath(source);
    QCOMPARE(sulmet::outputFileName(choice, Direction::ToSuper), super);
    QCOMPARE(sulmet::outputFileName(choice, Direction::ToSsu10), ssu10);
    // outputPath puts the new name in the source file's own folder.
    QCOMPARE(sulmet::outputPath(choice, Direction::ToSuper), u"/data/"_s + super);
}

void TestCommands::reportsSuccess_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("icon");

    // The .ssu rows share one valid SSU file, while the .bin rows use three raw bytes, which still
    // convert.
    const QByteArray ssuFile = fixtures::ssuFile(ssu::LoaderAndFirstApplication);
    // Only the ssu-to-super conversion shows the Information icon; the other three rows expect no
    // icon.
    QTest::newRow("ssu to super: with icon") << u"menu.ssu"_s << ssuFile << int(Direction::ToSuper)
                                             << u"menu_su.ssu"_s << int(prompt::Icon::Information);
    QTest::newRow("bin to super: no icon") << u"image.bin"_s << "abc"_ba << int(Direction::ToSuper)
                                           << u"image_su.ssu"_s << int(prompt::Icon::None);
    QTest::newRow("ssu to ssu1.0: no icon") << u"menu.ssu"_s << ssuFile << int(Direction::ToSsu10)
                                            << u"menu_crd.ssu"_s << int(prompt::Icon::None);
    QTest::newRow("bin to ssu1.0: no icon") << u"image.bin"_s << "abc"_ba << int(Direction::ToSsu10)
                                            << u"image_crd.ssu"_s << int(prompt::Icon::None);
}

void TestCommands::reportsSuccess()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, direction);
    QFETCH(QString, newName);
    QFETCH(int, icon);

    TempAppPaths dir;
    testsupport::writeFile(dir.folder() + name, content);
    ScriptedPrompt prompt;
    const auto choice = sulmet::SourceChoice::fromPath(dir.folder() + name);
    // The column holds the direction as an int, so it is cast back to Direction; the prompt must
    // receive exactly one message, titled "Sulmet".
    QCOMPARE(sulmet::convert(prompt, choice, Direction(direction), true), Outcome::Converted);
    QCOMPARE(prompt.texts(), QStringList{u"Convert Successful!! The new file name is "_s + newName + u"!"_s});
    QCOMPARE(prompt.messages().first().title, u"Sulmet"_s);
    QCOMPARE(int(prompt.messages().first().icon), icon);
    QVERIFY(QFile::exists(dir.folder() + newName));
}

void TestCommands::otherExtensionsDoNothing()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    // Extension matching is case-sensitive: upper- or mixed-case .ssu and .bin, other extensions
    // and no extension all give NotApplicable in both directions.
    for (const QString &name : {u"MENU.SSU"_s, u"image.Bin"_s, u"notes.txt"_s, u"noextension"_s}) {
        testsupport::writeFile(dir.folder() + name, fixtures::ssuFile(ssu::AllFlashBank));
        const auto choice = sulmet::SourceChoice::fromPath(dir.folder() + name);
        for (Direction d : {Direction::ToSuper, Direction::ToSsu10})
            QCOMPARE(sulmet::convert(prompt, choice, d, true), Outcome::NotApplicable);
    }
    // An empty SourceChoice is also NotApplicable, and none of these cases shows a message or
    // writes a file.
    QCOMPARE(sulmet::convert(prompt, {}, Direction::ToSuper, true), Outcome::NotApplicable);
    QVERIFY(prompt.messages().isEmpty());
    QCOMPARE(QDir(dir.folder()).count(), 4u + 2u); // the four sources, "." and ".."
}

void TestCommands::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("created");
    QTest::addColumn<bool>("textsKept");
    // Exit codes in these rows: 0 for a conversion or --help, 1 when a conversion is refused or
    // the file is missing, and 2 for a usage error.
    QTest::newRow("to super") << QStringList{u"--to-super"_s, u"app.ssu"_s} << 0 << u"app_su.ssu"_s << false;
    QTest::newRow("to ssu1.0") << QStringList{u"--to-ssu10"_s, u"app.ssu"_s} << 0 << u"app_crd.ssu"_s << false;
    QTest::newRow("to ssu1.0, texts kept")
        << QStringList{u"--no-default-header"_s, u"--to-ssu10"_s, u"app.ssu"_s} << 0 << u"app_crd.ssu"_s << true;
    QTest::newRow("refused") << QStringList{u"--to-ssu10"_s, u"db.ssu"_s} << 1 << QString() << false;
    QTest::newRow("missing file") << QStringList{u"--to-super"_s, u"none.ssu"_s} << 1 << QString() << false;
    QTest::newRow("no direction") << QStringList{u"app.ssu"_s} << 2 << QString() << false;
    QTest::newRow("both directions") << QStringList{u"--to-super"_s, u"--to-ssu10"_s, u"app.ssu"_s} << 2 << QString()
                                     << false;
    QTest::newRow("unknown option") << QStringList{u"--to-super"_s, u"-x"_s, u"app.ssu"_s} << 2 << QString() << false;
    QTest::newRow("wrong extension") << QStringList{u"--to-super"_s, u"APP.SSU"_s} << 2 << QString() << false;
    // --no-default-header is only accepted together with --to-ssu10; with --to-super it is a usage
    // error.
    QTest::newRow("header option with super")
        << QStringList{u"--to-super"_s, u"--no-default-header"_s, u"app.ssu"_s} << 2 << QString() << false;
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << QString() << false;
}

void TestCommands::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, created);
    QFETCH(bool, textsKept);

    TempAppPaths dir;
    QByteArray app = fixtures::ssuFile(ssu::LoaderAndFirstApplication);
    // The first eight bytes are changed and the CRC is written again so the file stays valid; the
    // _crd output then shows whether these bytes were kept or replaced.
    app.replace(0, 8, "VendorXY");
    ssu::writeCrc(app);
    testsupport::writeFile(dir.folder() + u"app.ssu"_s, app);
    // APP.SSU really exists, so the "wrong extension" row fails on the extension's case rather
    // than on a missing file.
    testsupport::writeFile(dir.folder() + u"APP.SSU"_s, app);
    testsupport::writeFile(dir.folder() + u"db.ssu"_s, fixtures::ssuFile(ssu::Database));
    // Bare file names are made absolute inside the temporary folder; options begin with '-' and
    // are left as they are.
    for (QString &arg : arguments)
        if (!arg.startsWith(u'-'))
            arg = dir.folder() + arg;

    ScriptedPrompt prompt;
    QCOMPARE(sulmet::runCommandLine(arguments, prompt), exitCode);
    // The three source files always remain; exactly one new file appears on success, and none for
    // --help or any failure.
    QCOMPARE(QDir(dir.folder()).entryList(QDir::Files).size(), created.isEmpty() ? 3 : 4);
    if (!created.isEmpty()) {
        const QByteArray out = testsupport::readFile(dir.folder() + created);
        QVERIFY(ssu::crcMatches(out));
        if (created.endsWith(u"_crd.ssu"_s))
            QCOMPARE(out.left(8), textsKept ? "VendorXY"_ba : "quillmar"_ba);
    }
}

void TestCommands::programInScripts()
{
    // The real program: messages on the right stream, exit codes, no display.
    TempAppPaths dir;
    testsupport::writeFile(dir.folder() + u"image.bin"_s, testsupport::patternBytes(1000));
    // Changing byte 48 and writing the CRC again leaves only that byte wrong, so the program has
    // to refuse the file because of its value, not because of a checksum error.
    testsupport::writeFile(dir.folder() + u"bad.ssu"_s, fixtures::withByte(fixtures::ssuFile(2), 48, 40));

    QProcess sulmet;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the display settings checks that the command line runs without any display.
    env.remove(u"DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    sulmet.setProcessEnvironment(env);

    sulmet.start(QStringLiteral(SULMET_EXECUTABLE), {u"--to-super"_s, dir.folder() + u"image.bin"_s});
    QVERIFY(sulmet.waitForFinished());
    QCOMPARE(sulmet.exitCode(), 0);
    // Success goes to standard output with a trailing newline, and the 1000-byte input gives a
    // file 64 bytes larger.
    QCOMPARE(sulmet.readAllStandardOutput(), "Convert Successful!! The new file name is image_su.ssu!\n"_ba);
    QCOMPARE(testsupport::readFile(dir.folder() + u"image_su.ssu"_s).size(), 1064);

    sulmet.start(QStringLiteral(SULMET_EXECUTABLE), {u"--to-super"_s, dir.folder() + u"bad.ssu"_s});
    QVERIFY(sulmet.waitForFinished());
    QCOMPARE(sulmet.exitCode(), 1);
    // A refusal goes to standard error with exit code 1 and leaves standard output empty.
    QCOMPARE(sulmet.readAllStandardError(), "The SSU file type is wrong!\n"_ba);
    QVERIFY(sulmet.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestCommands)
#include "test_commands.moc"
