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
    TempAppPaths dir;
    const QString folder = dir.folder() + u"work/"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"saved.file"_s;
    ScriptedPrompt prompt;

    // The new file, written once in full elsewhere, gives the size to cut.
    const QString first = k.prepare(dir.folder(), 1);
    const QString second = k.prepare(dir.folder(), 2);
    QVERIFY(k.save(prompt, second, dir.folder() + u"full.file"_s));
    const qint64 fullSize = QFileInfo(dir.folder() + u"full.file"_s).size();
    QVERIFY(k.save(prompt, first, path));
    const QByteArray old = testsupport::readFile(path);
    QVERIFY(!old.isEmpty());
    prompt.clear();

    const qint64 cut = limit < 0 ? fullSize + limit : limit;
    QVERIFY(cut < fullSize);
    bool saved = true;
    {
        FileSizeLimit full(static_cast<rlim_t>(cut));
        saved = k.save(prompt, second, path);
    }
    QVERIFY(!saved);
    QCOMPARE(testsupport::readFile(path), old);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{u"saved.file"_s});
    if (!k.failure.isEmpty())
        QCOMPARE(prompt.texts(), QStringList{QString(k.failure).replace(u"%1"_s, path)});

    // With room again the same save goes through.
    QVERIFY(k.save(prompt, second, path));
    QCOMPARE(testsupport::readFile(path), testsupport::readFile(dir.folder() + u"full.file"_s));
}

// The whole file, cut every 4 KB (every write of a save ends in one of those
// steps, the buffered ones included) and one byte before its end: the old
// file is kept each time.
void TestFailingWrites::everyWriteStepCutOff()
{
    for (const Kind &k : kinds()) {
        TempAppPaths dir;
        const QString folder = dir.folder() + u"work/"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"saved.file"_s;
        ScriptedPrompt prompt;
        const QString first = k.prepare(dir.folder(), 1);
        const QString second = k.prepare(dir.folder(), 2);
        QVERIFY(k.save(prompt, second, dir.folder() + u"full.file"_s));
        const qint64 fullSize = QFileInfo(dir.folder() + u"full.file"_s).size();
        QVERIFY(k.save(prompt, first, path));
        const QByteArray old = testsupport::readFile(path);
        QList<qint64> cuts;
        for (qint64 cut = 0; cut < fullSize; cut += 4096)
            cuts << cut;
        cuts << fullSize - 1;
        for (qint64 cut : std::as_const(cuts)) {
            bool saved = true;
            {
                FileSizeLimit full(static_cast<rlim_t>(cut));
                saved = k.save(prompt, second, path);
            }
            const QByteArray where = QByteArray(k.name) + " cut at " + QByteArray::number(cut);
            QVERIFY2(!saved, where.constData());
            QVERIFY2(testsupport::readFile(path) == old, where.constData());
            QVERIFY2(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System) == QStringList{u"saved.file"_s},
                     where.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestFailingWrites)
#include "test_failingwrites.moc"
