#include "frmmdimain.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(u"Dorvik"_s);
    app.setApplicationVersion(QStringLiteral(DORVIK_VERSION));

    frmMDIMain window;
    window.show();
    return app.exec();
}
