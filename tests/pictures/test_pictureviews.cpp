// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "picturefixtures.h"
#include "pictures/ui/frmlogo.h"
#include "pictures/ui/frmwpaper.h"
#include "pictures/mpegstill.h"
#include "pictures/picturefit.h"
#include "pictures/ui/picturepreview.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "store/recovery.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using picturefixtures::lumaPsnr;
using picturefixtures::makePicture;
using testsupport::child;

// The wallpaper and logo views: choosing pictures, previews, and a picture
// saved into a file and opened again through the document commands.
class TestPictureViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void selectFile_data();
    void selectFile();
    void preview_data();
    void preview();
    void saveAndReopen_data();
    void saveAndReopen();
    void recoveredAfterTheProgramEnded_data();
    void recoveredAfterTheProgramEnded();

private:
    // folder() is joined to the name with no separator added, so it must end in one; every file a
    // row makes lands in that one temporary folder.
    QString path(const QString &name) const { return m_dir->folder() + name; }
    QWidget *view(int kind) const;
    QString makePictureFile(const QString &name, QSize size = QSize(704, 576), int variant = 0) const;

    // Replaced in every init; the main window's folders are taken from its paths.
    std::unique_ptr<TempAppPaths> m_dir;
    // Collects every message the views and commands show; init clears it, and the tests compare
    // its full list of texts with what a row expects.
    ScriptedPrompt m_prompt;
    // Hands out the file queued by chooseNext and keeps each request with its filter. It is not
    // reset between rows, so counts go through m_requestsBefore.
    ScriptedFileChooser m_chooser;
    // Destroyed in cleanup and rebuilt in init; recoveredAfterTheProgramEnded swaps it for a
    // window that has a store.
    std::unique_ptr<frmMDIMain> m_main;
    // Requests of the chooser before the test's own.
    qsizetype m_requestsBefore = 0;
    // Open and Recover go through these commands; their preview and transform hooks come from
    // ConnectPictures.
    DocumentCommands *m_commands = nullptr;
    // Fires every 20 ms while a test runs and accepts whatever QDialog is the active modal widget,
    // so a modal dialog cannot stop the test.
    QTimer m_closeDialogs;
    // The answer to "scale or crop?" and the sizes it was asked about.
    std::optional<PictureFit> m_fit;
    QList<QSize> m_fitAsked;
};

namespace {

const QString kSizeMessage = u"The width*height of picture is not 704*576! Can not open the picture!"_s;
// Start of the prompt expected for a file that holds no known picture; selectFile_data appends the
// file's name, a detail and the list of formats.
const QString kFormatMessage = u"The format can not be supported!"_s;

// Per kind: the select button, path box, image and preview names.
struct Names {
    QString select, path, image, preview;
};
// Maps a kind to the object names of its select button, path box, image and preview. Any kind
// other than the three named ones gets the radio logo names.
Names namesOf(int kind)
{
    switch (kind) {
    case ssu::Wallpaper:
        return {u"cmdOpen"_s, u"txtPic"_s, u"imgPic"_s, u"picPreview"_s};
    case ssu::PowerOnLogo:
        return {u"cmdPoweron"_s, u"txtPO"_s, u"imgPowerOn"_s, u"picPOPreview"_s};
    case ssu::TvLogo:
        return {u"cmdTV"_s, u"txtTV"_s, u"imgTV"_s, u"picTVPreview"_s};
    default:
        return {u"cmdRD"_s, u"txtRD"_s, u"imgRD"_s, u"picRDPreview"_s};
    }
}

// Builds the header written in front of a picture in the test files; the same fields are used for
// every kind except fileType, which is the kind itself.
ssu::Header headerOf(int type)
{
    ssu::PendingHeader p;
    p.vendorName = u"quillmar"_s;
    p.chipName = u"731"_s;
    p.productModel = u"pelorine"_s;
    p.softwareVersion = u"0.01a"_s;
    p.fileType = type;
    p.startBank = 43;
    ssu::Header h;
    ssu::BuildSSUHeader(p, h);
    return h;
}

} // namespace

