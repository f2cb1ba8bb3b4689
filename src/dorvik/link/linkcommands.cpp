/*
 * Wires the main window's Connect and Disconnect actions to the ConnectSTB and DisconnectSTB
 * engines, which run on the calling thread behind a small connecting window. runBehindWindow
 * builds that window and a LinkHooks that shares one cancel flag with it. The progress hook pumps
 * pending events, so the window repaints and its Cancel click reaches the flag while the engine
 * works. m_busy stops a click delivered during that pumping from starting a nested engine. After
 * the engine returns, showLinked or showUnlinked sets the caption, status text and action states,
 * and refreshes the receiver information view.
 */
#include "linkcommands.h"

#include "link/connect.h"
#include "link/frmstbinfos.h"
#include "link/qtserialport.h"
#include "shell/documentstate.h"
#include "shell/frmmdimain.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// The connecting window: the engine's status and a Cancel button.
class ConnectingWindow final : public QDialog {
public:
    // cancel is held by reference in the button's lambda, so the flag must outlive this window.
    ConnectingWindow(QWidget *parent, std::atomic_bool &cancel)
        : QDialog(parent)
        , m_status(new QLabel(this))
    {
        setObjectName(u"frmConnecting"_s);
        setWindowTitle(u"Connecting"_s);
        m_status->setObjectName(u"lblConnect"_s);
        m_status->setMinimumWidth(260);
        auto *cancelButton = new QPushButton(u"Cancel"_s, this);
        cancelButton->setObjectName(u"cmdCancel"_s);
        // The click only raises the flag; the engine sees it the next time it checks its hooks.
        connect(cancelButton, &QPushButton::clicked, this, [&cancel] { cancel = true; });
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_status);
        layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    }

    void setStatus(const QString &text) { m_status->setText(text); }

private:
    QLabel *m_status;
};

// Runs one engine behind the connecting window.
template <typename Engine>
auto runBehindWindow(QWidget *parent, Engine engine)
{
    // Declared before the window and hooks, so it is destroyed after both and their references
    // stay valid.
    std::atomic_bool cancel{false};
    ConnectingWindow window(parent, cancel);
    LinkHooks hooks(cancel);
    hooks.setStatus = [&window](const QString &text) { window.setStatus(text); };
    // Each engine step handles the pending events; without this the window would freeze and Cancel
    // would never be delivered.
    hooks.progress = [](LinkStep) { QCoreApplication::processEvents(); };
    window.show();
    // The port and clock exist for this one run only, and the window disappears when it goes out
    // of scope on return.
    QtSerialPort port;
    SteadyClock clock;
    return engine(port, clock, hooks);
}

} // namespace

LinkCommands::LinkCommands(frmMDIMain &window, Prompt &prompt)
    : QObject(&window)
    , m_window(window)
    , m_prompt(prompt)
{
    // Either action may be absent and is then skipped.
    for (QAction *action : {window.button(u"CONNECT"_s), window.menuItem(u"mnuOpt_Connect"_s)})
        if (action)
            connect(action, &QAction::triggered, this, [this] { connectToReceiver(); });
    // The window already calls its disconnect from DISCONNECT and its menu item.
    window.disconnectLink = [this] { disconnectFromReceiver(); };
}

// Gives the global linked state, so a refused or failed attempt reports whatever link was already
// there.
bool LinkCommands::connectToReceiver()
{
    // A click reaching us while an engine lets the events through.
    if (m_busy)
        return g_bLinked;
    // Unsaved documents are offered for saving first, as before any command
    // that may take a while.
    if (!m_window.ConfirmSaveChanges())
        return g_bLinked;
    // Raised before the engine starts, because the events it lets through can trigger this method
    // again.
    m_busy = true;
    const ConnectResult result
        = runBehindWindow(&m_window, [this](SerialPort &port, Clock &clock, const LinkHooks &hooks) {
              return ConnectSTB(port, clock, m_prompt, hooks);
          });
    m_busy = false;
    // Only a full connect changes the window; any other result leaves it as it was.
    if (result == ConnectResult::Connected)
        showLinked();
    return g_bLinked;
}

void LinkCommands::disconnectFromReceiver()
{
    if (m_busy)
        return;
    m_busy = true;
    const DisconnectResult result
        = runBehindWindow(&m_window, [this](SerialPort &port, Clock &clock, const LinkHooks &hooks) {
              return DisconnectSTB(port, clock, m_prompt, hooks);
          });
    m_busy = false;
    // Every result except a port that would not open counts as unlinked, including an exchange
    // that failed after opening.
    if (result != DisconnectResult::PortFailed)
        showUnlinked();
}

void LinkCommands::showLinked()
{
    m_window.setWindowTitle(g_strCaption);
    m_window.setStatusText(u"STB Connected and Got Information!"_s);
    for (QAction *action : {m_window.button(u"DISCONNECT"_s), m_window.menuItem(u"mnuOpt_DisConnect"_s)})
        if (action)
            action->setVisible(true);
    for (QAction *action : {m_window.button(u"CONNECT"_s), m_window.button(u"CONFIG"_s),
                            m_window.menuItem(u"mnuOpt_Connect"_s), m_window.menuItem(u"mnuFile_cfg"_s)})
        if (action)
            action->setEnabled(false);
    // Refreshed after the actions change, so the view shows the new receiver information.
    m_window.stbInfoView()->Form_Refresh();
    m_window.selectTab(frmMDIMain::StbInfoTab);
}

void LinkCommands::showUnlinked()
{
    m_window.setWindowTitle(g_strCaption);
    m_window.setStatusText(QString());
    for (QAction *action : {m_window.button(u"DISCONNECT"_s), m_window.menuItem(u"mnuOpt_DisConnect"_s)})
        if (action)
            action->setVisible(false);
    for (QAction *action : {m_window.button(u"CONNECT"_s), m_window.button(u"CONFIG"_s),
                            m_window.menuItem(u"mnuOpt_Connect"_s), m_window.menuItem(u"mnuFile_cfg"_s)})
        if (action)
            action->setEnabled(true);
    m_window.stbInfoView()->Form_Refresh();
}
