// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"
#include "link/serialsettings.h"
#include "state/stbinfo.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class Prompt;

// Making and ending the link with a receiver. The engines are plain polling
// loops: the program runs them on a worker thread over a QtSerialPort, tests
// on their own thread over the virtual receiver's line and virtual time.
// The window part of the commands (asking to save, locking the toolbar,
// showing the information view) stays with the caller.

// Where an engine is waiting, for the connecting window.
enum class LinkStep { WakeUp, ProductInfoRequest, ProductInfoReply, Disconnect };

// What the engines tell the window, and how the window tells them to stop.
// The hooks are called from the engine's thread; leave one empty to ignore it.
struct LinkHooks {
    explicit LinkHooks(const std::atomic_bool &cancelFlag)
        : cancelled(cancelFlag)
    {
    }

    // frmConnecting's Cancel: read on every pass of every wait.
    const std::atomic_bool &cancelled;
    // The text of lblConnect.
    std::function<void(const QString &text)> setStatus;
    // Once every pass of a wait, where the window gets a chance to repaint.
    std::function<void(LinkStep step)> progress;
    // The port to open and its line settings, copied on the caller's thread.
    CommSettings comm;
    // "Link" texts sent before the receiver counts as not answering: ten
    // for a connect, fewer when looking for a receiver on every port.
    int wakeAttempts = 10;
};

enum class ConnectResult {
    Connected,
    AlreadyLinked,   // "Please disconnect and reset STB!"
    PortFailed,      // the port did not open
    NoAnswer,        // the receiver never answered the wake-up
    NoAck,           // the product information request was never acknowledged
    ReplyTimeout,    // the reply stopped coming
    RemoteCancelled, // the receiver sent CAN
    BadInfo,         // the reply could not be taken in
    Cancelled,       // the user pressed Cancel
    PortLost,        // the port went away in the middle (unplugged, switched off)
};

// What the connect exchange read from the receiver: its information when
// the result is Connected.
struct ConnectReply {
    ConnectResult result = ConnectResult::NoAnswer;
    STBInfo info;
};

enum class DisconnectResult {
    Acknowledged,
    NoResponse, // the link is dropped all the same
    PortFailed, // nothing was sent; the link stays as it was
    PortLost,   // the port is gone: the link is dropped
};

// The exchanges themselves: they touch no program state, so they can run on
// the link thread. ReadReceiverInfo wakes the receiver and reads its product
// information; the port is closed on return. SayGoodbye sends the disconnect
// frame and waits for the answer; it shows its messages but leaves
// the receiver information to the caller.
ConnectReply ReadReceiverInfo(SerialPort &port, Clock &clock, Prompt &prompt, const LinkHooks &hooks);
DisconnectResult SayGoodbye(SerialPort &port, Clock &clock, Prompt &prompt, const LinkHooks &hooks);

// Takes a receiver's information into link on the window's thread: its
// stbInfo, bLinked, and the layout file written for the model into
// configFolder.
void TakeReceiverInfo(LinkState &link, const STBInfo &info, const QString &configFolder, Prompt &prompt);

// Wakes the receiver, asks for its product information and takes it into
// link.stbInfo; on success link.bLinked is set and link.strConfigFile names
// the layout file written for the model into configFolder. Every other outcome leaves
// link.bLinked false and link.stbInfo cleared (except AlreadyLinked, which
// touches nothing). The port is closed on return. The caller asks to save
// changes first.
ConnectResult ConnectSTB(LinkState &link, const QString &configFolder, SerialPort &port, Clock &clock, Prompt &prompt,
                         const LinkHooks &hooks);

// Tells the receiver to end the link. Unless the port fails to open, the
// receiver information in link is cleared whatever the receiver answers.
DisconnectResult DisconnectSTB(LinkState &link, SerialPort &port, Clock &clock, Prompt &prompt,
                               const LinkHooks &hooks);

// Writes one byte when the port is open; otherwise does nothing.
void SendByte(SerialPort &port, std::uint8_t value);

// Fills link.stbInfo from the first 1024 bytes of a product information
// reply and sets link.bLinked. False, and both untouched, when a field cannot be
// taken: a 32-bit number with its top bit set, fewer than 1024 bytes, or a
// database bank count smaller than the backup bank it includes.
bool ParseProductInfo(LinkState &link, const QByteArray &data);
// The same reading without touching the program's state.
std::optional<STBInfo> ReadProductInfo(const QByteArray &data);

// Empties the receiver information and the layout file path; unlinks (a
// disconnect, a lost port, a failed connect).
void ClearSTBInfo(LinkState &link);

// The main window's caption while linked: the title, two blanks, the system
// ("DVB-S ", "DVB-T ", "DVB-C ") and the vendor. An unknown system type
// leaves its word out.
QString LinkedCaption(const QString &appTitle, const STBInfo &info);

// The message for a port that does not open, naming the port as the user
// set it: the device when one is set, otherwise the COM number.
QString PortInUseMessage(const CommSettings &comm);
// The message for a port that did not open: one that names the system's
// reason for a device that is not there or may not be used, otherwise
// busyMessage.
QString PortOpenFailedMessage(const SerialPort &port, const QString &portName, const QString &busyMessage);
// The message for a port that went away while in use or while linked.
QString PortLostMessage(const QString &portName);
