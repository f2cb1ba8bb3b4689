// SPDX-License-Identifier: GPL-3.0-or-later
// Every place the program writes its own settings or layout files, with the
// file that cannot be written: read-only, in a read-only folder, or on a full
// disk (the process's file size limit). The user is told (a message box, or
// the status bar at close-down), the old file stays byte for byte with
// nothing left beside it, the program goes on, and the same write succeeds
// once the file can be written again.
#include "flashlayout/flashconfig.h"
#include "flashlayout/ui/frmflashlayout.h"
#include "link/connect.h"
#include "link/ui/frmconfiguration.h"
#include "link/serialsettings.h"
#include "platform/privateprofile.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "shell/recentfiles.h"
#include "testsupport.h"
#include "virtualclock.h"
#include "virtualline.h"
#include "virtualreceiver.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using testsupport::child;

namespace {

// Each value names one way a write is blocked: Blocked uses the process file size limit for
// FullDisk and permission bits for the other two, and ReadOnlyFolder targets the file's folder
// rather than the file.
enum class Failure { ReadOnlyFile, ReadOnlyFolder, FullDisk };
// Each value names one write the test triggers; LayoutApply and LayoutAtConnect write the layout
// file, the other three write the settings file.
enum class Writer { CommSettings, RecentFiles, Placement, LayoutApply, LayoutAtConnect };

} // namespace

// The declarations let QTest::addColumn and QFETCH carry these enums as data columns.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Writer)

namespace {

// The immutable flag: what makes a file or folder read-only for root too,
// who passes over the permission bits.
bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first, so only the immutable bit changes and every other flag is
    // written back as it was.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // False when any of opening, reading or setting the flags failed; Blocked then treats the
    // block as not in force.
    return done;
}

// While alive, writes to path fail in the given way.
class Blocked final {
public:
    // For ReadOnlyFolder, m_path is the containing folder, so no new or renamed file can appear
    // beside the target; otherwise it is the file itself.
    Blocked(Failure failure, const QString &path)
        : m_failure(failure)
        , m_path(failure == Failure::ReadOnlyFolder ? QFileInfo(path).absolutePath() : path)
    {
        if (failure == Failure::FullDisk) {
            // The write that would cross the limit fails as on a full disk.
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &m_oldLimit);
            rlimit cut = m_oldLimit;
            // A limit of 0 makes any write that grows any file of this process fail, not only
            // writes to the target; the hard limit is left unchanged.
            cut.rlim_cur = 0;
            m_active = setrlimit(RLIMIT_FSIZE, &cut) == 0;
            return;
        }
        // The old bits are kept so the destructor restores exactly them rather than a guessed
        // default.
        m_oldPermissions = QFile::permissions(m_path);
        const QFileDevice::Permissions readOnly = m_oldPermissions
            & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther);
        m_active = QFile::setPermissions(m_path, readOnly);
        // Root passes over permission bits, so for root the immutable flag is also set; if that
        // fails, active() is false and the test is skipped.
        if (m_active && ::geteuid() == 0)
            m_active = m_immutable = setImmutable(m_path, true);
    }
    ~Blocked()
    {
        // The FullDisk case restores the limit before the signal handler, so no write can cross
        // the limit while SIGXFSZ is back at its old handler.
        if (m_failure == Failure::FullDisk) {
            setrlimit(RLIMIT_FSIZE, &m_oldLimit);
            std::signal(SIGXFSZ, m_oldHandler);
            return;
        }
        // On Linux an immutable file's permissions cannot be changed, so the flag is cleared
        // before the bits are restored, and only when this object set it.
        if (m_immutable)
            setImmutable(m_path, false);
        QFile::setPermissions(m_path, m_oldPermissions);
    }
    Blocked(const Blocked &) = delete;
    Blocked &operator=(const Blocked &) = delete;

    // False when this machine cannot make the file read-only for us.
    bool active() const { return m_active; }

