// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/connect.h"
#include "link/linkthread.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>

class Prompt;
class LinkSession;
class LinkHost;
class ConnectingWindow;

// The main window's Connect and Disconnect commands: CONNECT and
// "Con&nect to STB...", DISCONNECT and "D&isconnect from STB...".
// The exchanges run on the link thread behind a small connecting window with
// the status and a Cancel button; a command returns as soon as its exchange
// has started, and the window's own event loop carries on meanwhile, with
// the window locked as for any long work. What the exchange returns is taken
// into the link session on the window's thread when it ends.
//
// While linked, the port is watched: when it goes away (an adapter pulled
// out, a receiver's pseudo-terminal closed) the link is dropped with a
// message, so that Connect works again without a restart.
class LinkCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkCommands)

public:
    LinkCommands(LinkHost &window, Prompt &prompt);
    ~LinkCommands() override;

    void connectToReceiver();
    // then runs once the disconnect is over, whatever its outcome (the
    // close-down goes on after it). asked: unsaved documents have been
    // offered for saving already.
    void disconnectFromReceiver(std::function<void()> then = {}, bool asked = false);

    bool busy() const { return m_busy; }
    LinkSession &session() const { return m_session; }
    // How often the port is looked for while linked.
    void setWatchInterval(int ms) { m_watch.setInterval(ms); }

Q_SIGNALS:
    // A connect or disconnect has ended and the window shows its outcome.
    void finished();

private:
    void begin(const QString &status);
    void end();
    void lock(bool locked);
    void showLinked();
    void showUnlinked();
    void watchPort();

    LinkHost &m_window;
    Prompt &m_prompt;
    LinkSession &m_session;
    UiThreadPrompt m_threadPrompt;
    std::atomic_bool m_cancel{false};
    LinkHooks m_hooks{m_cancel};
    QPointer<ConnectingWindow> m_connecting;
    QTimer m_watch;
    bool m_busy = false;
    // Last, so that it stops (and waits for a running exchange) first.
    LinkThread m_thread;
};
