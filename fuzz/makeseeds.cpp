// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a starting corpus for every fuzz target into the folder given:
// files our own code writes (SSU files of each kind, a records file made
// from the field data's service list, a flash layout file, a product
// information reply, exchanges recorded from the virtual receiver) and the
// field data itself.
#include "container/qmrdb.h"
#include "flashlayout/flashconfig.h"
#include "link/connect.h"
#include "link/requests.h"
#include "link/serialsettings.h"
#include "state/stbinfo.h"
#include "link/transfer.h"
#include "link/xmodem.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include "lamedb.h"
#include "scriptedline.h"
#include "virtualclock.h"
#include "virtualline.h"
#include "virtualreceiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

class SilentPrompt final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override { return prompt::defaultAnswerOf(message); }
};

QString g_out;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(g_out + u'/' + target);
    QFile f(g_out + u'/' + target + u'/' + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
}

ssu::Header headerOf(int type)
{
    ssu::PendingHeader p;
    p.vendorName = u"quillmar"_s;
    p.chipName = u"731"_s;
    p.productModel = u"pelorine"_s;
    p.softwareVersion = u"0.01a"_s;
    p.fileType = type;
    p.fileLength = 0x7FFFFFFF;
    p.dbVersion = type == ssu::Database || type == ssu::DefaultDatabase ? 1 : 255;
    ssu::Header h;
    ssu::BuildSSUHeader(p, h);
    return h;
}

// Passes everything to the virtual receiver's line and keeps what the
// receiver said between two writes of the engine: the pieces of an input
// for the link targets. Bytes the engine drops count as said too.
class RecordingPort final : public SerialPort {
public:
    explicit RecordingPort(SerialPort &inner) : m_inner(inner) {}

    bool open(const QString &name, const SerialSettings &settings) override { return m_inner.open(name, settings); }
    void close() override
    {
        take(m_inner.read(std::numeric_limits<qint64>::max()));
        m_inner.close();
    }
    bool isOpen() const override { return m_inner.isOpen(); }
    qint64 write(QByteArrayView bytes) override
    {
        if (m_inner.isOpen())
            pieces.append(QByteArray());
        return m_inner.write(bytes);
    }
    qint64 bytesAvailable() override { return m_inner.bytesAvailable(); }
    QByteArray read(qint64 maxSize) override { return take(m_inner.read(maxSize)); }
    void clear() override { take(m_inner.read(std::numeric_limits<qint64>::max())); }
    bool waitForInput(int ms) override { return m_inner.waitForInput(ms); }

    QList<QByteArray> pieces{QByteArray()};

private:
    QByteArray take(const QByteArray &bytes)
    {
        pieces.last() += bytes;
        return bytes;
    }
    SerialPort &m_inner;
};

QByteArray linkInput(std::uint8_t flags, const QList<QByteArray> &pieces)
{
    fuzz::LinkScript script;
    script.flags = flags;
    script.pieces = pieces;
    return script.encode();
}

