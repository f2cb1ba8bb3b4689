// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/prompt.h"

#include <QPointer>
#include <QWidget>

// Prompt of the windows: a modal QMessageBox over the given parent. A
// message without a title of its own gets untitledCaption, the program's
// name, as message boxes always do.
class MessageBoxPrompt final : public Prompt {
public:
    explicit MessageBoxPrompt(const QString &untitledCaption, QWidget *parent = nullptr);
    void setParent(QWidget *parent) { m_parent = parent; }

    prompt::Answer ask(const prompt::Message &message) override;

private:
    QString m_untitledCaption;
    QPointer<QWidget> m_parent;
};
