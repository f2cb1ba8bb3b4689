// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>
#include <QValidator>

#include <functional>

// Refuses any text the check refuses, which takes back the keystroke that
// made it.
class LiveCheckValidator final : public QValidator {
public:
    LiveCheckValidator(std::function<bool(const QString &)> check, QObject *parent)
        : QValidator(parent)
        , m_check(std::move(check))
    {
    }
    State validate(QString &input, int &) const override { return m_check(input) ? Acceptable : Invalid; }

private:
    std::function<bool(const QString &)> m_check;
};

// The drop-down value list of a cell: opens at once; Enter or a click takes
// the entry, Escape closes it and leaves the cell as it was.
class DropDownEditor final : public QComboBox {
    Q_OBJECT

public:
    explicit DropDownEditor(QWidget *parent);
    void showPopup() override;
    void hidePopup() override;
    bool taken() const { return m_taken; }

Q_SIGNALS:
    void done();

private:
    bool m_taken = false;
};

class QLineEdit;

// Tells the user, near the cell and through reached, when a key is refused
// because the text being typed is as long as it may be.
class LengthNotice final : public QObject {
    Q_OBJECT

public:
    LengthNotice(int limit, std::function<void()> reached, QLineEdit *edit);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_limit;
    std::function<void()> m_reached;
    QLineEdit *m_edit;
};

// What a page tells its grid about the columns.
struct GridRules {
    std::function<QStringList(int)> choices;        // the drop-down list, empty for none
    std::function<bool(int)> dropDownOnly;          // typing refused
    std::function<bool(int, QChar)> acceptsStart;   // may a key (null: mouse) start an edit
    std::function<bool(int, const QString &)> acceptsText;
    // The most characters a typed column takes (0: no limit of its own);
    // typing past it is refused with a notice, not in silence.
    std::function<int(int)> maxLength = {};
};

class GridDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    GridDelegate(const GridRules &rules, QObject *parent);
    // The next editor opened is the drop-down list.
    void requestDropDown() { m_dropDown = true; }

    // Pages whose lists depend on the row (or on the store) name the columns
    // that have a list, give the entries for a cell and the entry chosen
    // when the list opens; without them the rules' choices are used. The
    // cells they are given are the display table's, filter or not.
    void setListColumns(std::function<bool(int)> hasList) { m_hasList = std::move(hasList); }
    void setCellChoices(std::function<QStringList(const QModelIndex &)> choices)
    {
        m_cellChoices = std::move(choices);
    }
    void setPreselect(std::function<int(const QModelIndex &, const QStringList &)> preselect)
    {
        m_preselect = std::move(preselect);
    }
    bool hasList(int column) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The button area of a drop-down cell.
    static QRect buttonRect(const QRect &cell);

Q_SIGNALS:
    // A key was refused because the cell's text is as long as it may be.
    void lengthLimitReached(int column, int limit);

private:
    QStringList choicesFor(const QModelIndex &index) const;

    GridRules m_rules;
    mutable bool m_dropDown = false;
    std::function<bool(int)> m_hasList;
    std::function<QStringList(const QModelIndex &)> m_cellChoices;
    std::function<int(const QModelIndex &, const QStringList &)> m_preselect;
};
