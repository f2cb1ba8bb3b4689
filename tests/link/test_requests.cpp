// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/requests.h"
#include "link/xmodem.h"
#include "scriptedprompt.h"
#include "testsupport.h"
#include "transferpeers.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace transfertest;
using linkrequest::RequestResult;

// Registering these types lets QTest::addColumn and QFETCH carry RequestResult and prompt::Icon
// values in the data rows.
Q_DECLARE_METATYPE(RequestResult)
Q_DECLARE_METATYPE(prompt::Icon)

namespace {

// A receiver that answers each request frame it hears with the next bytes
// of its script; once the script runs out it answers the rest with `rest`.
class RequestPeer final : public VirtualLine {
public:
    // The line opens itself under a fixed port name with default settings before any request runs.
    // Every test then gets a peer that is already open.
    RequestPeer(FakeClock &clock, Bytes answers, QByteArray rest = {})
        : VirtualLine(clock), m_answers(std::move(answers)), m_rest(std::move(rest))
    {
        open(u"COM1"_s, SerialSettings{});
    }

    // Frames are stored whole, one entry per kInfoFrameSize bytes heard. A test can then compare
    // them against copies of the expected frame and count how many were written.
    Bytes m_frames; // every frame heard

private:
    // Bytes may arrive in pieces, so they are gathered until a whole frame is there. If one and a
    // half frames arrive, one frame is recorded and answered, and the half waits in m_buffer for
    // the next call. Each complete frame gets exactly one reply, sent at the time its bytes
    // arrived.
    void received(const QByteArray &bytes, qint64 atNs) override
    {
        m_buffer += bytes;
        while (m_buffer.size() >= xmodem::kInfoFrameSize) {
            m_frames << m_buffer.left(xmodem::kInfoFrameSize);
            m_buffer.remove(0, xmodem::kInfoFrameSize);
            // The script is used up in order, one entry per frame. After that, every frame gets
            // m_rest. With the default empty rest, later frames get no bytes back, which is what
            // the "silence" rows rely on.
            reply(m_answers.isEmpty() ? m_rest : m_answers.takeFirst(), atNs);
        }
    }

    Bytes m_answers;
    QByteArray m_rest;
    QByteArray m_buffer;
};

// Builds a byte string from listed byte values, so answers can mix protocol constants with
// arbitrary noise bytes.
QByteArray bytes(std::initializer_list<std::uint8_t> list)
{
    QByteArray out;
    for (const std::uint8_t b : list)
        out += ch(b);
    return out;
}

const QByteArray kAck = bytes({xmodem::kAck});
const QByteArray kNak = bytes({xmodem::kNak});
// An ACK followed by the CRC request is the answer the send rows count as acceptance. An ACK alone
// gives NotReady instead.
const QByteArray kAckReady = bytes({xmodem::kAck, xmodem::kCrcRequest});

// These are 60 bytes, the same length as a receive request header. The send test calls this once
// for the request and again for the expected frame, so it must return the same bytes each time.
QByteArray fileHeader()
{
    return testsupport::patternBytes(60, 7);
}

} // namespace

class TestRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void send_data();
    void send();
    void receive_data();
    void receive();
    void receiveRequestHeader_data();
    void receiveRequestHeader();
    void cancelStopsWaiting();
    void bankBeyondTheRequestByte();
};