// The link targets' seeds: a connect and disconnect, and a bank read out of
// the flash, with and without the request before it, each from a well
// behaved receiver and from one that refuses and damages some of it.
void recordLinkSeeds(Prompt &prompt, const QString &scratch)
{
    const QString configFolder = scratch + u"/Config/"_s;
    std::atomic_bool cancel{false};
    const LinkHooks hooks(cancel);

    stbsim::VirtualReceiver::Knobs awkward;
    awkward.frameNaks = 1;
    awkward.badBlocks = 2;
    awkward.lostBlockAcks = 1;
    awkward.requestNaks = 1;
    awkward.badDataBlocks = 3;
    const std::pair<const char *, stbsim::VirtualReceiver::Knobs> receivers[] = {{"good", {}}, {"awkward", awkward}};
    for (const auto &[name, knobs] : receivers) {
        const QString tag = QString::fromLatin1(name);
        {
            LinkState link;
            stbsim::VirtualClock clock;
            stbsim::VirtualReceiver receiver(defaultReceiver(), knobs);
            stbsim::VirtualLine line(clock, receiver);
            RecordingPort port(line);
            ConnectSTB(link, configFolder, port, clock, prompt, hooks);
            DisconnectSTB(link, port, clock, prompt, hooks);
            put(u"connect"_s, tag, linkInput(0, port.pieces));
        }
        for (const bool withRequest : {true, false}) {
            LinkState link;
            stbsim::VirtualClock clock;
            stbsim::VirtualReceiver receiver(defaultReceiver(), knobs);
            for (qsizetype i = 0; i < receiver.flash().size(); ++i)
                receiver.flash()[i] = static_cast<char>(i * 7 + i / 251);
            stbsim::VirtualLine line(clock, receiver);
            RecordingPort port(line);
            ConnectSTB(link, configFolder, line, clock, prompt, hooks);
            SerialPort &requestPort = withRequest ? static_cast<SerialPort &>(port) : line;
            requestPort.open(u"sim"_s, SerialSettings{});
            linkrequest::RequestReceive(requestPort, clock, prompt, linkrequest::kSpecifiedBank, 44,
                                        scratch + u"/bank.ssu"_s, cancel);
            requestPort.close();
            XModemTransfer engine(port, clock, prompt, cancel, u"sim"_s, SerialSettings{});
            engine.ReceiveFile(scratch + u"/bank.ssu"_s);
            put(u"receive"_s, tag + (withRequest ? u"-request"_s : u"-bank"_s),
                linkInput(withRequest ? 1 : 0, port.pieces));
        }
    }

    // A small file of three blocks, the last one short: C brings the first
    // block, each ACK the next, then EOT.
    QByteArray file(2500, '\0');
    for (qsizetype i = ssu::kHeaderSize; i < file.size(); ++i)
        file[i] = static_cast<char>(i % 253);
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          static_cast<std::uint32_t>(file.size()));
    ssu::writeCrc(file);
    QList<QByteArray> pieces{QByteArray()};
    for (int block = 0; block * xmodem::kBlockDataSize < file.size(); ++block)
        pieces.append(xmodem::dataBlock(block + 1, file.mid(block * xmodem::kBlockDataSize, xmodem::kBlockDataSize)));
    pieces.append(QByteArray(1, static_cast<char>(xmodem::kEot)));
    put(u"receive"_s, u"small"_s, linkInput(0, pieces));
    // The same after an accepted request, and with Cancel pressed as the
    // second block arrives.
    put(u"receive"_s, u"small-cancel"_s, linkInput(fuzz::LinkScript::cancelAt(3), pieces));
    pieces.insert(1, QByteArray(1, static_cast<char>(xmodem::kAck)));
    put(u"receive"_s, u"small-request"_s, linkInput(1, pieces));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeseeds SHARED_DATA_FOLDER OUT_FOLDER\n");
        return 2;
    }
    const QString shared = QString::fromLocal8Bit(argv[1]);
    g_out = QString::fromLocal8Bit(argv[2]);
    const QString scratch = g_out + u"/scratch"_s;
    QDir().mkpath(scratch);
    SilentPrompt prompt;

    const QByteArray lamedbText = readFile(shared + u"/lamedb"_s);
    const QByteArray records = testsupport::lamedbRecords(shared + u"/lamedb"_s);
    put(u"lamedb"_s, u"field"_s, lamedbText);
    put(u"satellitesxml"_s, u"field"_s, readFile(shared + u"/satellites.xml"_s));
    put(u"recordsfile"_s, u"field"_s, records);
    put(u"referencelist"_s, u"list"_s, "No;Name;ONID-TSID-SID\r\n1;Das Erste HD;0001-03FB-283D\r\n2;ZDF;0001-0437-6D66\r\n3;arte\r\n");

    // One SSU file of each kind our format library writes: empty ones, and a
    // database holding the records.
    const QString dataFile = scratch + u"/records.bin"_s;
    {
        QFile f(dataFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(records);
    }
    struct Kind {
        const char *name;
        int type;
        char selector;
    };
    const Kind kinds[] = {{"database", ssu::Database, 0}, {"defdb", ssu::DefaultDatabase, 1},
                          {"poweron", ssu::PowerOnLogo, 2}, {"tvlogo", ssu::TvLogo, 3},
                          {"radiologo", ssu::RadioLogo, 4}, {"wallpaper", ssu::Wallpaper, 5}};
    for (const Kind &kind : kinds) {
        const QString file = scratch + u'/' + QString::fromLatin1(kind.name) + u".ssu"_s;
        const ssu::Header h = headerOf(kind.type);
        bool made = false;
        switch (kind.type) {
        case ssu::Database:
            made = QMRWriteToDbFile(prompt, h, dataFile, file, 8, 2);
            break;
        case ssu::DefaultDatabase:
            made = QMRCreateDefDbFile(prompt, h, file, 2);
            break;
        case ssu::Wallpaper:
            made = QMRCreateWallpaperFile(prompt, h, file);
            break;
        default:
            made = QMRCreateLogoFile(prompt, h, file, 1);
            break;
        }
        if (!made) {
            std::fprintf(stderr, "could not make the %s file\n", kind.name);
            continue;
        }
        const QByteArray bytes = readFile(file);
        const QString name = QString::fromLatin1(kind.name);
        put(u"ssufile"_s, name, bytes);
        put(u"qmrparse"_s, name, QByteArray(1, kind.selector) + bytes);
        for (char selector = 0; selector < 6; ++selector)
            put(u"sulmet"_s, name + QString::number(selector), QByteArray(1, selector) + bytes);
    }

    // The default receiver's flash layout file, and its product information.
    const QString layout = scratch + u"/layout.ini"_s;
    if (SaveFlashConfig(layout, defaultReceiver())) {
        put(u"flashconfig"_s, u"default.ini"_s, readFile(layout));
        put(u"profile"_s, u"layout.ini"_s, readFile(layout));
    }
    put(u"profile"_s, u"settings.ini"_s, "; settings\r\n[Serial Port]\r\nPort=COM1\r\nBaud Rate = 115200\r\n\r\n[Vender Name]\r\nName=quillmar\r\n");
    put(u"productinfo"_s, u"default"_s, stbsim::VirtualReceiver::productInfo(defaultReceiver()));
    put(u"productinfo"_s, u"zeros"_s, QByteArray(1024, '\0'));
    recordLinkSeeds(prompt, scratch);
    QDir(scratch).removeRecursively();
    return 0;
}
