// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"
#include "shell/ui/documentcommands.h"
#include "shell/ui/frmmdimain.h"
#include "shell/ui/frmsplash.h"
#include "shell/ui/testdriver.h"
#include "newfilecli.h"
#include "startup.h"

#include "interchange/ui/interchangecommands.h"
#include "interchange/ui/roundtripcommands.h"
#include "check/ui/checkcommands.h"
#include "link/ui/linkcommands.h"
#include "link/ui/safeflashcommands.h"
#include "link/ui/transfercommands.h"
#include "link/transferlog.h"
#include "state/appfolders.h"
#include "pictures/ui/picturepreview.h"
#include "platform/apppaths.h"
#include "platform/programfolder.h"
#include "platform/commandline.h"
#include "platform/commandlineform.h"
#include "platform/consoleprompt.h"
#include "store/store.h"
#include "store/storelock.h"
#include "widgets/dialogfilechooser.h"
#include "widgets/messageboxprompt.h"
#include "widgets/screenfit.h"
#include "widgets/theme.h"
#include "widgets/viewmemory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

int runWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The menu entry and icon of the installed program, for the desktop.
    QGuiApplication::setDesktopFileName(u"org.dorvik.Dorvik"_s);
    app.setApplicationName(u"Dorvik"_s);
    app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));
    theme::applyFromEnvironment(app);
    keepWindowsOnScreen(app);
    // Qt's own options are gone from the arguments now; what is left is at
    // most the file to open (as file managers and the menu entry give it).
    QString why;
    const std::optional<commandline::Parsed> parsed = commandline::parse(app.arguments().mid(1), {}, &why);
    if (!parsed || parsed->operands.size() > 1)
        return dorvikcli::usageError(parsed ? u"one FILE at a time"_s : why);
    const QString file = parsed->operands.value(0);

    MessageBoxPrompt boxes(u"Quillmar DB Tool"_s);
    testdriver::DriverPrompt driverPrompt;
    const bool driven = testdriver::wanted();
    Prompt &prompt = driven ? static_cast<Prompt &>(driverPrompt) : boxes;
    DialogFileChooser chooser;

    std::unique_ptr<StoreLock> storeLock;
    CommSettings comm;
    AppFolders folders;
    std::unique_ptr<Store> store;
    QList<recovery::Note> recovered;
    const AppPaths paths = AppPaths::forExecutable();
    {
        frmSplash splash(u"Quillmar DB Tool"_s);
        splash.show();
        storeLock = StartUp(prompt, paths, folders, comm, store, [&splash](const QString &text) {
            splash.setStatus(text);
            QCoreApplication::processEvents();
        }, &recovered);
        if (!storeLock)
            return 1;
        QThread::msleep(100);
    }

    // Splitters and grid columns as the user left them.
    viewmemory::setFile(paths.settingsFile().chopped(4) + u"view.ini"_s);
    frmMDIMain window(prompt, chooser, std::move(comm), std::move(store), folders);
    auto *documents = new DocumentCommands(window, prompt); // owned by the window
    const PictureHooks pictures = ConnectPictures(window, prompt, chooser);
    documents->showPicturePreview = pictures.showPreview;
    documents->transformPicture = pictures.transform;
    new LinkCommands(window, prompt);                 // owned by the window
    new TransferCommands(window, prompt);             // owned by the window
    new SafeFlashCommands(window, prompt, folders.strIniPath,
                          transferlog::logFileIn(folders.strAppPath)); // owned by the window
    new InterchangeCommands(window, prompt, chooser); // owned by the window
    auto *roundTrips = new RoundTripCommands(window, prompt, chooser); // owned by the window
    auto *checks = new CheckCommands(window, window, prompt);          // owned by the window
    // What a merge brought in is checked at once.
    QObject::connect(roundTrips, &RoundTripCommands::merged, checks,
                     [checks] { checks->checkAfter(u"the merge"_s); });
    boxes.setParent(&window);
    chooser.setParent(&window);
    window.showAsLastTime();
    // Settings beside the program that a per-user folder stands in for
    // would otherwise be ignored without a word.
    if (const QString notice = UnusedFilesNotice(QCoreApplication::applicationDirPath(), paths); !notice.isEmpty())
        QTimer::singleShot(0, &window, [&prompt, notice] { prompt.information(notice); });
    // What a run that ended without closing left unsaved, taken up as it was.
    if (!recovered.isEmpty())
        QTimer::singleShot(0, &window, [documents, recovered] { documents->Recover(recovered); });
    if (driven)
        testdriver::attach(window, *documents);
    // Opened as File > Open opens it, messages and all, once the window shows.
    if (!file.isEmpty()) {
        QTimer::singleShot(0, &window, [documents, path = QFileInfo(file).absoluteFilePath()] {
            documents->OpenFile(path);
        });
    }
    const int result = app.exec();
    window.dropStore();
    return result;
}

// The command-line forms: a command word first, or an option of ours.
bool isCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    bool otherOptions = false;
    const QStringList operands = commandlineform::operandsBesideQtOptions(arguments, &otherOptions);
    return otherOptions || operands.size() > 1 || (!operands.isEmpty() && dorvikcli::isCommandWord(operands.first()));
}

} // namespace

int main(int argc, char *argv[])
{
    // A command works without a window, so it runs where there is no
    // display at all.
    if (isCommandLine(argc, argv)) {
        commandlineform::attachParentConsole();
        QCoreApplication app(argc, argv);
        app.setApplicationName(u"Dorvik"_s);
        app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));
        dorvikcli::setPictureData(PictureDataFor);
        // Messages and notices go to standard error: standard output carries
        // the data a command prints, and nothing else.
        ConsolePrompt prompt(stderr, stderr);
        return dorvikcli::run(app.arguments().mid(1), prompt);
    }
    return runWindow(argc, argv);
}
