// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/filechooser.h"

#include <QPointer>
#include <QWidget>

// FileChooser of the windows: a modal QFileDialog.
class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(QWidget *parent = nullptr);
    void setParent(QWidget *parent) { m_parent = parent; }

    QString choose(const FileDialogRequest &request) override;

    // "Desc (*.a)|*.a|Other|*.b||" in Qt's form "Desc (*.a);;Other (*.b)".
    static QString toQtFilter(const QString &classicFilter);

private:
    QPointer<QWidget> m_parent;
};
