// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiverheader.h"
#include "container/qmrdb.h"
#include "state/stbinfo.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "state/documentstate.h"
#include "link/linksession.h"
#include "shell/ui/frmmdimain.h"
#include "shell/ui/frmsaveas.h"
#include "store/records.h"
#include "store/store.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Save As of every document kind, failing at each of its steps: the open
// document must come out of it as it went in, and Save must still work.
class TestSaveAsFailures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void failedSaveAsChangesNothing_data();
    void failedSaveAsChangesNothing();
    void openedFromBackupCopyIsUnsaved();

private:
    // Each value names the step at which Save As is made to fail; failedSaveAsChangesNothing sets
    // up the matching condition before it calls SaveAs. Only WizardCancelled and DoesNotFit answer
    // the first question Yes and are steered through the frmSaveAs wizard; the rest answer No and
    // fail later.
    enum class Step { WizardCancelled, HeaderUnreadable, DialogCancelled, TargetRefused, DataMissing, WriteFails,
                      DoesNotFit };
    // Every file the test writes or opens lies in the fresh temporary folder made for the current
    // test row.
    QString path(const QString &name) const { return m_dir->folder() + name; }
    // Returns the path of the container it opened, or an empty string when the container could not
    // be written.
    QString openDocument(int kind);
    // Installs a timer that operates the Save As wizard once it comes up, in the way the given
    // step needs.
    void driveWizard(Step step);

    // The store the window owns.
    Store &store() const { return *m_main->store(); }

    // Replaced in each init, so every test row starts from new, empty folders.
    std::unique_ptr<TempAppPaths> m_dir;
    // Answers questions from its script and records each message shown; failing checks print its
    // texts to say why.
    ScriptedPrompt m_prompt;
    // Hands the save dialog its next answer; an empty string plays the part of a cancelled dialog.
    ScriptedFileChooser m_chooser;
    std::unique_ptr<frmMDIMain> m_main;
    DocumentCommands *m_commands = nullptr;
    // Accepts whatever modal dialog is up; it is stopped while the wizard driver runs, so that the
    // two timers never act on the same dialog.
    QTimer m_closeDialogs;
    // Held by pointer so that resetting it after SaveAs destroys the timer and ends its timeouts.
    std::unique_ptr<QTimer> m_wizardDriver;
};

namespace {

ssu::Header headerOf(int type)
{
    return testsupport::receiverHeader(type);
}

// One satellite with a transponder and n services: 8 + 30 + 16 + 44 n bytes.
QByteArray recordsWith(int services)
{
    // The counts in the info record must match the records appended after it: one satellite, one
    // transponder and the given number of services.
    records::Info info;
    info.satellites = 1;
    info.transponders = 1;
    info.services = services;
    QByteArray out = records::encode(info);
    records::Satellite s;
    s.satNo = 1;
    s.longitude = 192;
    s.name = records::nameBytes(u"Astra"_s, records::kSatelliteNameSize);
    s.transponderCount = 1;
    out += records::encode(s);
    records::Transponder t;
    t.transportNo = 1;
    t.frequency = 11362;
    t.serviceCount = services;
    out += records::encode(t);
    // Channels are numbered from 1 with names S1, S2 and so on; for 20 services that is 8 + 30 +
    // 16 + 880 = 934 bytes.
    for (int k = 1; k <= services; ++k) {
        records::Service v;
        v.channelNo = k;
        v.name = records::nameBytes(u"S"_s + QString::number(k), records::kServiceNameSize);
        out += records::encode(v);
    }
    return out;
}

// What a failed Save As must leave as it was.
struct DocumentSnapshot {
    int curFileType, activeType, dbActiveType, lgActiveType;
    QString dbFile, wpFile, lgFile;
    int dbBanks, dbBackup, dfBanks, logoBanks;
    bool wpModified, lgModified, dbModified;
    QString title;

    // Reads the document state and the window title as they are now, so a later snapshot can be
    // set against it.
    static DocumentSnapshot take(const frmMDIMain &main)
    {
        const DocumentState &doc = main.documentState();
        const Documents &d = doc.docs;
        return {doc.CurFileType, d.m_ActiveType, d.m_DBActiveType, d.m_LGActiveType, d.m_strDBActiveFile,
                d.m_strWPActiveFile, d.m_strLGActiveFile, d.m_SaveDBBankNum, d.m_SaveDBBackupNum,
                d.m_SaveDfDBBankNum, d.m_SaveLogoBankNum, doc.bWPModified, doc.bLGModified, doc.bDBModified,
                main.windowTitle()};
    }

