// SPDX-License-Identifier: GPL-3.0-or-later
// Saves that fail part way, as on a full disk: the write is cut off after a
// given number of bytes (the file size limit of the process), at every
// place that matters in the file. The old file must stay byte for byte,
// no partial or temporary file may be left, and the failure is reported.
#include "container/qmrdb.h"
#include "converter.h"
#include "platform/privateprofile.h"
#include "scriptedprompt.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include "../container/containerfixtures.h"

#include <QDir>
#include <QTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// While alive, no file of this process may grow beyond limit bytes: the
// write that would cross it fails as on a full disk.
class FileSizeLimit final {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit cut = m_old;
        cut.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &cut);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
};

// Makes what version 1 or 2 of a document is saved from (in folder: a data
// file, or the text itself), before any limit is set.
using Prepare = std::function<QString(const QString &folder, int version)>;
// Saves the document made from what Prepare gave to path.
using Save = std::function<bool(ScriptedPrompt &, const QString &input, const QString &path)>;

Prepare dataOfSize(qsizetype unit)
{
    return [unit](const QString &folder, int version) {
        const QString path = folder + u"data"_s + QString::number(version) + u".bin"_s;
        testsupport::writeFile(path, testsupport::patternBytes(unit * version - 100, static_cast<quint32>(version)));
        return path;
    };
}

struct Kind {
    const char *name;
    Prepare prepare;
    Save save;
    QString failure; // what the user is told, %1 the path; "" when the caller says it
};

QList<Kind> kinds()
{
    const QString cannotWrite = u"Can not write the file %1!"_s;
    return {
        {"database", dataOfSize(70000),
         [](ScriptedPrompt &p, const QString &data, const QString &path) {
             return QMRWriteToDbFile(p, fixtures::header(ssu::Database), data, path, 4, 1);
         },
         cannotWrite},
        {"default database", dataOfSize(30000),
         [](ScriptedPrompt &p, const QString &data, const QString &path) {
             return QMRWriteToDefDbFile(p, fixtures::header(ssu::DefaultDatabase), data, path, 2);
         },
         cannotWrite},
        {"logo", dataOfSize(20000),
         [](ScriptedPrompt &p, const QString &data, const QString &path) {
             return QMRWriteToLogoFile(p, fixtures::header(ssu::TvLogo), data, path, 1);
         },
         cannotWrite},
        {"wallpaper", dataOfSize(50000),
         [](ScriptedPrompt &p, const QString &data, const QString &path) {
             return QMRWriteToWallpaperFile(p, fixtures::header(ssu::Wallpaper), data, path);
         },
         cannotWrite},
        {"profile", [](const QString &, int version) { return QString::number(version); },
         [](ScriptedPrompt &, const QString &version, const QString &path) {
             // Enough keys for a file of some banks' length.
             ProfileDocument doc = ProfileDocument::fromBytes("; settings\r\n[Port]\r\nName=COM1\r\n");
             for (int i = 0; i < 80 * version.toInt(); ++i)
                 doc.writeString(u"Port"_s, u"Key"_s + QString::number(i), version.repeated(1000));
             return doc.save(path);
         },
         QString()},
        {"converted file", dataOfSize(65536),
         [](ScriptedPrompt &p, const QString &image, const QString &path) { return ConvertBinToSuper(p, image, path); },
         u"Create new file failed!"_s},
    };
}

// A document of one kind saved once at path (version 1), and the size of
// the save about to be cut off (version 2, written in full elsewhere).
struct Saved {
    TempAppPaths dir;
    QString folder = dir.folder() + QStringLiteral("work/");
    QString path = folder + QStringLiteral("saved.file");
    QString second;
    QByteArray old;
    qint64 fullSize = 0;

    bool make(const Kind &k, ScriptedPrompt &prompt)
    {
        if (!QDir().mkpath(folder))
            return false;
        const QString first = k.prepare(dir.folder(), 1);
        second = k.prepare(dir.folder(), 2);
        if (!k.save(prompt, second, dir.folder() + QStringLiteral("full.file")) || !k.save(prompt, first, path))
            return false;
        fullSize = QFileInfo(dir.folder() + QStringLiteral("full.file")).size();
        old = testsupport::readFile(path);
        return !old.isEmpty();
    }
    // Only the saved file is in its folder: nothing partial or temporary.
    bool alone() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System) ==
               QStringList{QStringLiteral("saved.file")};
    }
};

} // namespace

class TestFailingWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { std::signal(SIGXFSZ, SIG_IGN); }
    void cutOffSaveKeepsTheOldFile_data();
    void cutOffSaveKeepsTheOldFile();
    void everyWriteStepCutOff();
};

void TestFailingWrites::cutOffSaveKeepsTheOldFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("limit");
    const QList<Kind> all = kinds();
    // Nothing written, the first byte, inside and after the header, at a
    // bank boundary, and just before the last byte and the CRC.
    const qint64 limits[] = {0, 1, 59, 60, 4096, 65535, 65536, -5, -1};
    for (int k = 0; k < all.size(); ++k)
        for (qint64 limit : limits)
            QTest::addRow("%s cut at %lld", all[k].name, static_cast<long long>(limit)) << k << limit;
}

void TestFailingWrites::cutOffSaveKeepsTheOldFile()
{
    QFETCH(int, kind);
    QFETCH(qint64, limit);
    const Kind k = kinds().at(kind);
    ScriptedPrompt prompt;
    Saved s;
    QVERIFY(s.make(k, prompt));
    prompt.clear();

    const qint64 cut = limit < 0 ? s.fullSize + limit : limit;
    QVERIFY(cut < s.fullSize);
    bool saved = true;
    {
        FileSizeLimit full(static_cast<rlim_t>(cut));
        saved = k.save(prompt, s.second, s.path);
    }
    QVERIFY(!saved);
    QCOMPARE(testsupport::readFile(s.path), s.old);
    QVERIFY(s.alone());
    if (!k.failure.isEmpty())
        QCOMPARE(prompt.texts(), QStringList{QString(k.failure).replace(u"%1"_s, s.path)});

    // With room again the same save goes through.
    QVERIFY(k.save(prompt, s.second, s.path));
    QCOMPARE(testsupport::readFile(s.path), testsupport::readFile(s.dir.folder() + u"full.file"_s));
}

// The whole file, cut every 4 KB (every write of a save ends in one of those
// steps, the buffered ones included) and one byte before its end: the old
// file is kept each time.
void TestFailingWrites::everyWriteStepCutOff()
{
    for (const Kind &k : kinds()) {
        ScriptedPrompt prompt;
        Saved s;
        QVERIFY(s.make(k, prompt));
        QList<qint64> cuts;
        for (qint64 cut = 0; cut < s.fullSize; cut += 4096)
            cuts << cut;
        cuts << s.fullSize - 1;
        for (qint64 cut : std::as_const(cuts)) {
            bool saved = true;
            {
                FileSizeLimit full(static_cast<rlim_t>(cut));
                saved = k.save(prompt, s.second, s.path);
            }
            const QByteArray where = QByteArray(k.name) + " cut at " + QByteArray::number(cut);
            QVERIFY2(!saved, where.constData());
            QVERIFY2(testsupport::readFile(s.path) == s.old, where.constData());
            QVERIFY2(s.alone(), where.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestFailingWrites)
#include "test_failingwrites.moc"
