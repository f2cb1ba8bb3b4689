// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class Prompt;
class QComboBox;
class QLineEdit;
class QPushButton;
class Store;

// "Rename...": gives one favourite group a new name, written to the store at
// once (Apply or OK). The settings file keeps the names it had.
class frmFavoriteRename final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFavoriteRename)

public:
    frmFavoriteRename(Store &store, Prompt &prompt, QWidget *parent = nullptr);

    // The group shown first: combo entry FavoriteNo - 1.
    void setFavoriteNo(int favoriteNo);
    int FavoriteNo() const;
    // Whether a new name was stored.
    bool renamed() const { return m_renamed; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillFavorites();
    // False when the store refused the name (the user has been told).
    bool apply();
    void ok();

    Store &m_store;
    Prompt &m_prompt;
    QComboBox *m_cmbFavorite;
    QLineEdit *m_txtNewName;
    QPushButton *m_cmdApply;
    bool m_renamed = false;
};