// Every row starts from a new main window whose wallpaper and logo views share one fit chooser, so
// the answer and the sizes asked about belong to that row alone.
void TestPictureViews::init()
{
    m_dir = std::make_unique<TempAppPaths>();
    QVERIFY(m_dir->paths().createFolders());
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, nullptr, AppFolders::of(m_dir->paths()));
    m_commands = new DocumentCommands(*m_main, m_prompt);
    const PictureHooks pictures = ConnectPictures(*m_main, m_prompt, m_chooser);
    m_commands->showPicturePreview = pictures.showPreview;
    m_commands->transformPicture = pictures.transform;
    // Cleared before the chooser is installed: a row that sets no fit leaves m_fit empty, the
    // chooser then gives no answer, and a picture of another size is kept out.
    m_fit.reset();
    m_fitAsked.clear();
    // Records each size the views ask about and returns m_fit as it is at the time of asking, so a
    // row may set m_fit after init has run.
    const PictureFitChooser answer = [this](const QImage &picture, const QString &) {
        m_fitAsked.append(picture.size());
        return m_fit;
    };
    m_main->wallpaperView()->setFitChooser(answer);
    m_main->logoView()->setFitChooser(answer);
    m_prompt.clear();
    // The chooser outlives the rows, so request counts are taken relative to this number.
    m_requestsBefore = m_chooser.requests().size();
    // The header dialog of Open is modal: OK it as soon as it shows.
    connect(&m_closeDialogs, &QTimer::timeout, this, [] {
        // Only QDialogs are accepted; any other modal widget is left alone.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    m_closeDialogs.start(20);
}

void TestPictureViews::cleanup()
{
    // The timer stops before the window is destroyed, so it does not poll while the window is
    // being torn down.
    m_closeDialogs.stop();
    m_main.reset();
}

QWidget *TestPictureViews::view(int kind) const
{
    // The three logo kinds share one view; only the wallpaper has a view of its own.
    return kind == ssu::Wallpaper ? static_cast<QWidget *>(m_main->wallpaperView())
                                  : static_cast<QWidget *>(m_main->logoView());
}

QString TestPictureViews::makePictureFile(const QString &name, QSize size, int variant) const
{
    const QString file = path(name);
    // Lowered so a name such as x.JPG is still written as JPEG.
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Qt writes no GIF: a PNG under that name stands for one, refused by its
    // name before its content is read.
    const char *format = suffix == u"jpg"_s ? "JPG" : suffix == u"bmp"_s ? "BMP" : "PNG";
    // Returns an empty string when saving fails, which callers catch with QFile::exists; 95 is the
    // quality passed to Qt's writer.
    return makePicture(variant, size).save(file, format, 95) ? file : QString();
}

// Each row picks a file through a view's select button. A real size other than 704 x 576 makes the
// view ask the fit chooser; an invalid size marks a BMP cut short after saving, and a valid but
// empty size a file overwritten with text.
void TestPictureViews::selectFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fit"); // the answer to "scale or crop?": -1 keep the picture out
    QTest::addColumn<QString>("message"); // "" = no message

    const QSize good(704, 576);
    const int none = -1;
    const int scale = int(PictureFit::Scale);
    const int crop = int(PictureFit::Crop);
    // The kind column holds the ints that namesOf and view switch on; the row's name tells which
    // view it means.
    QTest::newRow("wallpaper bmp") << 4 << u"wall.bmp"_s << good << none << QString();
    QTest::newRow("wallpaper 705 wide, kept out") << 4 << u"wide.bmp"_s << QSize(705, 576) << none << QString();
    QTest::newRow("wallpaper 720 x 576 png, cropped") << 4 << u"pal.png"_s << QSize(720, 576) << crop << QString();
    QTest::newRow("wallpaper gif") << 4 << u"wall.gif"_s << good << none << QString();
    QTest::newRow("power-on jpg") << 5 << u"on.jpg"_s << good << none << QString();
    QTest::newRow("power-on png") << 5 << u"on.png"_s << good << none << QString();
    QTest::newRow("TV logo JPG in capitals") << 6 << u"x.JPG"_s << good << none << QString();
    // Scaled from 1024 x 768, the picture must end up at 704 x 576, the size every taken row
    // checks on the image label.
    QTest::newRow("TV logo 1024 x 768, scaled") << 6 << u"big.jpg"_s << QSize(1024, 768) << scale << QString();
    QTest::newRow("radio logo bmp") << 7 << u"radio.bmp"_s << good << none << QString();
    QTest::newRow("radio logo 576 x 704, kept out") << 7 << u"tall.bmp"_s << QSize(576, 704) << none << QString();
    // The message is compared in full, error number included, as the view shows it.
    QTest::newRow("power-on truncated bmp")
        << 5 << u"cut.bmp"_s << QSize() << none
        << u"An error has been generated! Error number:481 Description: Invalid picture: the BMP file is cut off "
           u"before its picture ends"_s;
    // QSize(0, 0) is valid but empty, which selectFile turns into a file of plain text under a
    // picture's name.
    QTest::newRow("TV logo, no picture at all")
        << 6 << u"notes.png"_s << QSize(0, 0) << none
        << kFormatMessage + u"\nnotes.png: no picture format known here. Pictures in these formats are taken: "_s
               + PictureFormatList() + u'.';
    // An empty name queues an empty path, answered as a cancel: nothing is taken and no message
    // appears.
    QTest::newRow("radio logo cancelled") << 7 << QString() << QSize() << none << QString();
}

