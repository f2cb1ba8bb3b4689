// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect.h"

#include "link/connect.h"
#include "link/serialsettings.h"
#include "platform/prompt.h"

#include <QSerialPortInfo>

using namespace Qt::Literals::StringLiterals;

namespace detect {

namespace {

// A port without a receiver is no error worth a message box each.
class Quiet final : public Prompt {
public:
    // Answers each question with its default answer and shows nothing, so a port without a
    // receiver does not stop the search for the user.
    prompt::Answer ask(const prompt::Message &message) override { return prompt::defaultAnswerOf(message); }
};

} // namespace

// Collects the system location of each port Qt reports and sorts the names, so ports are tried in
// the same order whatever order the system lists them in.
QStringList SystemPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.systemLocation();
    names.sort();
    return names;
}

// For each name until the cancel flag is set, fresh hooks carry that device, the shared settings
// and the short wake-up count. Only a Connected reply is recorded with its vendor and model, and
// that receiver is then sent the goodbye so it is not left linked.
QList<Found> FindReceivers(const QStringList &ports, const QString &settings, SerialPort &port, Clock &clock,
                           const std::atomic_bool &cancelled, const std::function<void(const QString &port)> &trying)
{
    QList<Found> found;
    Quiet quiet;
    for (const QString &name : ports) {
        if (cancelled)
            break;
        if (trying)
            trying(name);
        LinkHooks hooks(cancelled);
        hooks.comm.strCommDevice = name;
        hooks.comm.strCommSettings = settings;
        hooks.wakeAttempts = kWakeAttempts;
        const ConnectReply reply = ReadReceiverInfo(port, clock, quiet, hooks);
        // Closed again after every exchange, so the one shared port object is shut before it opens
        // the next name.
        port.close();
        if (reply.result != ConnectResult::Connected)
            continue;
        found.append({name, reply.info.vendorName, reply.info.productModel});
        // The goodbye's result is not looked at: the receiver stays in the list whatever it
        // answers.
        SayGoodbye(port, clock, quiet, hooks);
        port.close();
    }
    return found;
}

QStringList Describe(const QList<Found> &found, int portsTried)
{
    QStringList lines;
    for (const Found &f : found)
        lines << f.port + u": "_s + f.vendor + u' ' + f.model;
    if (lines.isEmpty())
        lines << u"No receiver answered on %1 %2."_s.arg(portsTried).arg(portsTried == 1 ? u"port"_s : u"ports"_s);
    return lines;
}

} // namespace detect
