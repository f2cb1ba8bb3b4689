// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/filechooser.h"

#include <QList>
#include <QQueue>

// Hands back scripted paths in order ("" = the user cancelled, as does an
// empty script) and keeps every request for the test to check.
class ScriptedFileChooser final : public FileChooser {
public:
    QString choose(const FileDialogRequest &request) override
    {
        m_requests.append(request);
        return m_paths.isEmpty() ? QString() : m_paths.dequeue();
    }

    void chooseNext(const QString &path) { m_paths.enqueue(path); }
    const QList<FileDialogRequest> &requests() const { return m_requests; }

private:
    QList<FileDialogRequest> m_requests;
    QQueue<QString> m_paths;
};
