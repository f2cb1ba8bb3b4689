// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QObject>
#include <QString>

class Prompt;

// The link as the program knows it: the receiver's information, the linked
// state, the layout file written for the model (a LinkState) and the
// window's caption that follows them. The main window owns it, and only the
// window's thread changes it: from what the connect and disconnect exchanges
// returned, and from the flash layout dialog. The exchanges themselves run
// on the link thread and write nothing of it.
class LinkSession final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkSession)

public:
    // appTitle: the caption with the program's version, fixed after start-up.
    LinkSession(QObject *owner, QString appTitle);

    bool linked() const { return m_link.bLinked; }
    const STBInfo &info() const { return m_link.stbInfo; }
    QString layoutFile() const { return m_link.strConfigFile; }
    // All of it, for the windows that show or change the layout.
    LinkState &state() { return m_link; }
    const LinkState &state() const { return m_link; }
    // The port the link was made on, to see whether it is still there.
    QString portName() const { return m_portName; }
    // The window's base caption: the title, and while linked the receiver's
    // system and vendor after it.
    QString caption() const;
    QString appTitle() const { return m_appTitle; }

    // A receiver answered: its information is taken in and the layout file
    // for its model is written into configFolder.
    void takeLinked(const STBInfo &info, const QString &portName, const QString &configFolder, Prompt &prompt);
    // The link is over, by a disconnect or because the port went away.
    void drop();
    // A failed connect: what an earlier attempt left is emptied.
    void clear();

Q_SIGNALS:
    void changed();

private:
    void expectOwnThread() const;

    LinkState m_link;
    QString m_appTitle;
    QString m_portName;
};
