// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class Prompt;
class QCheckBox;
class QComboBox;
class QLineEdit;
class Store;

// "Add New Channel": satellite, transponder, channel number and the
// settings of a new service. The caller sets the members before showing it
// and reads them after it closed.
class frmAddNewChannel final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAddNewChannel)

public:
    frmAddNewChannel(Prompt &prompt, Store &store, int serviceType, QWidget *parent = nullptr);

    int m_nSrvType;

    // Tenths of a degree; 0 while no satellite is chosen. Setting -1 leaves
    // the choice as it is; setting one chooses it and lists its transponders.
    int Longitude() const;
    void setLongitude(int longitude);
    // The chosen transponder's number; 0 for none. -1 leaves the choice.
    int TransportNo() const;
    void setTransportNo(int transportNo);
    int ChannelNo() const;
    void setChannelNo(int channelNo);
    int MaxChannelNo() const { return m_max; }
    void setMaxChannelNo(int number) { m_max = number; }
    int MinChannelNo() const { return m_min; }
    void setMinChannelNo(int number) { m_min = number; }
    QString ProgramName() const;
    qint64 ServiceID() const;
    qint64 PMTPID() const;
    qint64 PCRPID() const;
    qint64 VideoPID() const;
    qint64 AudioPID() const;
    bool PasswordLock() const;
    bool Scramble() const;
    // 0 "Channel_1", 1 "Channel_2".
    int AudioChannel() const;
    void setAudioChannel(int index);
    // 0 "Stereo", 1 "Mono", 2 "Both left", 3 "Both right".
    int AudioMode() const;
    void setAudioMode(int index);
    // The leading number of the box, 0 when it has none.
    int AudioVol() const;
    void setAudioVol(int volume);
    bool Cancel() const { return !m_confirmed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void satelliteChosen();
    void ok();

    Prompt &m_prompt;
    Store &m_store;
    QComboBox *m_cmbLongitude;
    QComboBox *m_cmbTransport;
    QLineEdit *m_txtChannelNo;
    QLineEdit *m_txtProgramName;
    QLineEdit *m_txtServiceID;
    QLineEdit *m_txtPMTPID;
    QLineEdit *m_txtPCRPID;
    QLineEdit *m_txtVideoPID;
    QLineEdit *m_txtAudioPID;
    QCheckBox *m_chkLock;
    QCheckBox *m_chkScramble;
    QComboBox *m_cmbAudioChannel;
    QComboBox *m_cmbAudioMode;
    QLineEdit *m_txtAudioVol;
    int m_max = 0;
    int m_min = 0;
    bool m_confirmed = false;
};
