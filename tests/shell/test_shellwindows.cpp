// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedprompt.h"
#include "shell/ui/frmabout.h"
#include "shell/ui/frmprocessing.h"
#include "shell/ui/frmsplash.h"
#include "shell/ui/toolbaricons.h"
#include "testsupport.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using testsupport::child;

namespace {

// The image keys of the main window's toolbar buttons.
const QStringList kToolbarKeys = {
    u"NEW"_s, u"OPEN"_s, u"SAVE"_s, u"SAVEAS"_s, u"CONNECT"_s, u"DISCONNECT"_s, u"DOWNLOAD"_s,
    u"UPLOAD"_s, u"SORT"_s, u"MOVEUP"_s, u"MOVEDOWN"_s, u"ADD"_s, u"DELETE"_s, u"CLEAR"_s,
    u"MOVETO"_s, u"CHANNELMANAGER"_s, u"CONFIG"_s, u"FLASHLAYOUT"_s, u"HELP"_s,
};

} // namespace

class TestShellWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toolbarIconsAreDrawnAndTellApart();
    void aboutShowsTitleAndVersion_data();
    void aboutShowsTitleAndVersion();
    void aboutClosesFromKeyboard_data();
    void aboutClosesFromKeyboard();
    void systemInfoWithoutToolSaysSo();
    void splashShowsStatusInBold();
    void processingSitsOverItsParent();
};

void TestShellWindows::toolbarIconsAreDrawnAndTellApart()
{
    // The keys must come back complete and in exactly this order.
    QCOMPARE(toolbarIconKeys(), kToolbarKeys);
    QVERIFY(toolbarIcon(u"NOSUCHKEY"_s).isNull());

    // Each size is checked on its own, and drawn starts empty for each, so images are compared
    // only with others of the same size.
    for (int side : {16, 32}) {
        QList<QImage> drawn;
        for (const QString &key : kToolbarKeys) {
            const QIcon icon = toolbarIcon(key);
            QVERIFY2(!icon.isNull(), qPrintable(key));
            // Converting to ARGB32 lets alpha be read per pixel and makes images of the same size
            // comparable with one another.
            const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(image.size(), QSize(side, side));

            int opaque = 0;
            int clear = 0;
            for (int y = 0; y < side; ++y) {
                // A pixel with alpha above 128 counts as opaque, any other as clear; at 16 px each
                // count must reach 16 × 16 / 8 = 32, at 32 px 128.
                for (int x = 0; x < side; ++x)
                    (qAlpha(image.pixel(x, y)) > 128 ? opaque : clear) += 1;
            }
            // A picture of some substance, on a see-through background.
            QVERIFY2(opaque >= side * side / 8, qPrintable(u"%1 at %2 px"_s.arg(key).arg(side)));
            QVERIFY2(clear >= side * side / 8, qPrintable(u"%1 at %2 px"_s.arg(key).arg(side)));

            // Each new image is compared with all those drawn before it at this size, and a clash
            // names both keys.
            for (qsizetype other = 0; other < drawn.size(); ++other)
                QVERIFY2(drawn[other] != image, qPrintable(key + u" looks like "_s + kToolbarKeys[other]));
            drawn << image;
        }
    }

    // On a 2x screen the picture is painted with twice the pixels, not blown up.
    QImage sharp = toolbarIcon(u"HELP"_s).pixmap(QSize(16, 16), 2.0).toImage();
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    sharp.setDevicePixelRatio(1.0);
    QCOMPARE(sharp, toolbarIcon(u"HELP"_s).pixmap(QSize(32, 32), 1.0).toImage());
}

void TestShellWindows::aboutShowsTitleAndVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("shown");
    // The suffix after the comma is the same in both rows whatever the version; a version with two
    // parts is shown with a third part of 0.
    QTest::newRow("full") << u"1.2.3"_s << u"Version 1.2.3, @090316"_s;
    QTest::newRow("no revision") << u"0.4"_s << u"Version 0.4.0, @090316"_s;
}

void TestShellWindows::aboutShowsTitleAndVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, shown);
    ScriptedPrompt prompt;
    frmAbout about(prompt, u"Quillmar DB Tool"_s, version);

    QCOMPARE(about.windowTitle(), u"About Quillmar DB Tool"_s);
    QVERIFY(about.isModal());
    QCOMPARE(child<QLabel>(&about, u"lblTitle"_s)->text(), u"Quillmar DB Tool"_s);
    QCOMPARE(child<QLabel>(&about, u"lblVersion"_s)->text(), shown);
    QCOMPARE(child<QPushButton>(&about, u"cmdOK"_s)->text(), u"OK"_s);
    QCOMPARE(child<QPushButton>(&about, u"cmdSysInfo"_s)->text(), u"&System Info..."_s);
}

void TestShellWindows::aboutClosesFromKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
}

void TestShellWindows::aboutClosesFromKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, result);
    ScriptedPrompt prompt;
    frmAbout about(prompt, u"Quillmar DB Tool"_s, u"1.2.3"_s);
    // QDialog::Rejected is 0, so the result is first set to -1; the later check then proves the
    // key set the result and not the default.
    about.setResult(-1);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    QTest::keyClick(&about, Qt::Key(key));
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), result);
    // Closing from the keyboard shows no message.
    QVERIFY(prompt.messages().isEmpty());
}

void TestShellWindows::systemInfoWithoutToolSaysSo()
{
    ScriptedPrompt prompt;
    frmAbout about(prompt, u"Quillmar DB Tool"_s, u"1.2.3"_s);
    // Neither program name can be started, so the box must fall back to its own message.
    about.setSystemInfoPrograms({u"dorvik-test-no-such-sysinfo"_s, u"no/such/path/sysinfo"_s});

    QTest::mouseClick(child<QPushButton>(&about, u"cmdSysInfo"_s), Qt::LeftButton);
    QCOMPARE(prompt.texts(), QStringList{u"System Information Is Unavailable At This Time"_s});
    // The message has no icon and only an OK button.
    QCOMPARE(prompt.messages().first().icon, prompt::Icon::None);
    QCOMPARE(prompt.messages().first().buttons, prompt::Buttons::Ok);
}

void TestShellWindows::splashShowsStatusInBold()
{
    frmSplash splash(u"Quillmar DB Tool"_s);
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    splash.show();
    splash.setStatus(u"Loading..."_s);

    const QLabel *status = child<QLabel>(&splash, u"lblStatus"_s);
    QCOMPARE(status->text(), u"Loading..."_s);
    QVERIFY(status->font().bold());
    // The status font is bold at 9.75 points.
    QCOMPARE(status->font().pointSizeF(), 9.75);
}

void TestShellWindows::processingSitsOverItsParent()
{
    QWidget owner;
    owner.setGeometry(120, 90, 800, 600);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    frmProcessing processing(&owner);
    processing.setStatus(u"Writing the database..."_s);
    processing.show();
    QVERIFY(processing.isWindow());
    QVERIFY(processing.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!processing.isModal());
    QCOMPARE(processing.size(), QSize(200, 100));
    // The 200 × 100 window must be centred over the 800 × 600 owner; the two centres may differ by
    // at most 2 px in x and y together.
    QVERIFY((processing.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2);
    QCOMPARE(child<QLabel>(&processing, u"lblStatus"_s)->text(), u"Writing the database..."_s);
}

QTEST_MAIN(TestShellWindows)
#include "test_shellwindows.moc"
