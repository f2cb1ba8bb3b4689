// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter.h"

#include "platform/prompt.h"
#include "platform/wholefile.h"
#include "ssu/ssuheader.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

using namespace Qt::Literals::StringLiterals;


namespace {

// The SSU1.0 header's text area comes first; writeSsu10Header puts four big-endian 32-bit fields
// at offsets 48, 52, 56 and 60.
constexpr int kSsu10HeaderSize = 64;
constexpr std::uint32_t kSsu10Marker = 60;
// Every reader checks its planned total against this before reading, so no length written later
// can overflow its field.
constexpr qint64 kMaxFileLength = 0xFFFFFFFFll; // the length fields are 32 bits
constexpr std::uint8_t kErased = 0xFF;

std::uint8_t *bytes(QByteArray &buffer)
{
    return reinterpret_cast<std::uint8_t *>(buffer.data());
}

// The caller must make sure four bytes exist at offset; nothing here checks bounds.
std::uint32_t be32At(const QByteArray &buffer, int offset)
{
    return ssu::readBigEndian32(reinterpret_cast<const std::uint8_t *>(buffer.constData()) + offset);
}

void putBe32(QByteArray &buffer, int offset, std::uint32_t value)
{
    ssu::writeBigEndian32(bytes(buffer) + offset, value);
}

void fail(Prompt &prompt, const QString &text)
{
    prompt.error(text, u"Error"_s);
}

// The source, opened for reading; a missing, unreadable or folder path is
// reported once here, so the conversions only deal with what they read.
class Source final {
public:
    Source(Prompt &prompt, const QString &path)
        : m_file(path)
    {
        // A folder is refused before any open. Closing after a failed open keeps isOpen false for
        // every failure reported here.
        if (QFileInfo(path).isDir() || !m_file.open(QIODevice::ReadOnly)) {
            fail(prompt, u"Open file "_s + path + u" failed!"_s);
            m_file.close();
        }
    }

    bool isOpen() const { return m_file.isOpen(); }
    qint64 size() const { return m_file.size(); }

