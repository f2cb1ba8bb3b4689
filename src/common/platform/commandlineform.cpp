// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlineform.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdio>
#endif

using namespace Qt::Literals::StringLiterals;

namespace commandlineform {

namespace {

// Qt's options of QGuiApplication and QApplication, with one or two dashes.
const QStringList kQtValueOptions = {
    u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s, u"plugin"_s, u"qwindowgeometry"_s,
    u"geometry"_s, u"qwindowicon"_s, u"icon"_s, u"qwindowtitle"_s, u"title"_s, u"display"_s,
    u"style"_s, u"stylesheet"_s, u"session"_s, u"name"_s, u"qmljsdebugger"_s,
};
// Qt's options that take no value; a word among them skips nothing after it.
const QStringList kQtFlags = {u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s, u"sync"_s, u"testability"_s};

} // namespace

QStringList operandsBesideQtOptions(const QStringList &arguments, bool *otherOptions)
{
    QStringList operands;
    bool others = false;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const QString &arg = arguments.at(k);
        // A lone "-" is an operand like any word without a leading dash.
        if (!arg.startsWith(u'-') || arg == u"-"_s) {
            operands << arg;
            continue;
        }
        // "--style=fusion" and "-style=fusion" both give "style" with the value attached; "-style
        // fusion" skips "fusion" so it is not taken as an operand.
        QString name = arg.mid(arg.startsWith(u"--"_s) ? 2 : 1);
        const bool valueAttached = name.contains(u'=');
        name = name.section(u'=', 0, 0);
        if (kQtValueOptions.contains(name)) {
            if (!valueAttached)
                ++k;
        } else if (!kQtFlags.contains(name)) {
            // Options that are not Qt's are left out of the operands; the caller only learns that
            // some were given.
            others = true;
        }
    }
    if (otherOptions)
        *otherOptions = others;
    return operands;
}

void attachParentConsole()
{
#ifdef Q_OS_WIN
    // A valid standard handle means output already goes to a file or pipe and must keep going
    // there.
    const auto redirected = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    };
    const bool out = redirected(STD_OUTPUT_HANDLE);
    const bool err = redirected(STD_ERROR_HANDLE);
    // Nothing to do when both streams are redirected, or when the parent process has no console to
    // attach to.
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE *stream = nullptr;
    // Only the streams without a handle of their own are reopened onto the attached console.
    if (!out)
        freopen_s(&stream, "CONOUT$", "w", stdout);
    if (!err)
        freopen_s(&stream, "CONOUT$", "w", stderr);
#endif
}

} // namespace commandlineform
