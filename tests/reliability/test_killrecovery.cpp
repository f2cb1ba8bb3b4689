// SPDX-License-Identifier: GPL-3.0-or-later
#include "killrig.h"
#include "lamedb.h"
#include "testsupport.h"

#include <QTest>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

// The real program killed with SIGKILL in the middle of an edit session
// driven through its window, then started again: Recover brings back exactly
// the edits that were through before the kill, and a kill during a save
// leaves the old file or the new one, never a broken one.
class TestKillRecovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void killedAndRecovered_data();
    void killedAndRecovered();
    void laterKeepsDiscardDrops();

private:
    std::unique_ptr<killrig::ProgramFolder> m_folder;
    QByteArray m_original;
};

void TestKillRecovery::initTestCase()
{
    m_folder = std::make_unique<killrig::ProgramFolder>(QStringLiteral(DORVIK_EXECUTABLE));
    QVERIFY(m_folder->ready());
    const QString file = m_folder->path(u"original.ssu"_s);
    QVERIFY(testsupport::writeLamedbDatabase(file));
    m_original = testsupport::readFile(file);
}

void TestKillRecovery::killedAndRecovered_data()
{
    QTest::addColumn<QString>("last");  // the command the kill falls into ("" after an edit)
    QTest::addColumn<int>("delayMs"); // from sending it to the kill

    QTest::newRow("after an edit") << QString() << 0;
    QTest::newRow("during an undo, at once") << u"undo"_s << 0;
    QTest::newRow("during an undo, 15 ms in") << u"undo"_s << 15;
    QTest::newRow("during a save, at once") << u"save"_s << 0;
    QTest::newRow("during a save, 20 ms in") << u"save"_s << 20;
    QTest::newRow("during a save, 60 ms in") << u"save"_s << 60;
}

void TestKillRecovery::killedAndRecovered()
{
    QFETCH(QString, last);
    QFETCH(int, delayMs);
    const QString file = m_folder->path(u"db.ssu"_s);
    QFile::remove(file);
    testsupport::writeFile(file, m_original);
    QDir(m_folder->path(u"Temp"_s)).removeRecursively();

    // The states the store went through, each confirmed by the program.
    QList<QStringList> states;
    {
        killrig::Session session(m_folder->program(), u"Later"_s);
        QVERIFY(session.started());
        QVERIFY(session.run(u"open "_s + file));
        for (const QString &edit : {u"move 0 4"_s, u"remove 2"_s, u"move 1 3"_s, u"undo"_s, u"move 3 0"_s}) {
            QVERIFY2(session.run(edit), qPrintable(edit));
            const std::optional<QStringList> rows = session.dump();
            QVERIFY(rows);
            states << *rows;
        }
        if (!last.isEmpty()) {
            session.send(last);
            if (delayMs > 0)
                QThread::msleep(delayMs);
        }
        session.killNow();
    }
    const QStringList committed = states.last();

    // The file: as it was, or the whole new one.
    const QByteArray bytes = testsupport::readFile(file);
    if (bytes != m_original) {
        const std::optional<QStringList> saved = m_folder->dumpFile(file);
        QVERIFY2(saved, "the file was left broken");
        QCOMPARE(*saved, committed);
    }

    killrig::Session again(m_folder->program(), u"Recover"_s);
    QVERIFY(again.started());
    const bool offered = again.said(u"message: Recover unsaved changes to "_s + file);
    if (!offered) {
        // Only a save that got through leaves nothing to recover.
        QCOMPARE(last, u"save"_s);
        QVERIFY(bytes != m_original);
        again.quit();
        return;
    }
    const std::optional<QStringList> recovered = again.dump();
    QVERIFY(recovered);
    if (last == u"undo"_s && *recovered != committed)
        QCOMPARE(*recovered, states[states.size() - 2]); // the undo went through: one step back
    else
        QCOMPARE(*recovered, committed);
    QVERIFY(again.run(u"state"_s));
    QVERIFY(again.said(u"state: database "_s + file + u" modified 1"_s));

    // The undo history came back with the edits.
    const QStringList before = *recovered;
    QVERIFY(again.run(u"undo"_s));
    const std::optional<QStringList> undone = again.dump();
    QVERIFY(undone && *undone != before);
    QVERIFY(again.run(u"redo"_s));
    QCOMPARE(*again.dump(), before);

    // Saved, it is what "dorvik dump" reads from the file.
    QVERIFY(again.run(u"save"_s));
    again.quit();
    QCOMPARE(*m_folder->dumpFile(file), before);
    QVERIFY2(!QFile::exists(m_folder->path(u"Temp/dur32.db"_s)), "a closed program leaves no store");
}

void TestKillRecovery::laterKeepsDiscardDrops()
{
    const QString file = m_folder->path(u"db.ssu"_s);
    QFile::remove(file);
    testsupport::writeFile(file, m_original);
    QDir(m_folder->path(u"Temp"_s)).removeRecursively();
    QStringList edited;
    {
        killrig::Session session(m_folder->program(), u"Later"_s);
        QVERIFY(session.started());
        QVERIFY(session.run(u"open "_s + file));
        QVERIFY(session.run(u"remove 0"_s));
        edited = *session.dump();
        session.killNow();
    }
    {
        // Later: a fresh store beside the kept one, nothing opened.
        killrig::Session later(m_folder->program(), u"Later"_s);
        QVERIFY(later.started());
        QVERIFY(later.said(u"message: Recover unsaved changes to "_s + file));
        QVERIFY(later.dump()->isEmpty());
        later.quit();
    }
    QVERIFY(QFile::exists(m_folder->path(u"Temp/dur32.db"_s)));
    QVERIFY(!QFile::exists(m_folder->path(u"Temp/dur32-2.db"_s)));
    {
        killrig::Session discard(m_folder->program(), u"Discard"_s);
        QVERIFY(discard.started());
        QVERIFY(discard.said(u"message: Recover unsaved changes to "_s + file));
        QVERIFY(discard.dump()->isEmpty());
        discard.quit();
    }
    killrig::Session none(m_folder->program(), u"Recover"_s);
    QVERIFY(none.started());
    QVERIFY(!none.said(u"message: Recover"_s));
    none.quit();
    QCOMPARE(testsupport::readFile(file), m_original);
}

QTEST_GUILESS_MAIN(TestKillRecovery)
#include "test_killrecovery.moc"
