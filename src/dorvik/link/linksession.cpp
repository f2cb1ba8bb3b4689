// SPDX-License-Identifier: GPL-3.0-or-later
#include "linksession.h"

#include "link/connect.h"

#include <QThread>

LinkSession::LinkSession(QObject *owner, QString appTitle)
    : QObject(owner)
    , m_appTitle(std::move(appTitle))
{
    setObjectName(QStringLiteral("linkSession"));
}

void LinkSession::expectOwnThread() const
{
    // This is a debug-build check only; release builds do not test the thread.
    Q_ASSERT_X(QThread::currentThread() == thread(), "LinkSession", "changed off the window's thread");
}

QString LinkSession::caption() const
{
    return m_link.bLinked ? LinkedCaption(m_appTitle, m_link.stbInfo) : m_appTitle;
}

void LinkSession::takeLinked(const STBInfo &info, const QString &portName, const QString &configFolder,
                             Prompt &prompt)
{
    expectOwnThread();
    // The port name is set before the info is taken in, so handlers of changed see both.
    m_portName = portName;
    TakeReceiverInfo(m_link, info, configFolder, prompt);
    Q_EMIT changed();
}

void LinkSession::drop()
{
    expectOwnThread();
    // Unlike clear, drop also forgets the port name.
    m_portName.clear();
    ClearSTBInfo(m_link);
    Q_EMIT changed();
}

void LinkSession::clear()
{
    expectOwnThread();
    ClearSTBInfo(m_link);
    Q_EMIT changed();
}