// In the NAK rows, the frames written are the NAKs plus one. Five NAKs then an ACK are accepted
// after 6 frames, while a sixth NAK gives up after 7.
void TestRequests::send_data()
{
    QTest::addColumn<Bytes>("answers");
    QTest::addColumn<RequestResult>("result");
    QTest::addColumn<int>("framesWritten");
    QTest::addColumn<QString>("message");
    QTest::addColumn<prompt::Icon>("icon");

    const auto none = prompt::Icon::None;
    QTest::newRow("ACK and C") << Bytes{kAckReady} << RequestResult::Accepted << 1 << QString() << none;
    QTest::newRow("NAK five times, then ACK")
        << Bytes{kNak, kNak, kNak, kNak, kNak, kAckReady} << RequestResult::Accepted << 6 << QString() << none;
    // Stray bytes before the ACK and between the ACK and the C are skipped, and the request is
    // still accepted on its first frame.
    QTest::newRow("noise before ACK") << Bytes{bytes({0x00, 0x7F, 0xAA, xmodem::kAck, 0x31, xmodem::kCrcRequest})}
                                      << RequestResult::Accepted << 1 << QString() << none;
    QTest::newRow("NAK six times") << Bytes{kNak, kNak, kNak, kNak, kNak, kNak} << RequestResult::NoAnswer << 7
                                   << u"Send request frame failed!"_s << prompt::Icon::Warning;
    // A silent receiver gets the frame only once: the time-out ends the request without a resend.
    QTest::newRow("silence") << Bytes{} << RequestResult::NoAnswer << 1 << u"Send request frame failed!"_s
                             << prompt::Icon::Warning;
    QTest::newRow("refused") << Bytes{bytes({xmodem::kFailure})} << RequestResult::Refused << 1
                             << u"Connect to STB Failed!"_s << prompt::Icon::Warning;
    QTest::newRow("refused after a NAK") << Bytes{kNak, bytes({xmodem::kFailure})} << RequestResult::Refused << 2
                                         << u"Connect to STB Failed!"_s << prompt::Icon::Warning;
    // A failure byte before any ACK is a refusal with a warning. After the ACK, in place of the C,
    // it becomes a critical update failure.
    QTest::newRow("refused instead of C") << Bytes{bytes({xmodem::kAck, xmodem::kFailure})}
                                          << RequestResult::UpdateFailed << 1 << u"Update fail!!"_s
                                          << prompt::Icon::Critical;
    QTest::newRow("ACK without C") << Bytes{kAck} << RequestResult::NotReady << 1 << u"Wait CCHR Timeout!"_s
                                   << prompt::Icon::Critical;
}

void TestRequests::send()
{
    QFETCH(Bytes, answers);
    QFETCH(RequestResult, result);
    QFETCH(int, framesWritten);
    QFETCH(QString, message);
    QFETCH(prompt::Icon, icon);

    FakeClock clock;
    RequestPeer peer(clock, answers);
    ScriptedPrompt prompt;
    std::atomic_bool cancelled{false};
    // Each row starts from a fresh clock and peer, so no answers or time carry over between rows.
    QCOMPARE(linkrequest::RequestSend(peer, clock, prompt, fileHeader(), cancelled), result);

    // Every frame is the send request carrying the file's header unchanged.
    QCOMPARE(peer.m_frames, Bytes(framesWritten, xmodem::infoFrame(xmodem::SendRequest, fileHeader())));
    // Rows without a message expect no prompt at all, not just an empty text.
    QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(prompt.messages().first().icon, icon);
}

void TestRequests::receive_data()
{
    QTest::addColumn<Bytes>("answers");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<RequestResult>("result");
    QTest::addColumn<int>("framesWritten");
    QTest::addColumn<QString>("message");
    QTest::addColumn<prompt::Icon>("icon");
    // fileKept is true in every row: no outcome of the request removes the file the user chose.
    QTest::addColumn<bool>("fileKept");

    const auto none = prompt::Icon::None;
    QTest::newRow("ACK") << Bytes{kAck} << QByteArray() << RequestResult::Accepted << 1 << QString() << none << true;
    QTest::newRow("NAK, then ACK") << Bytes{kNak, kAck} << QByteArray() << RequestResult::Accepted << 2
                                   << QString() << none << true;
    QTest::newRow("cancelled") << Bytes{bytes({xmodem::kCan})} << QByteArray() << RequestResult::PeerCancelled << 1
                               << u"Remote user cancel..."_s << none << true;
    QTest::newRow("refused") << Bytes{bytes({xmodem::kFailure})} << QByteArray() << RequestResult::Refused << 1
                             << u"UPDATE FAIL..."_s << none << true;
    QTest::newRow("silence") << Bytes{} << QByteArray() << RequestResult::NoAnswer << 1
                             << u"Send request frame Timeout!"_s << prompt::Icon::Warning << true;
    // Each NAK brings the frame again, but the polls are not started over:
    // a receiver that refuses everything still ends in the time-out.
    QTest::newRow("NAK forever") << Bytes{} << kNak << RequestResult::NoAnswer << -1
                                 << u"Send request frame Timeout!"_s << prompt::Icon::Warning << true;
}