private:
    Failure m_failure;
    QString m_path;
    bool m_active = false;
    bool m_immutable = false;
    QFileDevice::Permissions m_oldPermissions;
    rlimit m_oldLimit{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

QString native(const QString &path)
{
    // The program's messages show paths with native separators, so the expected texts are built
    // the same way.
    return QDir::toNativeSeparators(path);
}

QStringList folderEntries(const QString &file)
{
    // Hidden entries are included and the list is sorted, so comparing it before and after shows
    // any temporary or partial file left beside the target.
    return QFileInfo(file).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString statusText(frmMDIMain &window)
{
    return child<QLabel>(&window, u"STAT"_s)->text();
}

void chooseSpeed(frmConfiguration &dialog, const QString &speed)
{
    auto *combo = child<QComboBox>(&dialog, u"cmbSpeed"_s);
    const int index = combo->findText(speed);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, the signal for a choice by the user, so it is
    // emitted by hand.
    Q_EMIT combo->activated(index);
}

void retypeCaStart(frmFlashLayout &dialog, const QString &text)
{
    auto *edit = child<QLineEdit>(&dialog, u"txtCAStart"_s);
    // Selecting all, then Backspace and typing, goes through key events, so the dialog sees an
    // edit made by the user.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QString caStartIn(const QString &path)
{
    return profile::readString(path, u"Other Flash Bank"_s, u"CA Bank Start"_s);
}

// A connect to the virtual receiver, which writes its layout file.
ConnectResult connectReceiver(LinkState &link, const QString &configFolder, ScriptedPrompt &prompt)
{
    stbsim::VirtualClock clock;
    stbsim::VirtualReceiver receiver;
    stbsim::VirtualLine line(clock, receiver);
    // Never set, so the connect runs to its end.
    std::atomic_bool cancel{false};
    const LinkHooks hooks(cancel);
    return ConnectSTB(link, configFolder, line, clock, prompt, hooks);
}

} // namespace

class TestSettingsWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void unwritable_data();
    void unwritable();

private:
    // Made again by init for each row, so every row starts in its own fresh folders.
    std::unique_ptr<TempAppPaths> m_app;
    ScriptedPrompt m_prompt;
    ScriptedFileChooser m_chooser;
    LinkState m_link;
};

void TestSettingsWrites::init()
{
    // Reset at every row because the layout rows and ClearSTBInfo change it.
    m_link = LinkState{};
    m_prompt.clear();
    m_app = std::make_unique<TempAppPaths>();
    QVERIFY(QDir().mkpath(m_app->paths().configFolder()));
}

void TestSettingsWrites::cleanup()
{
    m_app.reset();
}

void TestSettingsWrites::unwritable_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Failure>("failure");

    const std::pair<const char *, Writer> writers[] = {
        {"RS232 settings", Writer::CommSettings},
        {"recent files", Writer::RecentFiles},
        {"window placement at close-down", Writer::Placement},
        {"flash layout Apply", Writer::LayoutApply},
        {"layout file made at connect", Writer::LayoutAtConnect},
    };
    const std::pair<const char *, Failure> failures[] = {
        {"read-only file", Failure::ReadOnlyFile},
        {"read-only folder", Failure::ReadOnlyFolder},
        {"full disk", Failure::FullDisk},
    };
    // 5 writers times 3 failures give 15 rows, named for example "recent files, full disk".
    for (const auto &[writerName, writer] : writers)
        for (const auto &[failureName, failure] : failures)
            QTest::newRow(qPrintable(QString::fromLatin1(writerName) + u", "_s + QString::fromLatin1(failureName)))
                << writer << failure;
}

