// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkthread.h"

#include <QMetaObject>

LinkThread::LinkThread()
    : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("link"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

LinkThread::~LinkThread()
{
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

void LinkThread::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}

// Runs on the link thread: the waiting loop learns of the end through its
// own thread's queue, after every update the exchange posted before it.
void LinkThread::finish(QEventLoop &loop, bool &done)
{
    QMetaObject::invokeMethod(
        &loop,
        [&loop, &done] {
            done = true;
            loop.quit();
        },
        Qt::QueuedConnection);
}

void LinkThread::wait(QEventLoop &loop, bool &done)
{
    while (!done)
        loop.exec();
}

prompt::Answer UiThreadPrompt::ask(const prompt::Message &message)
{
    if (QThread::currentThread() == m_context->thread())
        return m_prompt.ask(message);
    prompt::Answer answer = prompt::Answer::Cancel;
    QMetaObject::invokeMethod(
        m_context, [this, &message, &answer] { answer = m_prompt.ask(message); }, Qt::BlockingQueuedConnection);
    return answer;
}