    QString text() const
    {
        // All fields are joined into one string, so a failed QCOMPARE shows every field side by
        // side; the flags print as 0 or 1.
        return QStringList{QString::number(curFileType), QString::number(activeType), QString::number(dbActiveType),
                           QString::number(lgActiveType), dbFile, wpFile, lgFile, QString::number(dbBanks),
                           QString::number(dbBackup), QString::number(dfBanks), QString::number(logoBanks),
                           QString::number(wpModified), QString::number(lgModified), QString::number(dbModified),
                           title}
            .join(u'|');
    }
};

} // namespace

void TestSaveAsFailures::init()
{
    // Each row gets its own folders and store, so files renamed, removed or created by one row
    // cannot reach the next.
    m_dir = std::make_unique<TempAppPaths>();
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    AppFolders folders = AppFolders::of(m_dir->paths());
    // The work folder is placed inside Temp and created before the window is built; the
    // DataMissing step later changes files in it.
    folders.strWorkPath = folders.strTempPath + u"dur32.work/"_s;
    QVERIFY(QDir().mkpath(folders.strWorkPath));
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore), folders);
    // The share bank count is set to 1 after the default receiver, so the DoesNotFit step has only
    // one share bank to fill.
    m_main->linkSession().state().stbInfo = defaultReceiver();
    m_main->linkSession().state().stbInfo.shareBanks = 1;
    m_commands = new DocumentCommands(*m_main, m_prompt);
    // A picture "transform" of our own, so that Save of a picture works here.
    m_commands->transformPicture = [this](const QString &) {
        // The same fixed bytes are written on every call, and the path to them is returned as the
        // transformed picture.
        testsupport::writeFile(path(u"picture.bin"_s), "still"_ba);
        return path(u"picture.bin"_s);
    };
    // Messages from startup are dropped, so later checks see only what the test itself causes.
    m_prompt.clear();
    testsupport::acceptModalDialogs(m_closeDialogs);
}

void TestSaveAsFailures::cleanup()
{
    // The timer is stopped before the window is destroyed, so it cannot fire on a window that is
    // being torn down.
    m_closeDialogs.stop();
    m_main.reset();
}

QString TestSaveAsFailures::openDocument(int kind)
{
    const QString file = path(u"open.ssu"_s);
    // Databases get 1600 services, 8 + 30 + 16 + 44 × 1600 = 70454 bytes; pictures get a short
    // fixed byte string.
    testsupport::writeFile(path(u"data.bin"_s), kind == ssu::Database || kind == ssu::DefaultDatabase
                                                    ? recordsWith(1600) // 70 KB: more than one bank holds
                                                    : "picture data"_ba);
    // A prompt of its own, so messages from writing the container stay out of m_prompt, which the
    // test inspects.
    ScriptedPrompt quiet;
    const ssu::Header h = headerOf(kind);
    bool made = false;
    if (kind == ssu::Database)
        made = QMRWriteToDbFile(quiet, h, path(u"data.bin"_s), file, 4, 1);
    else if (kind == ssu::DefaultDatabase)
        made = QMRWriteToDefDbFile(quiet, h, path(u"data.bin"_s), file, 2);
    else if (kind == ssu::Wallpaper)
        made = QMRWriteToWallpaperFile(quiet, h, path(u"data.bin"_s), file);
    else
        made = QMRWriteToLogoFile(quiet, h, path(u"data.bin"_s), file, 1);
    // The caller's QVERIFY on an empty path stops the row before anything is opened.
    if (!made)
        return {};
    m_commands->OpenFile(file);
    // A default database is shown on the database tab; every kind other than wallpaper and
    // database is shown on the logo tab.
    m_main->selectTab(kind == ssu::Wallpaper ? frmMDIMain::WallpaperTab
                      : kind == ssu::Database || kind == ssu::DefaultDatabase ? frmMDIMain::DatabaseTab
                                                                              : frmMDIMain::LogoTab);
    // The document is marked unsaved, so the snapshot records a modified flag that a failed Save
    // As must leave set.
    m_main->SetModified(kind);
    return file;
}

