// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/frmaddnewchannel.h"
#include "editor/ui/frmaddnewnetwork.h"
#include "editor/ui/frmaddnewtransport.h"
#include "editor/ui/frmchannelmoveto.h"
#include "editor/ui/frmdatabase.h"
#include "container/ui/frmssuinfo.h"
#include "flashlayout/ui/frmflashlayout.h"
#include "state/stbinfo.h"
#include "link/ui/banklayout.h"
#include "link/serialsettings.h"
#include "link/ui/frmconfiguration.h"
#include "pictures/ui/fittedpicture.h"
#include "pictures/ui/frmlogo.h"
#include "pictures/ui/frmwpaper.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "shell/ui/frmmdimain.h"
#include "shell/ui/frmnew.h"
#include "shell/ui/frmsaveas.h"
#include "ssu/ssuheader.h"
#include "testdata.h"
#include "testsupport.h"
#include "widgets/theme.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QComboBox>

#include <algorithm>
#include <QImage>
#include <QLayout>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// What a user meets before any single command: small and scaled screens,
// a dark desktop, a screen reader and the Tab key.
class TestUsability : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void picturesFitTheirView();
    void darkPaletteKeepsContrast();
    void controlsNamedAndInReadingOrder();

private:
    // The store the window owns.
    Store &store() const { return *m_main->store(); }

    std::unique_ptr<TempAppPaths> m_dir;
    ScriptedPrompt m_prompt;
    ScriptedFileChooser m_chooser;
    std::unique_ptr<frmMDIMain> m_main;
};

namespace {

// The controls a user can reach with Tab, in the order Tab reaches them.
QList<QWidget *> tabChain(QWidget *window)
{
    QList<QWidget *> chain;
    QWidget *w = window;
    do {
        w = w->nextInFocusChain();
        if (w != window && w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && window->isAncestorOf(w) && !chain.contains(w)
            // The text box of an editable list is reached as the list.
            && !qobject_cast<QComboBox *>(w->parentWidget()))
            chain.append(w);
    } while (w != window);
    return chain;
}

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

QString describe(QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u" "_s + w->objectName() + u" in "_s
        + w->window()->windowTitle();
}

// Every control says what it is to a screen reader, and Tab goes through a
// window as it is read: never from a control back up to one whose row lies
// wholly above it, unless it goes on to the next column to its right.
void checkNamesAndOrder(QWidget *window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QList<QWidget *> chain = tabChain(window);
    // Tab goes round: the round starts at the control nearest the top left.
    const auto place = [window](QWidget *w) { return w->mapTo(window, QPoint(0, 0)); };
    const auto first = std::min_element(chain.begin(), chain.end(), [&place](QWidget *a, QWidget *b) {
        return std::pair(place(a).y(), place(a).x()) < std::pair(place(b).y(), place(b).x());
    });
    std::rotate(chain.begin(), first, chain.end());
    QVERIFY2(!chain.isEmpty(), qPrintable(window->objectName()));
    for (QWidget *w : chain)
        QVERIFY2(!accessibleName(w).trimmed().isEmpty(),
                 qPrintable(window->objectName() + u": no name for "_s + describe(w)));
    for (int i = 1; i < chain.size(); ++i) {
        const QRect before(chain[i - 1]->mapTo(window, QPoint(0, 0)), chain[i - 1]->size());
        const QRect after(chain[i]->mapTo(window, QPoint(0, 0)), chain[i]->size());
        QVERIFY2(after.bottom() >= before.top() || after.left() >= before.right(), qPrintable(window->objectName() + u": Tab goes up from "_s
                                                            + describe(chain[i - 1]) + u" to "_s
                                                            + describe(chain[i])));
    }
    window->hide();
}

QString writePicture(const QString &path)
{
    QImage image(704, 576, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    SETUP_VERIFY(image.save(path, "BMP"));
    return path;
}

} // namespace

void TestUsability::init()
{
    m_dir = std::make_unique<TempAppPaths>();
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore),
                                          AppFolders::of(m_dir->paths()));
    m_prompt.clear();
}

void TestUsability::cleanup()
{
    m_main.reset();
}

void TestUsability::windowFitsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    // Room for the window's frame and a desktop panel is left off.
    QTest::newRow("1366 x 768") << QSize(1366 - 16, 768 - 64);
    QTest::newRow("1920 x 1080 at scale 2") << QSize(960 - 16, 540 - 48);
}