void TestPictureViews::selectFile()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(int, fit);
    QFETCH(QString, message);
    // Only rows that give a fit set m_fit; the rest keep it empty from init.
    if (fit >= 0)
        m_fit = PictureFit(fit);
    // As New leaves the view: prepared and shown.
    if (kind == ssu::Wallpaper) {
        m_main->PrepareWallpaperDoc();
        m_main->HandleWallpaper();
    } else {
        m_main->PrepareLogoDoc(kind);
        m_main->HandleLogo();
    }
    QString file;
    if (!name.isEmpty()) {
        // Damaged rows first get a normal 704 x 576 picture, which is then cut or overwritten
        // below.
        file = makePictureFile(name, size.isValid() && !size.isEmpty() ? size : QSize(704, 576));
        QVERIFY(QFile::exists(file));
        // The saved BMP is larger than the 100000 bytes dropped, so its header stays whole and
        // only pixel rows are lost.
        if (!size.isValid()) // cut off in its pixel rows
            testsupport::writeFile(file, testsupport::readFile(file).chopped(100000));
        else if (size.isEmpty()) // no picture at all
            testsupport::writeFile(file, "just some notes, no picture");
    }
    m_chooser.chooseNext(file);
    const Names names = namesOf(kind);
    child<QPushButton>(view(kind), names.select)->click();

    // Exactly one file request per click, counted from the number before the test.
    QCOMPARE(m_chooser.requests().size(), m_requestsBefore + 1);
    const QString filter = m_chooser.requests().last().filter;
    // Every picture Qt reads first, then the filters of old.
    QVERIFY2(filter.startsWith(u"Picture files(*."_s) && filter.contains(u"*.png"_s), qPrintable(filter));
    QVERIFY(filter.contains(u")|*.bmp;"_s));
    // Only the TV and radio logo views end their filter with All files.
    QVERIFY(filter.endsWith(kind == ssu::TvLogo || kind == ssu::RadioLogo
                                ? u"|Bitmap files(*.bmp)|*.bmp|Jpeg files(*.jpg)|*.jpg|All files(*.*)|*.*"_s
                                : u"|Bitmap files(*.bmp)|*.bmp|Jpeg files(*.jpg)|*.jpg"_s));
    // Only a real picture of another size needs the fit chooser; the invalid and empty sizes mark
    // damaged files, for which no size is asked about.
    const bool otherSize = size.isValid() && !size.isEmpty() && size != QSize(704, 576);
    // Taken means a file was given, no message came, and the size fits or the chooser answered.
    // The radio row at 576 x 704 is of another size with no fit, so it is kept out.
    const bool taken = !file.isEmpty() && message.isEmpty() && (!otherSize || fit >= 0);
    // The chooser is asked once, with the file's own size, and never for 704 x 576.
    QCOMPARE(m_fitAsked, otherSize ? QList<QSize>{size} : QList<QSize>());
    if (taken) // what will be saved is what is shown
        QCOMPARE(child<QLabel>(view(kind), names.image)->pixmap().size(), QSize(704, 576));
    QCOMPARE(m_prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(child<QLineEdit>(view(kind), names.path)->text(), taken ? file : QString());
    QCOMPARE(!child<QLabel>(view(kind), names.image)->isHidden(), taken);
    const frmLogo *logo = m_main->logoView();
    // Each kind keeps its source name in a different member; whichever it is must hold the path
    // only when the picture was taken.
    const QString member = kind == ssu::Wallpaper ? m_main->wallpaperView()->strSrcName
        : kind == ssu::PowerOnLogo                ? logo->m_strNamePO
        : kind == ssu::TvLogo                     ? logo->m_strNameTV
                                                  : logo->m_strNameRD;
    QCOMPARE(member, taken ? file : QString());
    const DocumentState &doc = m_main->documentState();
    // The wallpaper and the logos have separate modified flags, and the Save button follows the
    // flag of the row's kind.
    QCOMPARE(kind == ssu::Wallpaper ? doc.bWPModified : doc.bLGModified, taken);
    QCOMPARE(m_main->button(u"SAVE"_s)->isEnabled(), taken);
}

