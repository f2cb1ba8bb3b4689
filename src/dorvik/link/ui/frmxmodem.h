// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialsettings.h"

#include "link/serialport.h"
#include "link/transfer.h"

#include <QDialog>
#include <QHash>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class Prompt;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;

// The transfer window: one 1K-XModem CRC transfer at a time, modal, with its
// own serial port. The engine runs on a thread of its own that opens the
// port there; the window shows what it reports, its statistics once a
// second, and its "&Cancel" raises the flag the engine reads on every pass.
// The window shows itself once the engine has accepted the file and hides
// again when the engine ends; the caller closes its own port before and
// deletes the window afterwards.
class frmXModem final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmXModem)

public:
    // The line and the clock the engine uses, made on the transfer's thread.
    struct Line {
        std::unique_ptr<SerialPort> port;
        std::unique_ptr<Clock> clock;
    };
    using LineFactory = std::function<Line()>;

    // Messages go to prompt on the window's thread; comm names the port and
    // its line settings.
    frmXModem(Prompt &prompt, CommSettings comm, QWidget *parent = nullptr);
    ~frmXModem() override;

    // Another line than the serial port of the settings (tests).
    void setLineFactory(LineFactory factory) { m_lineFactory = std::move(factory); }
    // A phase shown before the transfer's caption ("Verifying"), when the
    // transfer is one step of a longer command.
    void setPhase(const QString &phase) { m_phase = phase; }

    qint16 SendFile(const QString &strFilename, const QString &strDummyFile, qint64 nLimitLength);
    qint16 ReceiveFile(const QString &strFilename);

    transfer::Outcome outcome() const { return m_outcome; }
    // The last transfer's own time, first block to last answer, without the
    // messages that waited for a click.
    qint64 transferMs() const { return m_transferMs; }
    // The value label of a field in the send or receive view.
    QString fieldText(transfer::Mode mode, transfer::Field field) const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *makeSendView();
    QWidget *makeReceiveView();
    QLabel *addField(QWidget *frame, class QGridLayout *grid, transfer::Mode mode, transfer::Field field,
                     const QString &caption, int row, int column);
    transfer::TransferView viewHooks();
    qint16 run(const std::function<qint16(XModemTransfer &)> &engine);

    void showView(transfer::Mode mode, const QString &caption);
    void setPath(const QString &path);
    void setText(transfer::Field field, const QString &text);
    void setProgress(qint64 value, qint64 maximum);

    Prompt &m_prompt;
    CommSettings m_comm;
    LineFactory m_lineFactory;
    QString m_phase;
    std::atomic_bool m_bCancelled{false};
    transfer::Mode m_mode = transfer::Mode::Send;
    transfer::Outcome m_outcome = transfer::Outcome::NotRun;
    qint64 m_transferMs = 0;

    QLabel *m_caption;
    QWidget *m_fmeSend;
    QWidget *m_fmeRecv;
    QFrame *m_fmeLog;
    QLineEdit *m_txtSend;
    QLineEdit *m_txtRecv;
    QProgressBar *m_progress;
    QHash<std::pair<int, int>, QLabel *> m_fields;
};
