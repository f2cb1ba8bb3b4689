#include "cli.h"
#include "frmmdimain.h"
#include "platform/consoleprompt.h"

#include <QApplication>
#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    // With arguments it works without a window, so it runs where there is
    // no display at all.
    if (argc > 1) {
        QCoreApplication app(argc, argv);
        app.setApplicationName(u"Dorvik"_s);
        app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));
        ConsolePrompt prompt;
        return dorvikcli::run(app.arguments().mid(1), prompt);
    }

    QApplication app(argc, argv);
    app.setApplicationName(u"Dorvik"_s);
    app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));

    frmMDIMain window;
    window.show();
    return app.exec();
}