    // Up to count bytes from the start of the file.
    QByteArray readStart(qint64 count)
    {
        // Each read starts again at offset 0, so a caller can read a header and later the whole
        // file through the same Source.
        m_file.seek(0);
        return m_file.read(count);
    }

private:
    QFile m_file;
};

bool writeTarget(Prompt &prompt, const QString &target, const QByteArray &content)
{
    if (!writeWholeFile(target, content)) {
        fail(prompt, u"Create new file failed!"_s);
        return false;
    }
    return true;
}

// A header starting with kErased counts as Super only when bytes 16, 24 and 40 are kErased too;
// otherwise the file type byte alone decides. h must hold at least that many bytes.
bool isSuperHeader(const QByteArray &h)
{
    const auto at = [&h](int i) { return static_cast<std::uint8_t>(h[i]); };
    if (at(0) == kErased)
        return at(16) == kErased && at(24) == kErased && at(40) == kErased;
    return at(ssu::field::kFileType) == ssu::SuperSsu;
}

// Blanks the identity of an SSU header into a Super SSU 2.0 one; length,
// start bank and data offset stay.
void makeSuperHeader(QByteArray &file)
{
    // Every byte before the file type byte becomes kErased, as do the db system type and version
    // bytes; other fields keep their values, so the CRC must be rewritten afterwards.
    std::memset(file.data(), kErased, ssu::field::kFileType);
    file[ssu::field::kFileType] = static_cast<char>(ssu::SuperSsu);
    file[ssu::field::kDbSystemType] = static_cast<char>(kErased);
    file[ssu::field::kDbVersion] = static_cast<char>(kErased);
}

// A new Super SSU 2.0 file around payload: header, payload, CRC.
QByteArray superFileAround(QByteArrayView payload)
{
    // The buffer is zero-filled and sized for header, payload and CRC, e.g. kHeaderSize + 1000 +
    // kCrcSize for a 1000-byte payload; the length field then counts all of it.
    QByteArray file(ssu::kHeaderSize + payload.size() + ssu::kCrcSize, '\0');
    makeSuperHeader(file);
    putBe32(file, ssu::field::kFileLength, static_cast<std::uint32_t>(file.size()));
    // An empty image's view may have no data at all, which memcpy must not see.
    if (!payload.isEmpty())
        std::memcpy(file.data() + ssu::kHeaderSize, payload.data(), static_cast<std::size_t>(payload.size()));
    // The CRC goes last because it covers the length field and the copied payload.
    ssu::writeCrc(file);
    return file;
}

void putText(QByteArray &file, int offset, const char *text)
{
    // Copies the text without its terminating zero; the zeroed header already supplies the padding
    // after it.
    std::memcpy(file.data() + offset, text, std::strlen(text));
}

// The 64-byte SSU1.0 header of a file of fileLength bytes: texts (48 bytes)
// given, else the default ones.
void writeSsu10Header(QByteArray &file, const QByteArray *texts)
{
    // Zeroing first pads texts shorter than their field and leaves the field at 56 at zero.
    std::memset(file.data(), 0, kSsu10HeaderSize);
    if (texts) {
        std::memcpy(file.data(), texts->constData(), ssu::field::kFileType);
    } else {
        putText(file, ssu::field::kVendorName, sulmet::kDefaultVendor);
        putText(file, ssu::field::kChipName, sulmet::kDefaultChip);
        putText(file, ssu::field::kProductModel, sulmet::kDefaultProductModel);
        putText(file, ssu::field::kSoftwareVersion, sulmet::kDefaultSoftwareVersion);
    }
    // The field at 48 holds the whole size and the field at 60 the size minus 64: a 1068-byte file
    // gets 1068 and 1004, the payload plus its CRC.
    const auto length = static_cast<std::uint32_t>(file.size());
    putBe32(file, 48, length);
    putBe32(file, 52, kSsu10Marker);
    putBe32(file, 56, 0);
    putBe32(file, 60, length - kSsu10HeaderSize);
}

// Reads the SSU file whose header is header: its file length field L, then L
// bytes from the start. Empty (and the message shown) when the file is
// shorter than L or L cannot hold a header and a CRC.
QByteArray readWholeSsu(Prompt &prompt, Source &source, const QByteArray &header)
{
    const qint64 length = be32At(header, ssu::field::kFileLength);
    // A length too small for header and CRC, or larger than the file, is refused; a longer file is
    // accepted and its bytes after L are ignored.
    if (length < ssu::kHeaderSize + ssu::kCrcSize || source.size() < length) {
        fail(prompt, u"SSU file length error!"_s);
        return {};
    }
    QByteArray file = source.readStart(length);
    // A read can still return fewer bytes than asked for, which is treated as the same length
    // error.
    if (file.size() < length) {
        fail(prompt, u"SSU file length error!"_s);
        return {};
    }
    // The CRC is checked over exactly the L bytes read.
    if (!ssu::crcMatches(file)) {
        fail(prompt, u"SSU file's CRC is wrong!"_s);
        return {};
    }
    return file;
}

// The whole of a plain binary image; empty optional when it cannot be read
// or is too long for the 32-bit length fields of the file it goes into.
std::optional<QByteArray> readBin(Prompt &prompt, Source &source, qint64 overhead)
{
    const qint64 length = source.size();
    // The read is skipped when the total would be too long, so an oversized file is never loaded;
    // both failures share one message.
    QByteArray data = length + overhead <= kMaxFileLength ? source.readStart(length) : QByteArray();
    if (length + overhead > kMaxFileLength || data.size() < length) {
        fail(prompt, u"BIN file length error!"_s);
        return std::nullopt;
    }
    return data;
}

bool checkNames(Prompt &prompt, const QString &source, const QString &target)
{
    if (source.isEmpty() || target.isEmpty()) {
        fail(prompt, u"Get file name error!!"_s);
        return false;
    }
    return true;
}

} // namespace