void TestRequests::receive()
{
    QFETCH(Bytes, answers);
    QFETCH(QByteArray, rest);
    QFETCH(RequestResult, result);
    QFETCH(int, framesWritten);
    QFETCH(QString, message);
    QFETCH(prompt::Icon, icon);
    QFETCH(bool, fileKept);

    // The file is created empty before the request, so the final existence check shows whether the
    // request removed it.
    TempAppPaths temp;
    const QString path = temp.folder() + u"chosen.ssu"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    FakeClock clock;
    RequestPeer peer(clock, answers, rest);
    ScriptedPrompt prompt;
    std::atomic_bool cancelled{false};
    // Type 13 with bank 0 must match the pair used to build the expected frame just below.
    QCOMPARE(linkrequest::RequestReceive(peer, clock, prompt, 13, 0, path, cancelled), result);

    const QByteArray frame = xmodem::infoFrame(xmodem::ReceiveRequest, linkrequest::receiveRequestHeader(13, 0));
    QVERIFY(!peer.m_frames.isEmpty());
    // Bytes(n, frame) is n copies of the one receive request frame. So every frame heard, resends
    // included, must be that same frame.
    QCOMPARE(Bytes(peer.m_frames.size(), frame), peer.m_frames);
    // A framesWritten of -1 marks the "NAK forever" row. There, the number of resends before the
    // time-out is not fixed, so only "more than two" is checked.
    if (framesWritten > 0)
        QCOMPARE(peer.m_frames.size(), framesWritten);
    else
        QVERIFY(peer.m_frames.size() > 2);
    QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(prompt.messages().first().icon, icon);
    QCOMPARE(QFile::exists(path), fileKept);
}

void TestRequests::receiveRequestHeader_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("bank");
    QTest::addColumn<QByteArray>("expected");

    // Each header is 60 bytes of 0xff with the file type at offset 48. For whole flash, bank 5
    // leaves no trace; only the type 16 is written.
    QByteArray whole(60, '\xff');
    whole[48] = 16;
    QTest::newRow("whole flash") << 16 << 5 << whole;
    QByteArray database(60, '\xff');
    database[48] = 13;
    QTest::newRow("database") << 13 << 0 << database;
    QByteArray bank(60, '\xff');
    // Only the specified-bank type writes six bytes from offset 48. The last of them, 0x2a, is the
    // requested bank 42.
    bank.replace(48, 6, QByteArray::fromHex("0f000100402a"));
    QTest::newRow("bank 42") << 15 << 42 << bank;
}

void TestRequests::receiveRequestHeader()
{
    QFETCH(int, fileType);
    QFETCH(int, bank);
    QFETCH(QByteArray, expected);
    QCOMPARE(linkrequest::receiveRequestHeader(fileType, bank), expected);
}

void TestRequests::cancelStopsWaiting()
{
    FakeClock clock;
    RequestPeer peer(clock, {});
    ScriptedPrompt prompt;
    // The flag is already set before either call. Both requests must then end as user-cancelled
    // without showing any text.
    std::atomic_bool cancelled{true};
    QCOMPARE(linkrequest::RequestSend(peer, clock, prompt, fileHeader(), cancelled), RequestResult::UserCancelled);
    QCOMPARE(linkrequest::RequestReceive(peer, clock, prompt, 16, 0, u"unused.ssu"_s, cancelled),
             RequestResult::UserCancelled);
    QCOMPARE(prompt.texts(), QStringList());
}

// A bank the request cannot name is refused before anything is written,
// rather than asked for by its low byte.
void TestRequests::bankBeyondTheRequestByte()
{
    // 300 does not fit in the request's single bank byte. The request is refused with a message
    // and no frame is written, so the one scripted ACK is still unused afterwards.
    FakeClock clock;
    RequestPeer peer(clock, {kAck});
    ScriptedPrompt prompt;
    std::atomic_bool cancelled{false};
    const QString path = u"never-written.ssu"_s;
    QCOMPARE(linkrequest::RequestReceive(peer, clock, prompt, linkrequest::kSpecifiedBank, 300, path, cancelled),
             RequestResult::Refused);
    QCOMPARE(prompt.texts(),
             QStringList{u"Total bank number is 256! Please specify a number less than total bank number!"_s});
    QVERIFY(peer.m_written.isEmpty());
    // 255, the largest bank one byte can name, is accepted. It is answered by the ACK the refused
    // call left behind.
    QCOMPARE(linkrequest::RequestReceive(peer, clock, prompt, linkrequest::kSpecifiedBank, 255, path, cancelled),
             RequestResult::Accepted);
}

QTEST_GUILESS_MAIN(TestRequests)
#include "test_requests.moc"
