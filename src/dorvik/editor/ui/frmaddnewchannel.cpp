// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmaddnewchannel.h"

#include "editor/channeledits.h"
#include "displaygrid.h"
#include "platform/prompt.h"
#include "store/store.h"
#include "store/valuetables.h"

#include "namedbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a digits-only box whose validator, owned by owner, takes back any edit that leaves a
// non-digit or a value above limit. maxLength also caps the digit count, so a four-digit box with
// limit 65535 still stops at 9999.
QLineEdit *numberBox(const QString &name, int maxLength, int limit, QObject *owner)
{
    auto *box = new QLineEdit;
    box->setObjectName(name);
    box->setMaxLength(maxLength);
    // A character that makes the text no number, or one above the limit,
    // is taken back.
    box->setValidator(new LiveCheckValidator(
        [limit](const QString &text) {
            // An empty box passes so the user can clear it; ok() catches the required boxes left
            // empty.
            if (text.isEmpty())
                return true;
            // Each character is checked here, so signs, spaces and separators never get in and the
            // text stays plain digits.
            for (QChar c : text)
                if (c < u'0' || c > u'9')
                    return false;
            // At most five digits always fit in a long long, so the comparison is exact; for
            // example, "8192" is taken back under a limit of 8191.
            return text.toLongLong() <= limit;
        },
        owner));
    return box;
}

} // namespace

// Each number box gets its own validator parented to the dialog. The channel number allows up to
// four digits, and the service ID and PIDs up to five.
frmAddNewChannel::frmAddNewChannel(Prompt &prompt, Store &store, int serviceType, QWidget *parent)
    : QDialog(parent)
    , m_nSrvType(serviceType)
    , m_prompt(prompt)
    , m_store(store)
    , m_cmbLongitude(new QComboBox)
    , m_cmbTransport(new QComboBox)
    , m_txtChannelNo(numberBox(u"txtChannelNo"_s, 4, 65535, this))
    , m_txtProgramName(new QLineEdit)
    , m_txtServiceID(numberBox(u"txtServiceID"_s, 5, 65535, this))
    , m_txtPMTPID(numberBox(u"txtPMTPID"_s, 5, 8191, this))
    , m_txtPCRPID(numberBox(u"txtPCRPID"_s, 5, 8191, this))
    , m_txtVideoPID(numberBox(u"txtVideoPID"_s, 5, 8191, this))
    , m_txtAudioPID(numberBox(u"txtAudioPID"_s, 5, 8191, this))
    , m_chkLock(new QCheckBox(u"Lock"_s))
    , m_chkScramble(new QCheckBox(u"Scramble"_s))
    , m_cmbAudioChannel(new QComboBox)
    , m_cmbAudioMode(new QComboBox)
    , m_txtAudioVol(new QLineEdit)
{
    setObjectName(u"frmAddNewChannel"_s);
    setWindowTitle(u"Add New Channel"_s);
    m_cmbLongitude->setObjectName(u"cmbLongitude"_s);
    m_cmbTransport->setObjectName(u"cmbTransport"_s);
    m_txtProgramName->setObjectName(u"txtProgramName"_s);
    m_txtProgramName->setMaxLength(channel::kNameLength);
    // The same rule as a name typed into the grid: quotes are taken back.
    m_txtProgramName->setValidator(new LiveCheckValidator(
        [](const QString &text) { return channel::AcceptsText(channel::ServiceName, text); }, m_txtProgramName));
    m_chkLock->setObjectName(u"chkLock"_s);
    m_chkScramble->setObjectName(u"chkScramble"_s);
    m_cmbAudioChannel->setObjectName(u"cmbAudioChannel"_s);
    m_cmbAudioMode->setObjectName(u"cmbAudioMode"_s);
    m_txtAudioVol->setObjectName(u"txtAudioVol"_s);
    // Every text box except the volume box is watched, so eventFilter can select its contents when
    // it gains focus.
    for (QLineEdit *box : {m_txtChannelNo, m_txtProgramName, m_txtServiceID, m_txtPMTPID, m_txtPCRPID,
                           m_txtVideoPID, m_txtAudioPID})
        box->installEventFilter(this);
    m_cmbAudioChannel->addItems({u"Channel_1"_s, u"Channel_2"_s});
    m_cmbAudioMode->addItems({u"Stereo"_s, u"Mono"_s, u"Both left"_s, u"Both right"_s});
    // Gives both combos room for at least 28 characters, whatever entries they hold.
    m_cmbTransport->setMinimumContentsLength(28);
    m_cmbLongitude->setMinimumContentsLength(28);

    // Each satellite's entry shows its longitude in tenths turned into degrees with one decimal,
    // padded to five characters, then its name; for example, 130 shows as "[013.0] ". The raw
    // tenths are the item data that findData and satelliteChosen use.
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    // If the query fails, the list stays empty and ok() never confirms, since it requires a
    // satellite.
    if (query.exec(u"SELECT Longitude, SatName FROM SatNetwork ORDER BY Longitude"_s))
        while (query.next()) {
            const int longitude = query.value(0).toInt();
            m_cmbLongitude->addItem(u"["_s + QString::asprintf("%05.1f", longitude / 10.0) + u"] "_s
                                        + query.value(1).toString(),
                                    longitude);
        }
    // Starts with no satellite chosen, so Longitude() gives 0 and no transponders are listed until
    // one is picked or set.
    m_cmbLongitude->setCurrentIndex(-1);

    auto *frame = new QGroupBox;
    auto *form = new QFormLayout(frame);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(u"Satellite:"_s, m_cmbLongitude);
    form->addRow(u"Transponder:"_s, m_cmbTransport);
    form->addRow(u"Channel No:"_s, m_txtChannelNo);
    form->addRow(u"Program Name:"_s, m_txtProgramName);
    form->addRow(u"Service ID:"_s, m_txtServiceID);
    form->addRow(u"PMT PID:"_s, m_txtPMTPID);
    form->addRow(u"PCR PID:"_s, m_txtPCRPID);
    form->addRow(u"Video PID:"_s, m_txtVideoPID);
    form->addRow(u"Audio PID:"_s, m_txtAudioPID);
    auto *flags = new QHBoxLayout;
    flags->addWidget(m_chkLock);
    flags->addWidget(m_chkScramble);
    flags->addStretch(1);
    form->addRow(QString(), flags);
    form->addRow(u"Audio Channel:"_s, m_cmbAudioChannel);
    form->addRow(u"Audio Mode:"_s, m_cmbAudioMode);
    form->addRow(u"Audio Volume:"_s, m_txtAudioVol);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(okCancelRow(this, &frmAddNewChannel::ok));
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Connected only after the list is filled and cleared, so building it never runs
    // satelliteChosen. From here on, each change of satellite refills the transponders and
    // recomputes the channel range.
    connect(m_cmbLongitude, &QComboBox::currentIndexChanged, this, &frmAddNewChannel::satelliteChosen);
}

