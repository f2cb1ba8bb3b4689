// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/prompt.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// The thread the link's exchanges run on. A command hands each exchange to
// it and waits in an event loop of its own, so the window keeps painting,
// its Cancel buttons work and the statistics arrive while the engine polls
// the port. Whatever the exchange creates (the serial port above all) lives
// on that thread until a later exchange drops it.
class LinkThread final {
public:
    LinkThread();
    ~LinkThread();
    LinkThread(const LinkThread &) = delete;
    LinkThread &operator=(const LinkThread &) = delete;

    // Runs fn on the link thread and gives its result. Call from the window's
    // thread; it returns once fn has.
    template <typename F>
    auto run(F &&fn) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        QEventLoop loop;
        bool done = false;
        if constexpr (std::is_void_v<R>) {
            post([&] {
                fn();
                finish(loop, done);
            });
            wait(loop, done);
        } else {
            std::optional<R> result;
            post([&] {
                result.emplace(fn());
                finish(loop, done);
            });
            wait(loop, done);
            return std::move(*result);
        }
    }

    // Runs fn on the link thread and returns at once; done(result) follows
    // on receiver's thread once fn has returned. No event loop of our own:
    // the window's loop goes on as usual meanwhile. A receiver deleted
    // before then never hears of it, so the thread must not outlive it.
    template <typename F, typename D>
    void start(F fn, QObject *receiver, D done)
    {
        post([fn = std::move(fn), receiver, done = std::move(done)]() mutable {
            auto result = fn();
            QMetaObject::invokeMethod(
                receiver, [done, result]() mutable { done(std::move(result)); }, Qt::QueuedConnection);
        });
    }

    // The object the exchanges run in, for hooks that post back to the
    // window.
    QObject *context() const { return m_context; }

private:
    void post(std::function<void()> job);
    static void finish(QEventLoop &loop, bool &done);
    static void wait(QEventLoop &loop, bool &done);

    QThread m_thread;
    QObject *m_context;
};

// A Prompt for engines on the link thread: each message is shown by the
// window's prompt on the window's thread while the engine waits for the
// answer. Called on the window's thread it asks directly.
class UiThreadPrompt final : public Prompt {
public:
    // uiContext is an object of the window's thread that outlives every
    // exchange using this prompt.
    UiThreadPrompt(Prompt &uiPrompt, QObject *uiContext)
        : m_prompt(uiPrompt)
        , m_context(uiContext)
    {
    }

    prompt::Answer ask(const prompt::Message &message) override;

private:
    Prompt &m_prompt;
    QObject *m_context;
};