void TestSettingsWrites::unwritable()
{
    QFETCH(Writer, writer);
    QFETCH(Failure, failure);

    const QString settings = m_app->paths().settingsFile();
    const QString layout = m_app->paths().configFolder() + defaultReceiver().productModel + u".ini"_s;
    const QString file = writer == Writer::LayoutApply || writer == Writer::LayoutAtConnect ? layout : settings;
    // The text includes a comment line and sections the test itself wrote, so the byte-for-byte
    // check covers text the program did not write.
    const QByteArray settingsText = "; kept as it is\r\n[RS232]\r\nCommPort=2\r\nSettings=9600,n,8,1\r\n"
                                    "[Recent Files]\r\nFile1=C:/old.ssu\r\n[Window]\r\nTab=2\r\n"_ba;
    testsupport::writeFile(settings, settingsText);
    STBInfo before = defaultReceiver();
    // 41 differs from the default, so a later rewrite is visible: Apply expects 50 and a connect
    // expects the default value.
    before.caStart = 41;
    // Written before any block, so the read-only rows have an existing file to protect.
    QVERIFY(SaveFlashConfig(layout, before));
    CommSettings comm;
    ReadCommSettings(settings, comm);
    // Both the bytes and the folder listing are taken before any window or dialog is made.
    const QByteArray old = testsupport::readFile(file);
    const QStringList entries = folderEntries(file);

    // The window and dialogs live on past the failure: the program goes on.
    frmMDIMain window(m_prompt, m_chooser, comm, nullptr, AppFolders::of(m_app->paths()));
    std::unique_ptr<frmConfiguration> configuration;
    std::unique_ptr<frmFlashLayout> flashLayout;
    // Dialogs are opened and edited before the block, so only the write itself runs under it.
    if (writer == Writer::CommSettings) {
        configuration = std::make_unique<frmConfiguration>(m_prompt, window.commSettings(), settings);
        chooseSpeed(*configuration, u"57600"_s);
    }
    if (writer == Writer::LayoutApply) {
        m_link.stbInfo = defaultReceiver();
        m_link.strConfigFile = layout;
        flashLayout = std::make_unique<frmFlashLayout>(m_prompt, m_chooser, m_link, m_app->paths().configFolder());
        retypeCaStart(*flashLayout, u"50"_s);
    }
    // Shown, with a tab chosen, so that closing has a geometry and a tab to store.
    if (writer == Writer::Placement) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.selectTab(frmMDIMain::LogoTab);
    }

    // The same action runs twice: once blocked and once after the block is lifted.
    const auto write = [&] {
        switch (writer) {
        case Writer::CommSettings:
            QTest::mouseClick(child<QPushButton>(configuration.get(), u"cmdApply"_s), Qt::LeftButton);
            break;
        case Writer::RecentFiles:
            window.noteOpenedFile(u"C:/new.ssu"_s);
            break;
        case Writer::Placement:
            window.close();
            break;
        case Writer::LayoutApply:
            QTest::mouseClick(child<QPushButton>(flashLayout.get(), u"cmdApply"_s), Qt::LeftButton);
            break;
        case Writer::LayoutAtConnect:
            QCOMPARE(connectReceiver(m_link, m_app->paths().configFolder(), m_prompt), ConnectResult::Connected);
            break;
        }
    };

    const QString notWritten = u"Can not write the settings file "_s + native(settings) + u"!"_s;
    QString told;
    QString status;
    {
        // Scoped, so the file is writable again before the checks; QSKIP returns from the test,
        // and the destructor still restores the file.
        Blocked blocked(failure, file);
        if (!blocked.active())
            QSKIP("this machine cannot make the file read-only");
        if (writer == Writer::Placement)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(notWritten + u" The window placement is not kept."_s));
        write();
        if (writer == Writer::RecentFiles) {
            // Told once, not at every file opened while it lasts.
            window.noteOpenedFile(u"C:/newer.ssu"_s);
        }
    }
    QCOMPARE(testsupport::readFile(file), old);
    QCOMPARE(folderEntries(file), entries);

    switch (writer) {
    case Writer::CommSettings:
        QCOMPARE(m_prompt.texts(), QStringList{notWritten + u" The new settings are used until the program ends."_s});
        // In use all the same, and Apply still offered to try again.
        QCOMPARE(window.commSettings().strCommSettings, u"57600,n,8,1"_s);
        QVERIFY(child<QPushButton>(configuration.get(), u"cmdApply"_s)->isEnabled());
        break;
    case Writer::RecentFiles:
        QCOMPARE(m_prompt.texts(), QStringList{notWritten + u" The list of recent files is not kept."_s});
        // Most recent first: newer, then new, then old.
        QCOMPARE(window.recentFiles(), QStringList({u"C:/newer.ssu"_s, u"C:/new.ssu"_s, u"C:/old.ssu"_s}));
        break;
    case Writer::Placement:
        // No box to hold the exit up: the status bar says it.
        QCOMPARE(m_prompt.texts(), QStringList());
        QCOMPARE(statusText(window), notWritten + u" The window placement is not kept."_s);
        QVERIFY(!window.isVisible());
        break;
    case Writer::LayoutApply:
        QCOMPARE(m_prompt.texts(), QStringList{u"The Config File "_s + layout + u" can not be saved!"_s});
        QVERIFY(child<QPushButton>(flashLayout.get(), u"cmdApply"_s)->isEnabled());
        break;
    case Writer::LayoutAtConnect:
        // Linked all the same; the layout is in memory.
        QCOMPARE(m_prompt.texts(), QStringList{u"Create Config File Failed!"_s});
        QVERIFY(m_link.bLinked);
        QCOMPARE(m_link.strConfigFile, QString());
        QCOMPARE(m_link.stbInfo.productModel, defaultReceiver().productModel);
        break;
    }

    // Once the file can be written, the same write goes through.
    m_prompt.clear();
    // The link is cleared so the retry starts from scratch; the Apply row needs the receiver info
    // and config file set again.
    ClearSTBInfo(m_link);
    if (writer == Writer::LayoutApply) {
        m_link.stbInfo = defaultReceiver();
        m_link.strConfigFile = layout;
    }
    if (writer == Writer::Placement) {
        // The first close hid the window, so it is shown again before the second close.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    write();
    // A successful write tells the user nothing.
    QCOMPARE(m_prompt.texts(), QStringList());
    switch (writer) {
    case Writer::CommSettings:
        QCOMPARE(ProfileDocument::load(settings).readString(u"RS232"_s, u"Settings"_s), u"57600,n,8,1"_s);
        // After a successful Apply there is nothing left to apply.
        QVERIFY(!child<QPushButton>(configuration.get(), u"cmdApply"_s)->isEnabled());
        break;
    case Writer::RecentFiles:
        // The retried note puts new in front again, so the file reads new, newer, old, unlike the
        // list in memory.
        QCOMPARE(recentfiles::Read(settings), QStringList({u"C:/new.ssu"_s, u"C:/newer.ssu"_s, u"C:/old.ssu"_s}));
        break;
    case Writer::Placement:
        QCOMPARE(recentfiles::ReadPlacement(settings).tab, int(frmMDIMain::LogoTab));
        QVERIFY(!recentfiles::ReadPlacement(settings).geometry.isEmpty());
        break;
    case Writer::LayoutApply:
        QCOMPARE(caStartIn(layout), u"50"_s);
        break;
    case Writer::LayoutAtConnect:
        QCOMPARE(m_link.strConfigFile, layout);
        // The connect writes the receiver's default value, replacing the 41 written before.
        QCOMPARE(caStartIn(layout), QString::number(defaultReceiver().caStart));
        break;
    }
    // Writing the layout file leaves the settings file byte for byte.
    if (file == layout)
        QCOMPARE(testsupport::readFile(settings), settingsText);
}

// QTEST_MAIN rather than the GUI-less form, since the test creates widgets and shows a window.
QTEST_MAIN(TestSettingsWrites)
#include "test_settingswrites.moc"
