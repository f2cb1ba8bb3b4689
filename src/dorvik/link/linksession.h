// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QObject>
#include <QString>

class Prompt;

// The link as the program knows it: the receiver's information (g_STBInfo),
// the linked state (g_bLinked), the layout file written for the model
// (g_strConfigFile) and the linked caption. The main window owns it, and
// only it changes them, always on the window's thread, from what the
// connect and disconnect exchanges returned. The exchanges themselves run on
// the link thread and write nothing of it.
class LinkSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkSession)

public:
    explicit LinkSession(QObject *owner);

    bool linked() const;
    const STBInfo &info() const;
    QString layoutFile() const;
    // The port the link was made on, to see whether it is still there.
    QString portName() const { return m_portName; }

    // A receiver answered: its information is taken in and the layout file
    // for its model is written.
    void takeLinked(const STBInfo &info, const QString &portName, Prompt &prompt);
    // The link is over, by a disconnect or because the port went away.
    void drop();
    // A failed connect: what an earlier attempt left is emptied.
    void clear();

Q_SIGNALS:
    void changed();

private:
    void expectOwnThread() const;

    QString m_portName;
};
