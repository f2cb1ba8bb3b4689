// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/appfolders.h"
#include "store/store.h"
#include "store/valuetables.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <memory>

namespace testsupport {

// The program's state as at start-up, for a test of the main window: the
// value tables built, the program's folders made in dir (the window gets
// them as AppFolders::of(dir.paths())) and a new store there, returned for
// the test to hand to the window. None when the folders or the store could
// not be made.
inline std::unique_ptr<Store> startProgramState(TempAppPaths &dir, Prompt &prompt)
{
    BuildValueTables();
    if (!dir.paths().createFolders())
        return nullptr;
    return CreateStore(prompt, dir.paths().tempFolder() + QStringLiteral("dur32.db"));
}

// OKs every modal dialog as soon as it shows (the SSU header dialog of Open
// among them), until the timer stops.
inline void acceptModalDialogs(QTimer &timer)
{
    QObject::connect(&timer, &QTimer::timeout, &timer, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    timer.start(20);
}

} // namespace testsupport
