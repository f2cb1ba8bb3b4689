// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/ui/banklayout.h"
#include "link/ui/frmstbinfos.h"
#include "state/stbinfo.h"
#include "state/documentstate.h"
#include "testsupport.h"

#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestFrmSTBInfoS : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void barsFollowTheLayout();
    void stripShowsOnlyWhileLinked_data();
    void stripShowsOnlyWhileLinked();
};

namespace {

// Flattens the bars into one comparable line, each bar as "name start+count color" and the bars
// joined by "; ". An empty list therefore gives an empty string.
QString describe(const QList<banklayout::Bar> &bars)
{
    QStringList out;
    for (const banklayout::Bar &bar : bars)
        out << u"%1 %2+%3 %4"_s.arg(bar.name).arg(bar.start).arg(bar.count).arg(bar.color.name());
    return out.join(u"; "_s);
}

} // namespace

// The default receiver: every area but the second application, the database
// bar with its backup bank.
void TestFrmSTBInfoS::barsFollowTheLayout()
{
    // The layout is seven bars in this order. Loader (0+2) and 1st App (2+36) sit inside the Other
    // Banks span 0+64, and each later area starts where the one before it ends: for example,
    // Wallpaper at 38 = 2 + 36, and Database runs from bank 43 through bank 47.
    QCOMPARE(describe(banklayout::bars(defaultReceiver())),
             u"Other Banks 0+64 #404040; Loader 0+2 #ffff00; 1st App 2+36 #0000ff; Wallpaper 38+2 #ff00ff; "
             u"Share Bank 40+2 #ff0000; CA Bank 42+1 #008000; Database 43+5 #00ff00"_s);
    // A default-constructed STBInfo yields no bars at all, so the described line is empty.
    STBInfo none;
    QCOMPARE(describe(banklayout::bars(none)), QString());
}

// Only the first row sets bLinked. A layout file name without a link must not bring the strip up.
// The system column only says whether a label reading "DVB-S" is expected.
void TestFrmSTBInfoS::stripShowsOnlyWhileLinked_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("configFile");
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("strip");
    QTest::newRow("linked") << true << QString() << u"DVB-S"_s << true;
    QTest::newRow("layout file only") << false << u"/x/pelorine.ini"_s << u"DVB-S"_s << false;
    QTest::newRow("neither") << false << QString() << QString() << false;
}

void TestFrmSTBInfoS::stripShowsOnlyWhileLinked()
{
    QFETCH(bool, linked);
    QFETCH(QString, configFile);
    QFETCH(QString, system);
    QFETCH(bool, strip);
    LinkState link;
    link.stbInfo = defaultReceiver();
    link.bLinked = linked;
    link.strConfigFile = configFile;

    frmSTBInfoS view(link);
    // The window is shown first because isVisible() is false for every child of a hidden window.
    // Without this, the strip's visibility could not be told apart from the window's.
    view.show();
    // Form_Refresh reads the link state handed to the constructor and sets the labels and the
    // strip from it.
    view.Form_Refresh();
    auto *picture = testsupport::child<BankLayoutStrip>(&view, u"picBankLayout"_s);
    QCOMPARE(picture->isVisible(), strip);
    QCOMPARE(testsupport::child<QLabel>(&view, u"txtConfigFile"_s)->text(), configFile);
    QStringList texts;
    for (const QLabel *label : view.findChildren<QLabel *>())
        texts << label->text();
    // The flash and memory sizes of defaultReceiver are expected in all three rows, linked or not.
    QVERIFY(texts.contains(u"64 Mbits"_s));
    QVERIFY(texts.contains(u"2048 Bytes"_s));
    QCOMPARE(texts.contains(u"DVB-S"_s), !system.isEmpty());
    // Seven is the number of bars barsFollowTheLayout lists for the default receiver.
    if (strip)
        QCOMPARE(picture->shownBars().size(), 7);
}

QTEST_MAIN(TestFrmSTBInfoS)
#include "test_frmstbinfos.moc"
