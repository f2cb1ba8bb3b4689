// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/safessuwrite.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestSafeSsuWrite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesWholeFilesOnly();
};

void TestSafeSsuWrite::replacesWholeFilesOnly()
{
    TempAppPaths dir;
    const QString path = dir.folder() + u"db.ssu"_s;
    QByteArray old = testsupport::patternBytes(64 + 65536, 1);
    ssu::writeCrc(old);
    testsupport::writeFile(path, old);

    QByteArray next = testsupport::patternBytes(64 + 2 * 65536, 2);
    ssu::writeCrc(next);
    QByteArray damaged = next;
    damaged[100] = static_cast<char>(damaged[100] ^ 1);

    // Refused: bytes whose CRC is wrong, a folder in the way, a missing folder.
    QVERIFY(!writeSsuFileSafely(path, damaged));
    QVERIFY(!writeSsuFileSafely(dir.folder(), next));
    QVERIFY(!writeSsuFileSafely(dir.folder() + u"no/such/db.ssu"_s, next));
    QCOMPARE(testsupport::readFile(path), old);

    QVERIFY(writeSsuFileSafely(path, next));
    QCOMPARE(testsupport::readFile(path), next);
    // A new file is readable by others as files usually are, not private.
    const QString fresh = dir.folder() + u"fresh.ssu"_s;
    QVERIFY(writeSsuFileSafely(fresh, next));
    QVERIFY(QFile::permissions(fresh) & QFileDevice::ReadOther);
    QFile::remove(fresh);
    // No temporary file is left behind either way.
    QCOMPARE(QDir(dir.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"db.ssu"_s});
}

QTEST_GUILESS_MAIN(TestSafeSsuWrite)
#include "test_safessuwrite.moc"
