// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of our CRC-32 beside zlib's crc32() over the same 64 MB buffer,
// and the time Sulmet takes to convert an 8 MB flash image each way.
// zlib computes the reflected CRC-32 of zip files, not ours: it is the yardstick
// of a table-driven CRC that everyone has, not a check of our result.
#include "container/ssufilecheck.h"
#include "converter.h"
#include "platform/consoleprompt.h"
#include "ssu/crc32.h"
#include "ssu/ssuheader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// Best of several runs, in seconds: the least disturbed by a shared machine.
double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

QByteArray filler(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<char>(x);
    }
    return data;
}

volatile std::uint32_t g_sink;

void benchCrc()
{
    const qsizetype size = 64 * 1024 * 1024;
    const QByteArray data = filler(size);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.constData());
    const double gb = size / 1e9;

    const double ours = bestOf(10, [&] { g_sink = ssu::crc32(bytes, size); });
    const double zlib = bestOf(10, [&] { g_sink = static_cast<std::uint32_t>(::crc32(0L, bytes, static_cast<uInt>(size))); });
    const double slicing = bestOf(5, [&] { g_sink = ssu::detail::crc32Slicing8(ssu::kCrcInitial, bytes, size); });
    const double bytewise = bestOf(3, [&] { g_sink = ssu::detail::crc32Bytewise(ssu::kCrcInitial, bytes, size); });

    std::printf("CRC-32 over 64 MB (best of runs)\n");
    std::printf("  ours (%s)        %8.2f GB/s\n", ssu::detail::clmulAvailable() ? "carry-less multiply" : "slicing-by-8",
                gb / ours);
    std::printf("  ours, slicing-by-8 only      %8.2f GB/s\n", gb / slicing);
    std::printf("  ours, one table, bytewise    %8.2f GB/s\n", gb / bytewise);
    std::printf("  zlib %-22s  %8.2f GB/s\n", zlibVersion(), gb / zlib);
    std::printf("  ratio ours / zlib            %8.2f\n", zlib / ours);
    std::printf("  ratio slicing-by-8 / zlib    %8.2f\n", zlib / slicing);
}

void benchSulmet()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("image.bin"));
    const QString ssuFile = dir.filePath(QStringLiteral("image.ssu"));
    QByteArray image = filler(8 * 1024 * 1024);
    QFile f(bin);
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size())
        return;
    f.close();

    // A whole-flash SSU file of the same 8 MB, for the SSU to SSU1.0 path.
    QByteArray ssuImage(ssu::kHeaderSize, '\0');
    ssuImage[ssu::field::kFileType] = static_cast<char>(ssu::AllFlashBank);
    ssuImage += image;
    ssuImage += QByteArray(ssu::kCrcSize, '\0');
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(ssuImage.data()) + ssu::field::kFileLength,
                          static_cast<std::uint32_t>(ssuImage.size()));
    ssu::writeCrc(ssuImage);
    QFile s(ssuFile);
    if (!s.open(QIODevice::WriteOnly) || s.write(ssuImage) != ssuImage.size())
        return;
    s.close();

    ConsolePrompt prompt;
    const QString out = dir.filePath(QStringLiteral("out.ssu"));
    std::printf("Sulmet conversions of an 8 MB image (best of 5, file to file)\n");
    std::printf("  bin -> Super SSU 2.0   %7.1f ms\n",
                1e3 * bestOf(5, [&] { ConvertBinToSuper(prompt, bin, out); }));
    std::printf("  bin -> SSU1.0          %7.1f ms\n",
                1e3 * bestOf(5, [&] { ConvertBinToSsu10(prompt, bin, out); }));
    std::printf("  ssu -> Super SSU 2.0   %7.1f ms\n",
                1e3 * bestOf(5, [&] { ConvertSsuToSuper(prompt, ssuFile, out); }));
    std::printf("  ssu -> SSU1.0          %7.1f ms (with the check before it)\n", 1e3 * bestOf(5, [&] {
                    CheckSsuForSsu10(prompt, ssuFile);
                    ConvertSsuToSsu10(ssuFile, out, prompt, true);
                }));
}

// The whole-file check of an 8 MB file beside a bare CRC pass over the same
// bytes already in memory: the check should cost about one CRC pass.
void benchFileCheck()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flash.ssu"));
    QByteArray file(ssu::kHeaderSize, '\0');
    file.replace(0, 8, "quillmar");
    file[ssu::field::kFileType] = static_cast<char>(ssu::AllFlashBank);
    file += filler(128 * ssu::kBankSize);
    file += QByteArray(ssu::kCrcSize, '\0');
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          static_cast<std::uint32_t>(file.size()));
    ssu::writeCrc(file);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        return;
    f.close();

    ConsolePrompt prompt;
    bool valid = false;
    const double check = bestOf(10, [&] { valid = CheckSSUFile(prompt, path); });
    const double crcOnly = bestOf(10, [&] { g_sink = ssu::crc32(file.constData(), file.size() - 4); });
    std::printf("CheckSSUFile on an 8 MB file (best of 10, file in the page cache)\n");
    std::printf("  whole-file check       %7.2f ms (%s)\n", 1e3 * check, valid ? "valid" : "REFUSED");
    std::printf("  CRC pass in memory     %7.2f ms\n", 1e3 * crcOnly);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchCrc();
    benchSulmet();
    benchFileCheck();
    return 0;
}
