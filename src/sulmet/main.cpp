// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"
#include "platform/commandline.h"
#include "platform/commandlineform.h"
#include "platform/consoleprompt.h"
#include "widgets/dialogfilechooser.h"
#include "widgets/messageboxprompt.h"
#include "ui/sulmetdialog.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The command-line forms: an option of ours or a FILE; the window takes
// Qt's own options only.
bool isCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    bool otherOptions = false;
    return !commandlineform::operandsBesideQtOptions(arguments, &otherOptions).isEmpty() || otherOptions;
}

} // namespace

int main(int argc, char *argv[])
{
    // A conversion works without a window, so it runs where there is no
    // display at all.
    if (isCommandLine(argc, argv)) {
        commandlineform::attachParentConsole();
        QCoreApplication app(argc, argv);
        app.setApplicationName(u"Sulmet"_s);
        app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));
        ConsolePrompt prompt;
        return sulmet::runCommandLine(app.arguments().mid(1), prompt);
    }

    QApplication app(argc, argv);
    // The menu entry and icon of the installed program, for the desktop.
    QGuiApplication::setDesktopFileName(u"org.dorvik.Sulmet"_s);
    app.setApplicationName(u"Sulmet"_s);
    app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));
    MessageBoxPrompt prompt(u"Sulmet"_s);
    DialogFileChooser chooser;
    CSulmetDlg dialog(prompt, chooser);
    prompt.setParent(&dialog);
    chooser.setParent(&dialog);
    dialog.exec();
    return 0;
}