// Returns 1 when the field at 52 equals kSsu10Marker, else 0, and -1 after an error is shown. Only
// 64 bytes are read, so any shorter file is reported as broken.
int DetectSsuLayout(Prompt &prompt, const QString &source)
{
    if (source.isEmpty()) {
        fail(prompt, u"Get file name error!!"_s);
        return -1;
    }
    Source file(prompt, source);
    if (!file.isOpen())
        return -1;
    const QByteArray head = file.readStart(kSsu10HeaderSize);
    if (head.size() < kSsu10HeaderSize) {
        fail(prompt, u"The SSU file has been broken!"_s);
        return -1;
    }
    return be32At(head, 52) == kSsu10Marker ? 1 : 0;
}

bool ConvertSsuToSuper(Prompt &prompt, const QString &source, const QString &target)
{
    if (!checkNames(prompt, source, target))
        return false;
    Source file(prompt, source);
    if (!file.isOpen())
        return false;
    const QByteArray header = file.readStart(ssu::kHeaderSize);
    if (header.size() < ssu::kHeaderSize) {
        fail(prompt, u"The SSU file has broken!"_s);
        return false;
    }
    // A type value above SuperSsu is refused before anything else in the header is looked at.
    if (static_cast<std::uint8_t>(header[ssu::field::kFileType]) > ssu::SuperSsu) {
        fail(prompt, u"The SSU file type is wrong!"_s);
        return false;
    }
    // A file already in Super layout gives an information rather than an error, but still returns
    // false, so convert reports Failed.
    if (isSuperHeader(header)) {
        prompt.information(u"The SSU file is just a Super file!"_s, u"Information"_s);
        return false;
    }
    QByteArray content = readWholeSsu(prompt, file, header);
    if (content.isEmpty())
        return false;
    // Only header bytes change, so the CRC is recomputed over the rewritten file before it is
    // written.
    makeSuperHeader(content);
    ssu::writeCrc(content);
    return writeTarget(prompt, target, content);
}

bool ConvertSsu10ToSuper(Prompt &prompt, const QString &source, const QString &target)
{
    if (!checkNames(prompt, source, target))
        return false;
    Source file(prompt, source);
    if (!file.isOpen())
        return false;
    const QByteArray header = file.readStart(kSsu10HeaderSize);
    // n is the payload length + 4: a file of n + 64 bytes.
    const qint64 n = header.size() == kSsu10HeaderSize ? be32At(header, 60) : -1;
    // Each test guards the next: n must cover a CRC, the total must fit 32 bits, and the file must
    // be long enough before any read happens.
    const QByteArray content = n >= ssu::kCrcSize && n + kSsu10HeaderSize <= kMaxFileLength
            && file.size() >= n + kSsu10HeaderSize
        ? file.readStart(n + kSsu10HeaderSize)
        : QByteArray();
    if (content.isEmpty() || content.size() < n + kSsu10HeaderSize) {
        fail(prompt, u"SSU1.0 file length error!"_s);
        return false;
    }
    if (!ssu::crcMatches(content)) {
        fail(prompt, u"SSU1.0 file's CRC is wrong!"_s);
        return false;
    }
    // The payload leaves out the old CRC; superFileAround appends a new one after its own header.
    const QByteArrayView payload(content.constData() + kSsu10HeaderSize, n - ssu::kCrcSize);
    return writeTarget(prompt, target, superFileAround(payload));
}

bool ConvertBinToSuper(Prompt &prompt, const QString &source, const QString &target)
{
    if (!checkNames(prompt, source, target))
        return false;
    Source file(prompt, source);
    if (!file.isOpen())
        return false;
    // The overhead is the new header and CRC, so the image may be at most kMaxFileLength minus
    // these.
    const auto data = readBin(prompt, file, ssu::kHeaderSize + ssu::kCrcSize);
    return data && writeTarget(prompt, target, superFileAround(*data));
}