int frmAddNewChannel::Longitude() const
{
    // The entry says "[013.0] Hotbird": the degrees are read back from it.
    const QString text = m_cmbLongitude->currentText();
    // Reads the shown text, not the item data: mid(1, 5) takes the five characters after "[", so
    // "013.0" gives 13.0 × 10 = 130. qRound keeps a double just under a whole tenth from
    // truncating.
    return text.isEmpty() ? 0 : qRound(text.mid(1, 5).toDouble() * 10);
}

void frmAddNewChannel::setLongitude(int longitude)
{
    if (longitude == -1)
        return;
    // An unknown longitude gives -1, which clears the choice; the signal then empties the
    // transponder list.
    const int index = m_cmbLongitude->findData(longitude);
    // Choosing the entry that is already current emits no currentIndexChanged, so satelliteChosen
    // is called directly to refill the transponders and reset the range either way.
    if (index == m_cmbLongitude->currentIndex())
        satelliteChosen();
    else
        m_cmbLongitude->setCurrentIndex(index);
}

int frmAddNewChannel::TransportNo() const
{
    // The number comes from the item data set in satelliteChosen, not from the list position.
    return m_cmbTransport->currentIndex() < 0 ? 0 : m_cmbTransport->currentData().toInt();
}

void frmAddNewChannel::setTransportNo(int transportNo)
{
    // An unknown number makes findData give -1 and leaves no transponder chosen, which ok() then
    // refuses.
    if (transportNo != -1)
        m_cmbTransport->setCurrentIndex(m_cmbTransport->findData(transportNo));
}

int frmAddNewChannel::ChannelNo() const
{
    return m_txtChannelNo->text().toInt();
}

void frmAddNewChannel::setChannelNo(int channelNo)
{
    m_txtChannelNo->setText(QString::number(channelNo));
}

QString frmAddNewChannel::ProgramName() const
{
    // Text set from outside bypasses the check; quotes still never get in.
    QString name = m_txtProgramName->text();
    // The removals work on a copy, so the box keeps its text.
    return name.remove(u'\'').remove(u'"');
}

qint64 frmAddNewChannel::ServiceID() const
{
    return m_txtServiceID->text().toLongLong();
}

qint64 frmAddNewChannel::PMTPID() const
{
    return m_txtPMTPID->text().toLongLong();
}

qint64 frmAddNewChannel::PCRPID() const
{
    return m_txtPCRPID->text().toLongLong();
}

qint64 frmAddNewChannel::VideoPID() const
{
    return m_txtVideoPID->text().toLongLong();
}

qint64 frmAddNewChannel::AudioPID() const
{
    return m_txtAudioPID->text().toLongLong();
}

bool frmAddNewChannel::PasswordLock() const
{
    return m_chkLock->isChecked();
}

bool frmAddNewChannel::Scramble() const
{
    return m_chkScramble->isChecked();
}

int frmAddNewChannel::AudioChannel() const
{
    return m_cmbAudioChannel->currentIndex();
}

void frmAddNewChannel::setAudioChannel(int index)
{
    m_cmbAudioChannel->setCurrentIndex(index);
}