void TestSaveAsFailures::driveWizard(Step step)
{
    // The dialog-accepting timer would otherwise press OK in the wizard before this driver can
    // choose a button.
    m_closeDialogs.stop();
    m_wizardDriver = std::make_unique<QTimer>();
    QTimer *driver = m_wizardDriver.get();
    connect(driver, &QTimer::timeout, this, [step] {
        auto *wizard = qobject_cast<frmSaveAs *>(QApplication::activeModalWidget());
        // Any other modal dialog, such as an error message raised by the failing step, is accepted
        // so that SaveAs can return.
        if (!wizard) {
            if (auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                other->accept();
            return;
        }
        if (step == Step::WizardCancelled) {
            wizard->findChild<QPushButton *>(u"cmdCancel"_s)->click();
            return;
        }
        // A default database in the one share bank, which the data does
        // not fit.
        auto *defaultDb = wizard->findChild<QRadioButton *>(u"optSaveDefDb"_s);
        // The option is touched only when it is shown and not yet checked; when it is hidden the
        // wizard goes on with its own choice.
        if (defaultDb && defaultDb->isVisible() && !defaultDb->isChecked())
            defaultDb->setChecked(true);
        wizard->findChild<QPushButton *>(u"cmdOK"_s)->click();
    });
    // The driver polls every 20 ms from the moment it starts until it is reset after SaveAs.
    driver->start(20);
}

void TestSaveAsFailures::failedSaveAsChangesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("step");
    const std::pair<const char *, int> kinds[] = {{"database", ssu::Database},
                                                   {"default database", ssu::DefaultDatabase},
                                                   {"wallpaper", ssu::Wallpaper},
                                                   {"power-on logo", ssu::PowerOnLogo}};
    const std::pair<const char *, Step> steps[] = {{"wizard cancelled", Step::WizardCancelled},
                                                    {"header unreadable", Step::HeaderUnreadable},
                                                    {"file dialog cancelled", Step::DialogCancelled},
                                                    {"target refused", Step::TargetRefused},
                                                    {"data missing", Step::DataMissing},
                                                    {"write fails", Step::WriteFails}};
    // 4 kinds times 6 steps make 24 rows, named for example "database, wizard cancelled"; the
    // DoesNotFit row added below makes 25.
    for (const auto &[kindName, kind] : kinds)
        for (const auto &[stepName, step] : steps)
            QTest::addRow("%s, %s", kindName, stepName) << kind << int(step);
    QTest::addRow("database as a default database that does not fit")
        << int(ssu::Database) << int(Step::DoesNotFit);
}