bool CheckSsuForSsu10(Prompt &prompt, const QString &source)
{
    if (source.isEmpty()) {
        fail(prompt, u"Get file name error!!"_s);
        return false;
    }
    Source file(prompt, source);
    if (!file.isOpen())
        return false;
    const QByteArray read = file.readStart(ssu::kHeaderSize);
    QByteArray header = read;
    // Zero-padding to the full header size keeps the field reads below inside the buffer even when
    // the file is shorter.
    header.resize(ssu::kHeaderSize, '\0');
    const int type = static_cast<std::uint8_t>(header[ssu::field::kFileType]);
    // Only these three types are accepted, and only with start bank 0 and data offset 0.
    const bool wholeImage = type == ssu::LoaderAndFirstApplication || type == ssu::AllFlashBank
        || type == ssu::SuperSsu;
    if (!wholeImage || header[ssu::field::kStartBank] != 0 || be32At(header, ssu::field::kFileDataOffset) != 0) {
        fail(prompt, u"The source file is not a SSU 2.0 or App+Loader/Whole Flash SSU file!"_s);
        return false;
    }
    if (read.size() < ssu::kHeaderSize) {
        fail(prompt, u"The SSU file has been broken!"_s);
        return false;
    }
    // The whole file is read and its CRC checked, then discarded; ConvertSsuToSsu10 reads it
    // again.
    return !readWholeSsu(prompt, file, header).isEmpty();
}

bool ConvertSsuToSsu10(const QString &source, const QString &target, Prompt &prompt, bool defaultHeader)
{
    if (!checkNames(prompt, source, target))
        return false;
    Source file(prompt, source);
    if (!file.isOpen())
        return false;
    const QByteArray header = file.readStart(ssu::kHeaderSize);
    if (header.size() < ssu::kHeaderSize) {
        fail(prompt, u"The SSU file has been broken!"_s);
        return false;
    }
    const qint64 length = be32At(header, ssu::field::kFileLength);
    // The output is length + kCrcSize bytes, so that sum must still fit the 32-bit length fields.
    if (length + ssu::kCrcSize > kMaxFileLength) {
        fail(prompt, u"SSU file length error!"_s);
        return false;
    }
    const QByteArray content = readWholeSsu(prompt, file, header);
    if (content.isEmpty())
        return false;

    // The header grows by four bytes; payload and old CRC follow it, and the
    // new CRC replaces the old one.
    QByteArray out(length + ssu::kCrcSize, '\0');
    // These source texts are used only when defaultHeader is false.
    const QByteArray texts = header.left(ssu::field::kFileType);
    writeSsu10Header(out, defaultHeader ? nullptr : &texts);
    std::memcpy(out.data() + kSsu10HeaderSize, content.constData() + ssu::kHeaderSize,
                static_cast<std::size_t>(length - ssu::kHeaderSize));
    // The CRC covers the new header, so it is written after both the header and the copy.
    ssu::writeCrc(out);
    return writeTarget(prompt, target, out);
}

bool ConvertBinToSsu10(Prompt &prompt, const QString &source, const QString &target)
{
    if (!checkNames(prompt, source, target))
        return false;
    Source file(prompt, source);
    if (!file.isOpen())
        return false;
    const auto data = readBin(prompt, file, kSsu10HeaderSize + ssu::kCrcSize);
    if (!data)
        return false;
    // A 1000-byte image gives 64 + 1000 + kCrcSize bytes; a .bin always gets the default texts.
    QByteArray out(kSsu10HeaderSize + data->size() + ssu::kCrcSize, '\0');
    writeSsu10Header(out, nullptr);
    std::memcpy(out.data() + kSsu10HeaderSize, data->constData(), static_cast<std::size_t>(data->size()));
    ssu::writeCrc(out);
    return writeTarget(prompt, target, out);
}
