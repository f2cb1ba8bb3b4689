// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/networkedits.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class Store;

// "Select Satellite...": picks one satellite for a motor position set.
class frmMotorSelect final : public QDialog {
public:
    frmMotorSelect(Store &store, const QList<int> &except, QWidget *parent = nullptr);
    QListWidget *list() const { return m_cmbSatellite; }
    // The chosen satellite after the dialog closed; an empty text when the
    // user cancelled or nothing could be chosen.
    network::MotorEntry chosen() const;

    // Shows the dialog modally over parent.
    static network::MotorEntry SelectSatellite(Store &store, const QList<int> &except, QWidget *parent);

private:
    QList<network::MotorEntry> m_entries;
    QListWidget *m_cmbSatellite;
};

// "Motor Setting...": places satellites into the 32 motor position sets.
class frmMotorSetting final : public QDialog {
public:
    // Asks for a satellite, leaving out those at the given longitudes.
    using Chooser = std::function<network::MotorEntry(const QList<int> &except)>;

    frmMotorSetting(Store &store, QWidget *parent = nullptr);
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    // Sets are numbered 1 ... 32.
    void addSet(int set);
    void removeSet(int set);
    void clearSets();
    bool apply();
    QString setText(int set) const;
    QPushButton *applyButton() const { return m_cmdApply; }

private:
    void setSatellite(int set, const network::MotorEntry &entry);

    Store &m_store;
    Chooser m_chooser;
    QList<network::MotorEntry> m_sets;
    QList<QLineEdit *> m_txtSatellite;
    QPushButton *m_cmdApply;
};
