// Writes a starting corpus for every fuzz target into the folder given:
// files our own code writes (SSU files of each kind, a records file made
// from the field data's service list, a flash layout file, a product
// information reply) and the field data itself.
#include "container/qmrdb.h"
#include "flashlayout/flashconfig.h"
#include "link/stbinfo.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include "lamedb.h"
#include "virtualreceiver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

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
    ssu::ClearPendingHeader();
    auto &p = ssu::g_PendingHeader;
    p.vendorName = u"quillmar"_s;
    p.chipName = u"731"_s;
    p.productModel = u"pelorine"_s;
    p.softwareVersion = u"0.01a"_s;
    p.fileType = type;
    p.fileLength = 0x7FFFFFFF;
    p.dbVersion = type == ssu::Database || type == ssu::DefaultDatabase ? 1 : 255;
    ssu::Header h;
    ssu::BuildSSUHeader(h);
    return h;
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
    g_STBInfo = defaultReceiver();
    const QString layout = scratch + u"/layout.ini"_s;
    if (SaveFlashConfig(layout)) {
        put(u"flashconfig"_s, u"default.ini"_s, readFile(layout));
        put(u"profile"_s, u"layout.ini"_s, readFile(layout));
    }
    put(u"profile"_s, u"settings.ini"_s, "; settings\r\n[Serial Port]\r\nPort=COM1\r\nBaud Rate = 115200\r\n\r\n[Vender Name]\r\nName=quillmar\r\n");
    put(u"productinfo"_s, u"default"_s, stbsim::VirtualReceiver::productInfo(defaultReceiver()));
    put(u"productinfo"_s, u"zeros"_s, QByteArray(1024, '\0'));
    QDir(scratch).removeRecursively();
    return 0;
}