int frmAddNewChannel::AudioMode() const
{
    return m_cmbAudioMode->currentIndex();
}

void frmAddNewChannel::setAudioMode(int index)
{
    m_cmbAudioMode->setCurrentIndex(index);
}

int frmAddNewChannel::AudioVol() const
{
    // Takes an optional sign and up to nine digits after leading spaces and ignores what follows.
    // For example, " 42dB" gives 42, "-5" gives -5 and "abc" gives 0; nine digits always fit an
    // int.
    static const QRegularExpression leading(u"^\\s*([+-]?\\d{1,9})"_s);
    const QRegularExpressionMatch match = leading.match(m_txtAudioVol->text());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void frmAddNewChannel::setAudioVol(int volume)
{
    m_txtAudioVol->setText(QString::number(volume));
}

bool frmAddNewChannel::eventFilter(QObject *watched, QEvent *event)
{
    // The selection is deferred because a click that gave the focus goes on to place the cursor,
    // which would clear a selection made now.
    if (auto *box = qobject_cast<QLineEdit *>(watched); box && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
    // The event is passed on, so the box still receives its focus.
    return QDialog::eventFilter(watched, event);
}

void frmAddNewChannel::satelliteChosen()
{
    // Clearing first means a failed query or an unchosen satellite leaves no old transponders
    // behind.
    m_cmbTransport->clear();
    if (m_cmbLongitude->currentIndex() < 0)
        return;
    const int longitude = m_cmbLongitude->currentData().toInt();
    QSqlQuery query(m_store.database());
    query.setForwardOnly(true);
    query.prepare(u"SELECT TransportNo, Frequency, SymbolRate, Polarization FROM SatTransponder WHERE Longitude=? "
                  u"ORDER BY TransportNo"_s);
    query.addBindValue(longitude);
    // Entries are in transponder order and show number, frequency, symbol rate and polarization
    // text, with the number as item data.
    if (query.exec())
        while (query.next())
            m_cmbTransport->addItem(u"TP"_s + query.value(0).toString() + u" ("_s + query.value(1).toString()
                                        + u","_s + query.value(2).toString() + u","_s
                                        + PolarizationText(query.value(3).toInt()) + u")"_s,
                                    query.value(0).toInt());
    // Preselecting the first transponder lets ok() accept a satellite that has any transponders
    // without a further pick.
    if (m_cmbTransport->count() > 0)
        m_cmbTransport->setCurrentIndex(0);

    // Numbers from m_min to m_max + 1 are allowed, m_max + 1 being one past this satellite's
    // highest number of the service type.
    m_max = channel::GetMaxChannelNo(m_store, longitude, m_nSrvType);
    m_min = channel::GetMinChannelNo(m_store, longitude, m_nSrvType);
    if (m_max == 0) {
        // A satellite without services of the type: the next free number.
        m_max = channel::GetMaxChannelNo(m_store, -1, m_nSrvType);
        m_min = m_max + 1;
    }
    // A number already in the box is kept while it lies in the new range; otherwise it becomes
    // m_max + 1. For example, with range 5..21, a box holding 30 becomes 21.
    const int number = ChannelNo();
    if (m_txtChannelNo->text().isEmpty() || number < m_min || number > m_max + 1)
        setChannelNo(m_max + 1);
}

void frmAddNewChannel::ok()
{
    // Each check stops at the first missing or wrong field and moves focus there; only the channel
    // number and the volume explain themselves in a warning.
    if (m_cmbLongitude->currentIndex() < 0) {
        m_cmbLongitude->setFocus();
        return;
    }
    if (m_cmbTransport->currentIndex() < 0) {
        m_cmbTransport->setFocus();
        return;
    }
    if (m_txtChannelNo->text().isEmpty()) {
        m_txtChannelNo->setFocus();
        return;
    }
    const int number = ChannelNo();
    // The same range satelliteChosen computed, unless setMinChannelNo or setMaxChannelNo changed
    // it afterwards.
    if (number < m_min || number > m_max + 1) {
        m_prompt.warning(u"The channel no must in "_s + QString::number(m_min) + u" to "_s
                             + QString::number(m_max + 1) + u"."_s,
                         u"WARNING!!"_s);
        m_txtChannelNo->setFocus();
        m_txtChannelNo->selectAll();
        return;
    }
    // Only the service ID is required; empty PID boxes read as 0.
    if (m_txtServiceID->text().isEmpty()) {
        m_txtServiceID->setFocus();
        return;
    }
    // AudioVol reads only the leading number, so "300" fails here while an empty or non-numeric
    // box gives 0 and passes.
    const int volume = AudioVol();
    if (volume > 255 || volume < 0) {
        m_prompt.warning(u"The audio volume must in "_s + u"0"_s + u" to "_s + u"255"_s + u"."_s, u"WARNING!!"_s);
        m_txtAudioVol->setFocus();
        m_txtAudioVol->selectAll();
        return;
    }
    // m_confirmed is set only on this path, so Cancel() stays true after any close that did not
    // pass every check here.
    m_confirmed = true;
    accept();
}
