// SPDX-License-Identifier: GPL-3.0-or-later
#include "linksession.h"

#include "link/connect.h"
#include "state/documentstate.h"

#include <QThread>

LinkSession::LinkSession(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("linkSession"));
}

void LinkSession::expectOwnThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "LinkSession", "changed off the window's thread");
}

bool LinkSession::linked() const
{
    return g_bLinked;
}

const STBInfo &LinkSession::info() const
{
    return g_STBInfo;
}

QString LinkSession::layoutFile() const
{
    return g_strConfigFile;
}

void LinkSession::takeLinked(const STBInfo &info, const QString &portName, Prompt &prompt)
{
    expectOwnThread();
    m_portName = portName;
    TakeReceiverInfo(info, prompt);
    Q_EMIT changed();
}

void LinkSession::drop()
{
    expectOwnThread();
    m_portName.clear();
    DropReceiverInfo();
    Q_EMIT changed();
}

void LinkSession::clear()
{
    expectOwnThread();
    ClearSTBInfo();
    Q_EMIT changed();
}