void TestUsability::windowFitsTheScreen()
{
    QFETCH(QSize, screen);
    new DocumentCommands(*m_main, m_prompt);
    m_main->wallpaperView()->prepareDocument();
    m_main->logoView()->prepareDocument(ssu::PowerOnLogo);
    const QString picture = writePicture(m_dir->folder() + u"picture.bmp"_s);
    m_main->resize(screen);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    for (int tab : {int(frmMDIMain::StbInfoTab), int(frmMDIMain::WallpaperTab), int(frmMDIMain::LogoTab),
                    int(frmMDIMain::DatabaseTab)}) {
        m_main->selectTab(tab);
        if (tab == frmMDIMain::WallpaperTab) {
            m_chooser.chooseNext(picture);
            testsupport::child<QPushButton>(m_main.get(), u"cmdOpen"_s)->click();
        } else if (tab == frmMDIMain::LogoTab) {
            m_chooser.chooseNext(picture);
            testsupport::child<QPushButton>(m_main.get(), u"cmdPoweron"_s)->click();
        }
        QCoreApplication::processEvents();
        const QSize least = m_main->layout()->minimumSize();
        QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
                 qPrintable(u"tab %1 needs %2 x %3"_s.arg(tab).arg(least.width()).arg(least.height())));
        // Nothing the view shows makes the window grow by itself.
        QCOMPARE(m_main->size(), screen);
    }
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
}

void TestUsability::picturesFitTheirView()
{
    FittedPicture view;
    view.setPixmap(QPixmap::fromImage(QImage(704, 576, QImage::Format_RGB32)));
    // Full size when there is room, never larger.
    view.resize(900, 700);
    QCOMPARE(view.pictureRect().size(), QSize(704, 576));
    // Scaled down in its own shape when there is not.
    view.resize(352, 500);
    QCOMPARE(view.pictureRect().size(), QSize(352, 288));
    view.resize(800, 288);
    QCOMPARE(view.pictureRect().size(), QSize(352, 288));
    QVERIFY(view.minimumSizeHint().width() < 704 && view.minimumSizeHint().height() < 576);
}

void TestUsability::darkPaletteKeepsContrast()
{
    const QPalette dark = theme::darkPalette();
    const QList<std::pair<QPalette::ColorRole, QPalette::ColorRole>> pairs = {
        {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        // The page button bars have the dark background.
        {QPalette::WindowText, QPalette::Dark},
    };
    for (const auto &[text, background] : pairs)
        QVERIFY2(theme::contrast(dark.color(text), dark.color(background)) >= 4.5,
                 qPrintable(u"role %1 on %2"_s.arg(text).arg(background)));
    QVERIFY(theme::contrast(dark.color(QPalette::Disabled, QPalette::Text), dark.color(QPalette::Base)) >= 3.0);
    // The flash areas keep their fixed colours; their names are written in
    // whichever of black and white reads on each.
    for (const banklayout::Bar &bar : banklayout::legend())
        QVERIFY2(theme::contrast(theme::readableTextOn(bar.color), bar.color) >= 4.5, qPrintable(bar.name));
    QCOMPARE(theme::readableTextOn(QColor(255, 255, 0)), QColor(Qt::black));
    QCOMPARE(theme::readableTextOn(QColor(0, 0, 255)), QColor(Qt::white));
}

void TestUsability::controlsNamedAndInReadingOrder()
{
    m_main->wallpaperView()->prepareDocument();
    m_main->logoView()->prepareDocument(ssu::PowerOnLogo);
    for (int tab = frmMDIMain::StbInfoTab; tab <= frmMDIMain::DatabaseTab; ++tab) {
        m_main->selectTab(tab);
        checkNamesAndOrder(m_main.get());
    }
    frmAddNewNetwork network(m_prompt, store());
    checkNamesAndOrder(&network);
    frmAddNewTransport transport;
    checkNamesAndOrder(&transport);
    frmAddNewChannel channel(m_prompt, store(), 0);
    checkNamesAndOrder(&channel);
    frmChannelMoveTo moveTo(m_prompt);
    checkNamesAndOrder(&moveTo);
    LinkState link;
    frmSaveAs saveAs(m_prompt, link.stbInfo);
    checkNamesAndOrder(&saveAs);
    frmNew newFile(m_prompt, link.stbInfo);
    checkNamesAndOrder(&newFile);
    frmSSUInfo info(m_prompt);
    checkNamesAndOrder(&info);
    CommSettings comm;
    frmConfiguration configuration(m_prompt, comm, m_dir->paths().settingsFile());
    checkNamesAndOrder(&configuration);
    frmFlashLayout layout(m_prompt, m_chooser, link, m_dir->paths().configFolder());
    checkNamesAndOrder(&layout);
    frmDatabase database(m_main->store());
    database.resize(1000, 600);
    for (int page = 0; page < 4; ++page) {
        database.show();
        database.selectPage(page);
        checkNamesAndOrder(&database);
    }
}

QTEST_MAIN(TestUsability)
#include "test_usability.moc"
