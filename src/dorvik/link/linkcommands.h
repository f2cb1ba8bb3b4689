#pragma once

#include <QObject>

class Prompt;
class frmMDIMain;

// The main window's Connect and Disconnect commands: CONNECT and
// "Con&nect to STB...", DISCONNECT and "D&isconnect from STB...".
// The engines run on the window's thread for now, behind a small
// connecting window with the status and a Cancel button; the window stays
// live because every pass of an engine's wait lets the events through.
class LinkCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkCommands)

public:
    LinkCommands(frmMDIMain &window, Prompt &prompt);

    // True when the receiver is linked afterwards.
    bool connectToReceiver();
    void disconnectFromReceiver();

private:
    void showLinked();
    void showUnlinked();

    frmMDIMain &m_window;
    Prompt &m_prompt;
    bool m_busy = false;
};