// Each row writes a still, or nothing, to Logo.bin and asks the view to show it.
void TestPictureViews::preview_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("still");
    // Encoded from the default test picture, which preview compares the shown pixmap against.
    const QByteArray good = mpegstill::encode(makePicture(), 2);
    QTest::newRow("wallpaper") << 4 << good;
    QTest::newRow("radio logo") << 7 << good;
    // Half of a good still; whether it decodes is worked out in preview, not stated here.
    QTest::newRow("wallpaper, damaged") << 4 << good.left(good.size() / 2);
    QTest::newRow("TV logo, not a still") << 6 << testsupport::patternBytes(5000);
    // An empty array writes no file at all.
    QTest::newRow("power-on logo, no file") << 5 << QByteArray();
}

void TestPictureViews::preview()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, still);
    const QString file = path(u"Logo.bin"_s);
    if (!still.isEmpty())
        testsupport::writeFile(file, still);
    // The expected outcome comes from decoding the same bytes, so the rows carry no result column.
    const bool good = !mpegstill::decode(still).isNull();
    // The logo view takes the kind to choose which of its previews to fill.
    const bool shown = kind == ssu::Wallpaper ? m_main->wallpaperView()->showPreview(file, m_prompt)
                                              : m_main->logoView()->showPreview(file, kind, m_prompt);
    QCOMPARE(shown, good);
    auto *box = child<QLabel>(view(kind), namesOf(kind).preview);
    QCOMPARE(!box->isHidden(), good);
    if (good) {
        QVERIFY(m_prompt.messages().isEmpty());
        // The shown preview must be within 35 dB luma PSNR of the picture the still was made from.
        QVERIFY(lumaPsnr(makePicture(), box->pixmap().toImage()) >= 35);
        if (kind == ssu::Wallpaper)
            QVERIFY(child<QLabel>(view(kind), u"lblPic"_s)->isHidden());
    } else {
        // A damaged still, bytes that are no still and a missing file all give this one message
        // and title.
        QCOMPARE(m_prompt.messages().size(), 1);
        QCOMPARE(m_prompt.messages().first().text, u"Can not open rec0.ppm or file not exist!"_s);
        QCOMPARE(m_prompt.messages().first().title, u"Displaying"_s);
    }
}

