#include "cli.h"
#include "platform/consoleprompt.h"
#include "widgets/dialogfilechooser.h"
#include "widgets/messageboxprompt.h"
#include "sulmetdialog.h"

#include <QApplication>
#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    // With arguments it converts without a window, so it runs where there is
    // no display at all.
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        app.setApplicationName(u"Sulmet"_s);
        ConsolePrompt prompt;
        return sulmet::runCommandLine(app.arguments().mid(1), prompt);
    }

    QApplication app(argc, argv);
    app.setApplicationName(u"Sulmet"_s);
    MessageBoxPrompt prompt(u"Sulmet"_s);
    DialogFileChooser chooser;
    CSulmetDlg dialog(prompt, chooser);
    prompt.setParent(&dialog);
    chooser.setParent(&dialog);
    dialog.exec();
    return 0;
}
