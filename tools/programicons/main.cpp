// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the programs' icons for the desktop's hicolor theme at build time:
// OUT/hicolor/scalable/apps/ID.svg and OUT/hicolor/NxN/apps/ID.png, drawn by
// the same code as the windows' own icons, and the SSU file type's icon the
// same way under mimetypes/.

#include "widgets/programicon.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

bool writeIcons(const QString &out, ProgramIconKind kind, const QString &context, const QString &id)
{
    const QString scalable = out + u"/hicolor/scalable/"_s + context;
    if (!QDir().mkpath(scalable))
        return false;
    QFile svg(scalable + u'/' + id + u".svg"_s);
    const QByteArray text = programIconSvg(kind);
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(text) != text.size())
        return false;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = out + u"/hicolor/%1x%1/"_s.arg(size) + context;
        if (!QDir().mkpath(folder) || !programIconImage(kind, size).save(folder + u'/' + id + u".png"_s, "PNG"))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures only: no display is wanted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fputs("usage: programicons OUTDIR\n", stderr);
        return 2;
    }
    const QString out = app.arguments().at(1);
    // The file type's icon is named after its MIME type, as the desktop
    // looks it up.
    if (!writeIcons(out, ProgramIconKind::Dorvik, u"apps"_s, u"org.dorvik.Dorvik"_s)
        || !writeIcons(out, ProgramIconKind::Sulmet, u"apps"_s, u"org.dorvik.Sulmet"_s)
        || !writeIcons(out, ProgramIconKind::SsuFile, u"mimetypes"_s, u"application-x-ssu-flash"_s)) {
        std::fprintf(stderr, "programicons: cannot write the icons into %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