// Rows with fit -1 use 704 x 576 pictures, which need no answer from the chooser.
void TestPictureViews::saveAndReopen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fit");
    QTest::newRow("wallpaper") << 4 << u"second.bmp"_s << QSize(704, 576) << -1;
    QTest::newRow("TV logo") << 6 << u"second.bmp"_s << QSize(704, 576) << -1;
    // The picture goes into the file as the user chose to have it made.
    QTest::newRow("wallpaper, 720 x 576 PNG cropped") << 4 << u"second.png"_s << QSize(720, 576)
                                                       << int(PictureFit::Crop);
    QTest::newRow("TV logo, 800 x 600 JPEG scaled") << 6 << u"second.jpg"_s << QSize(800, 600)
                                                     << int(PictureFit::Scale);
}

void TestPictureViews::saveAndReopen()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(int, fit);
    if (fit >= 0)
        m_fit = PictureFit(fit);
    // A file holding picture 1, opened, then picture 2 chosen and saved.
    ScriptedPrompt quiet;
    const QString first = path(u"first.bin"_s);
    // Picture 1 goes into the file first, so the reopen can tell whether picture 2 replaced it.
    testsupport::writeFile(first, mpegstill::encode(makePicture(1), 2));
    const QString file = path(u"pictures.ssu"_s);
    QVERIFY(kind == ssu::Wallpaper ? QMRWriteToWallpaperFile(quiet, headerOf(kind), first, file)
                                   : QMRWriteToLogoFile(quiet, headerOf(kind), first, file, 1));
    const Names names = namesOf(kind);
    // Queues the file, triggers OPEN and returns the preview the open left in the view;
    // m_closeDialogs accepts the modal header dialog meanwhile.
    const auto openAndShow = [&] {
        m_chooser.chooseNext(file);
        m_main->button(u"OPEN"_s)->trigger();
        return child<QLabel>(view(kind), names.preview)->pixmap().toImage();
    };
    QVERIFY(lumaPsnr(makePicture(1), openAndShow()) >= 35);
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));

    const QString second = makePictureFile(name, size, 2);
    QVERIFY(QFile::exists(second));
    m_chooser.chooseNext(second);
    child<QPushButton>(view(kind), names.select)->click();
    // No file is queued for the save, so it writes to the file that was opened.
    m_main->fileSave();
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    QVERIFY(!QFile::exists(path(u"second.bin"_s))); // made for the save only

    const QImage reopened = openAndShow();
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    // A fitted row's expected picture is the chosen file read back and fitted the same way; a 704
    // x 576 row expects picture 2 as made.
    const QImage wanted = fit >= 0 ? FitPicture(QImage(second), PictureFit(fit)) : makePicture(2);
    const double psnr = lumaPsnr(wanted, reopened);
    // Close to the wanted picture here, and below far from picture 1 (under 25 dB), so the save
    // replaced the picture rather than keeping the old one.
    QVERIFY2(psnr >= 33, QByteArray::number(psnr).constData());
    QVERIFY(lumaPsnr(makePicture(1), reopened) < 25);
}

void TestPictureViews::recoveredAfterTheProgramEnded_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    // 800 x 600 goes through the scale answer; the radio row's 704 x 576 asks nothing.
    QTest::newRow("wallpaper, 800 x 600 scaled") << 4 << QSize(800, 600);
    QTest::newRow("radio logo") << 7 << QSize(704, 576);
}

