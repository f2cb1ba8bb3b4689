// SPDX-License-Identifier: GPL-3.0-or-later
// The figures Send File reports, against the virtual receiver on a line that
// moves bytes at a real line's speed in virtual time: the transfer's own
// time and rate, in the transfer window and in the status bar, whatever
// time the messages spend waiting for a click.
#include "borrowedline.h"
#include "flashmap.h"
#include "link/connect.h"
#include "link/linksession.h"
#include "link/ui/frmxmodem.h"
#include "link/ui/transfercommands.h"
#include "link/verify.h"
#include "pacedline.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/frmmdimain.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTime>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// Notes when the first data block goes out.
class WatchedPort final : public SerialPort {
public:
    WatchedPort(stbsim::PacedLine &line, qint64 &firstBlockMs) : m_line(line), m_firstBlockMs(firstBlockMs) {}
    bool open(const QString &name, const SerialSettings &settings) override { return m_line.open(name, settings); }
    void close() override { m_line.close(); }
    bool isOpen() const override { return m_line.isOpen(); }
    qint64 write(QByteArrayView bytes) override
    {
        if (m_firstBlockMs < 0 && bytes.size() == 1029 && bytes.front() == '\x02')
            m_firstBlockMs = m_line.nowMs();
        return m_line.write(bytes);
    }
    qint64 bytesAvailable() override { return m_line.bytesAvailable(); }
    QByteArray read(qint64 maxSize) override { return m_line.read(maxSize); }
    void clear() override { m_line.clear(); }
    bool waitForInput(int ms) override { return m_line.waitForInput(ms); }

private:
    stbsim::PacedLine &m_line;
    qint64 &m_firstBlockMs;
};

// A user who takes 15 s to read each message; notes what the transfer
// window shows while "Update Success!" waits.
class SlowReader final : public Prompt {
public:
    SlowReader(stbsim::PacedLine &line, QWidget &main) : m_line(line), m_main(main) {}
    prompt::Answer ask(const prompt::Message &message) override
    {
        if (message.text == u"Update Success!"_s) {
            verdictMs = m_line.nowMs();
            if (auto *window = m_main.findChild<frmXModem *>()) {
                spendTime = window->fieldText(transfer::Mode::Send, transfer::Field::SpendTime);
                rate = window->fieldText(transfer::Mode::Send, transfer::Field::TransferRate);
            }
        }
        m_line.sleep(15'000);
        return inner.ask(message);
    }
    ScriptedPrompt inner;
    qint64 verdictMs = -1;
    QString spendTime;
    QString rate;

private:
    stbsim::PacedLine &m_line;
    QWidget &m_main;
};

QString hhmmss(qint64 ms)
{
    return QTime(0, 0).addMSecs(int(ms)).toString(u"HH:mm:ss"_s);
}

// The number in a text such as "327,744 bps" or "(17,252 bytes/s)".
double numberIn(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits.toDouble();
}

} // namespace

class TestTransferFigures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendFigures_data();
    void sendFigures();
};

void TestTransferFigures::sendFigures_data()
{
    QTest::addColumn<int>("bytesPerSecond");
    QTest::addColumn<int>("banks");
    QTest::newRow("115200 baud, two banks") << stbsim::PacedLine::k115200Baud8N1 << 2;
    // Under a second: the window's figures come from the end of the
    // transfer, not from its once-a-second ticks.
    QTest::newRow("fast line, under a second") << 1'000'000 << 1;
}

void TestTransferFigures::sendFigures()
{
    QFETCH(int, bytesPerSecond);
    QFETCH(int, banks);
    TempAppPaths app;
    QVERIFY(verify::setAfterWriting(app.paths().settingsFile(), false));

    stbsim::VirtualReceiver receiver;
    stbsim::PacedLine line(receiver, bytesPerSecond);
    ScriptedFileChooser chooser;
    ScriptedPrompt quiet;
    frmMDIMain window(quiet, chooser, CommSettings{}, nullptr, AppFolders::of(app.paths()));
    SlowReader prompt(line, window);
    std::atomic_bool never{false};
    LinkHooks hooks{never};
    QCOMPARE(ConnectSTB(window.linkSession().state(), window.folders().configFolder(), line, line, quiet, hooks),
             ConnectResult::Connected);

    const STBInfo &info = window.linkSession().info();
    const QByteArray flash = testsupport::patternBytes(qint64(info.totalFlashBanks) * ssu::kBankSize, 7);
    const int type = banks == 2 ? int(ssu::Loader) : int(ssu::SpecifiedBank);
    const QString file = app.folder() + u"part.ssu"_s;
    testsupport::writeFile(file, stbsim::flashFile(info, flash, type, 50));
    const qint64 size = QFileInfo(file).size();
    chooser.chooseNext(file);

    TransferCommands commands(window, prompt);
    qint64 firstBlockMs = -1;
    commands.setLineFactory([&line, &firstBlockMs] {
        return frmXModem::Line{std::make_unique<WatchedPort>(line, firstBlockMs),
                               std::make_unique<transfertest::BorrowedClock>(line)};
    });
    const qint64 startMs = line.nowMs();
    window.menuItem(u"mnuOpt_Send"_s)->trigger();

    QCOMPARE(prompt.inner.texts(), QStringList{u"Update Success!"_s});
    QVERIFY(firstBlockMs >= 0 && prompt.verdictMs > firstBlockMs);
    const qint64 took = prompt.verdictMs - firstBlockMs;
    // The line alone needs this long; the 15 s of reading do not count.
    QVERIFY2(took >= size * 1000 / bytesPerSecond, qPrintable(QString::number(took)));
    QVERIFY(line.nowMs() - startMs >= took + 15'000);

    const QString trace = window.findChild<QLabel *>(u"STAT"_s)->text();
    const QString seconds = QLocale().toString(double(took) / 1000.0, 'f', took < 10'000 ? 2 : 1) + u" s"_s;
    const QString expected = u"Sent "_s + QDir::toNativeSeparators(file) + u": "_s + QLocale().toString(size)
                             + u" bytes in "_s + seconds + u" ("_s;
    QVERIFY2(trace.startsWith(expected), qPrintable(trace + u" / "_s + expected));
    const double traceRate = numberIn(trace.mid(expected.size()));
    QVERIFY2(qAbs(traceRate - double(size) * 1000.0 / double(took)) <= 1.0, qPrintable(trace));

    QCOMPARE(prompt.spendTime, hhmmss(took));
    QVERIFY2(prompt.rate.endsWith(u" bps"_s), qPrintable(prompt.rate));
    const double windowRate = numberIn(prompt.rate);
    QVERIFY2(qAbs(windowRate - double(size - 16) * 1000.0 / double(took)) <= 1.0, qPrintable(prompt.rate));
}

QTEST_MAIN(TestTransferFigures)
#include "test_transferfigures.moc"