void TestSaveAsFailures::failedSaveAsChangesNothing()
{
    QFETCH(int, kind);
    QFETCH(int, step);
    const Step failing = Step(step);
    const QString file = openDocument(kind);
    QVERIFY(!file.isEmpty());
    // The container's bytes before Save As; a later Save must give a file of the same size and
    // with the same header.
    const QByteArray onDisk = testsupport::readFile(file);
    const DocumentSnapshot before = DocumentSnapshot::take(*m_main);
    // When opening failed, the prompt texts printed here say why.
    QVERIFY2(before.activeType == kind, qPrintable(m_prompt.texts().join(u'|')));
    const bool database = kind == ssu::Database || kind == ssu::DefaultDatabase;
    const QString target = path(u"new.ssu"_s);

    const bool wizard = failing == Step::WizardCancelled || failing == Step::DoesNotFit;
    // The first question decides whether SaveAs brings up the wizard: Yes only for the two steps
    // that steer it.
    m_prompt.answerNext(wizard ? prompt::Answer::Yes : prompt::Answer::No);
    if (wizard)
        driveWizard(failing);
    switch (failing) {
    case Step::HeaderUnreadable:
        // The open file is moved away, so its header cannot be read during Save As; it is moved
        // back below and the row ends there.
        QVERIFY(QFile::rename(file, path(u"moved.ssu"_s)));
        break;
    case Step::DialogCancelled:
        m_chooser.chooseNext(QString());
        break;
    case Step::TargetRefused:
        // A folder stands at the target path, so no file can be written there; the isFile check
        // below still holds because a folder is not a file.
        QVERIFY(QDir().mkpath(target));
        m_chooser.chooseNext(target);
        break;
    case Step::DataMissing:
        // The records file's place is taken by a folder; a picture's data
        // file is gone.
        if (database)
            QVERIFY(QDir().mkpath(m_main->folders().WorkFolder() + u"Database.bin"_s));
        else
            QVERIFY(QFile::remove(m_main->folders().WorkFolder() + (kind == ssu::Wallpaper ? u"Wallpaper.bin"_s : u"Logo.bin"_s)));
        m_chooser.chooseNext(target);
        break;
    case Step::WriteFails:
        // The parent folder does not exist, so writing the chosen file must fail.
        m_chooser.chooseNext(path(u"no such folder/new.ssu"_s));
        break;
    default:
        m_chooser.chooseNext(target);
        break;
    }
    // Save As runs after every condition is in place and the chooser and prompt already hold their
    // answers.
    m_commands->SaveAs();
    m_wizardDriver.reset();
    // Restarted so that any dialog raised by the Save below is accepted.
    m_closeDialogs.start(20);

    QCOMPARE(DocumentSnapshot::take(*m_main).text(), before.text());
    QVERIFY(!QFileInfo(target).isFile());
    // Save is not tried here, since it would need the file that was moved away; moving the file
    // back lets cleanup run as usual.
    if (failing == Step::HeaderUnreadable) {
        QVERIFY(QFile::rename(path(u"moved.ssu"_s), file));
        return;
    }
    if (failing == Step::DataMissing && database)
        QVERIFY(QDir(m_main->folders().WorkFolder() + u"Database.bin"_s).removeRecursively());

    // Save works as before, with the document's own kind and banks.
    m_prompt.clear();
    // Both database kinds are saved through Save_Database.
    const bool saved = kind == ssu::Wallpaper ? m_commands->Save_Wallpaper()
        : database                            ? m_commands->Save_Database()
                                              : m_commands->Save_Logo();
    QVERIFY2(saved, qPrintable(m_prompt.texts().join(u'|')));
    ssu::Header h;
    // After Save the header is still readable, names the same kind, and the file's size and header
    // bytes are those it had on disk before.
    QVERIFY(ssu::ReadSSUHeader(file, h));
    QCOMPARE(ssu::fileType(h), kind);
    QCOMPARE(testsupport::readFile(file).size(), onDisk.size());
    QCOMPARE(testsupport::readFile(file).left(ssu::kHeaderSize), onDisk.left(ssu::kHeaderSize));
}

// Read from its backup copy, a database is unsaved from the start: the
// message asks for a save, and Save is there to do it.
void TestSaveAsFailures::openedFromBackupCopyIsUnsaved()
{
    const QString file = path(u"damaged.ssu"_s);
    testsupport::writeFile(path(u"data.bin"_s), recordsWith(20));
    ScriptedPrompt quiet;
    // A database with 20 services, so the final count of 20 in SatService can be traced back to
    // these records.
    QVERIFY(QMRWriteToDbFile(quiet, headerOf(ssu::Database), path(u"data.bin"_s), file, 2, 1));
    QByteArray bytes = testsupport::readFile(file);
    // One byte past the header is changed, and the CRC is then written again for the changed
    // bytes, so the damage lies in the data itself; as the message checked below shows, the backup
    // bank is read instead.
    bytes[ssu::kHeaderSize + 30] ^= 0x5A;
    ssu::writeCrc(bytes);
    testsupport::writeFile(file, bytes);

    m_commands->OpenFile(file);
    QVERIFY2(m_prompt.texts().join(u'|').contains(u"backup bank was read instead"_s),
             qPrintable(m_prompt.texts().join(u'|')));
    // The document keeps the damaged file's own path, so Save writes back to that file.
    QCOMPARE(m_main->documentState().docs.m_strDBActiveFile, file);
    QVERIFY(m_main->documentState().bDBModified);
    QVERIFY(m_main->button(u"SAVE"_s)->isEnabled());

    // Saving makes the file good again: reopening it shows no message, leaves the document
    // unsaved-free and loads all 20 services.
    QVERIFY(m_commands->Save_Database());
    QVERIFY(!m_main->documentState().bDBModified);
    m_prompt.clear();
    m_commands->OpenFile(file);
    QCOMPARE(m_prompt.texts(), QStringList());
    QVERIFY(!m_main->documentState().bDBModified);
    QCOMPARE(store().scalar(u"SELECT COUNT(*) FROM SatService"_s)->toInt(), 20);
}

QTEST_MAIN(TestSaveAsFailures)
#include "test_saveasfailures.moc"
