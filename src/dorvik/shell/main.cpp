#include "cli.h"
#include "documentcommands.h"
#include "frmmdimain.h"
#include "frmsplash.h"
#include "startup.h"

#include "interchange/interchangecommands.h"
#include "link/linkcommands.h"
#include "link/transfercommands.h"
#include "pictures/picturepreview.h"
#include "platform/apppaths.h"
#include "platform/consoleprompt.h"
#include "store/store.h"
#include "store/storelock.h"
#include "widgets/dialogfilechooser.h"
#include "widgets/messageboxprompt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

int runWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(u"Dorvik"_s);
    app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));
    MessageBoxPrompt prompt(u"Quillmar DB Tool"_s);
    DialogFileChooser chooser;

    std::unique_ptr<StoreLock> storeLock;
    {
        frmSplash splash(u"Quillmar DB Tool"_s);
        splash.show();
        storeLock = StartUp(prompt, AppPaths::forExecutable(), [&splash](const QString &text) {
            splash.setStatus(text);
            QCoreApplication::processEvents();
        });
        if (!storeLock)
            return 1;
        QThread::msleep(100);
    }

    frmMDIMain window(prompt, chooser);
    ConnectPictures(*new DocumentCommands(window, prompt), window, prompt, chooser); // owned by the window
    new LinkCommands(window, prompt);                                                // owned by the window
    new TransferCommands(window, prompt);                                            // owned by the window
    new InterchangeCommands(window, prompt, chooser);                                // owned by the window
    prompt.setParent(&window);
    chooser.setParent(&window);
    window.showAsLastTime();
    const int result = app.exec();
    DropStore();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    // With arguments it works without a window, so it runs where there is
    // no display at all.
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        app.setApplicationName(u"Dorvik"_s);
        app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));
        // Messages and notices go to standard error: standard output carries
        // the data a command prints, and nothing else.
        ConsolePrompt prompt(stderr, stderr);
        return dorvikcli::run(app.arguments().mid(1), prompt);
    }
    return runWindow(argc, argv);
}