void TestPictureViews::recoveredAfterTheProgramEnded()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    // Scale is answered for every row; the 704 x 576 row never asks.
    m_fit = PictureFit::Scale;
    // A window with a store, as the program has.
    m_main.reset();
    std::unique_ptr<Store> store = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(store);
    // Kept before the store is moved into the window, for the inspect calls and the second window.
    const QString storePath = store->path();
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(store),
                                          AppFolders::of(m_dir->paths()));
    m_commands = new DocumentCommands(*m_main, m_prompt);
    ConnectPictures(*m_main, m_prompt, m_chooser);
    // These choosers only answer; unlike init's, they record no sizes.
    m_main->wallpaperView()->setFitChooser([this](const QImage &, const QString &) { return m_fit; });
    m_main->logoView()->setFitChooser([this](const QImage &, const QString &) { return m_fit; });

    ScriptedPrompt quiet;
    const QString first = path(u"first.bin"_s);
    testsupport::writeFile(first, mpegstill::encode(makePicture(1), 2));
    const QString file = path(u"pictures.ssu"_s);
    QVERIFY(kind == ssu::Wallpaper ? QMRWriteToWallpaperFile(quiet, headerOf(kind), first, file)
                                   : QMRWriteToLogoFile(quiet, headerOf(kind), first, file, 1));
    // Kept to show that recovery leaves the file itself unchanged.
    const QByteArray fileBefore = testsupport::readFile(file);
    m_chooser.chooseNext(file);
    m_main->button(u"OPEN"_s)->trigger();
    const QString second = makePictureFile(u"second.png"_s, size, 2);
    m_chooser.chooseNext(second);
    child<QPushButton>(view(kind), namesOf(kind).select)->click();
    // The picture must count as a change before the store is read.
    QVERIFY(kind == ssu::Wallpaper ? m_main->documentState().bWPModified : m_main->documentState().bLGModified);

    // The program ends without closing: the store is what it left, and the
    // chosen picture may be gone by the next start.
    std::optional<QList<recovery::Note>> notes = recovery::read(*m_main->store());
    QVERIFY(notes);
    // The chosen picture is removed, so recovery has to work from what the store kept.
    QFile::remove(second);
    QCOMPARE(int(recovery::inspect(storePath).state), int(recovery::Leftover::State::Unsaved));
    QCOMPARE(recovery::inspect(storePath).unsaved.size(), 1);
    // The notes from inspect replace those read above and are the ones recovered.
    notes = recovery::inspect(storePath).unsaved;

    // A second window on the same store stands for the next start.
    auto again = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, Store::open(storePath),
                                              AppFolders::of(m_dir->paths()));
    auto *commands = new DocumentCommands(*again, m_prompt);
    const PictureHooks hooks = ConnectPictures(*again, m_prompt, m_chooser);
    commands->showPicturePreview = hooks.showPreview;
    commands->transformPicture = hooks.transform;
    m_prompt.clear();
    // Recover must bring the change back silently, mark the document modified with the same active
    // file, and leave the file's bytes as they were.
    commands->Recover(*notes);
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    const DocumentState &doc = again->documentState();
    QVERIFY(kind == ssu::Wallpaper ? doc.bWPModified : doc.bLGModified);
    QCOMPARE(kind == ssu::Wallpaper ? doc.docs.m_strWPActiveFile : doc.docs.m_strLGActiveFile, file);
    QCOMPARE(testsupport::readFile(file), fileBefore);

    // Saved, the file holds the picture as it was chosen and fitted.
    again->fileSave();
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    QVERIFY(!(kind == ssu::Wallpaper ? doc.bWPModified : doc.bLGModified));
    const QString data = path(u"saved.bin"_s);
    // Parses the picture back out of the file into saved.bin so it can be decoded and compared.
    QVERIFY(kind == ssu::Wallpaper ? QMRParseWallpaperFile(quiet, file, data) : QMRParseLogoFile(quiet, kind, file, data));
    const QImage saved = mpegstill::decode(testsupport::readFile(data));
    QVERIFY(!saved.isNull());
    // Made again from the test picture and fitted, since the chosen file was removed.
    const QImage wanted = FitPicture(makePicture(2, size), PictureFit::Scale);
    const double psnr = lumaPsnr(wanted, saved);
    QVERIFY2(psnr >= 33, QByteArray::number(psnr).constData());
    // The second window goes before cleanup destroys the first.
    again.reset();
}

QTEST_MAIN(TestPictureViews)
#include "test_pictureviews.moc"
