// SPDX-License-Identifier: GPL-3.0-or-later
// The time a save takes to turn a 704 x 576 picture into a still (load,
// encode until it fits, write) and an open takes to decode it for the
// preview, with the size and fidelity the bank budget allows. The grainy
// picture is the hard case: its noise does not compress, so the quantiser
// has to be coarsened to fit.
#include "picturefixtures.h"
#include "pictures/mpegstill.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// Best of several runs, in milliseconds: the least disturbed by a shared
// machine.
double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

QImage grainy(QImage picture)
{
    quint32 x = 2463534242u;
    for (int row = 0; row < picture.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(row));
        for (int col = 0; col < picture.width(); ++col) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const int noise = int(x % 13) - 6;
            const auto add = [noise](int v) { return std::clamp(v + noise, 0, 255); };
            line[col] = qRgb(add(qRed(line[col])), add(qGreen(line[col])), add(qBlue(line[col])));
        }
    }
    return picture;
}

void bench(const char *name, const QImage &picture, qint64 budget, const QString &folder)
{
    const QString source = folder + QStringLiteral("/picture.bmp");
    picture.save(source, "BMP");
    QString still;
    const double transformMs = bestOf(5, [&] {
        if (!still.isEmpty())
            QFile::remove(still);
        still = TransformPicture(source, budget);
    });
    QFile file(still);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    int quant = 0;
    mpegstill::encodeToFit(picture, budget, &quant);
    QImage shown;
    const double previewMs = bestOf(5, [&] {
        QFile in(still);
        in.open(QIODevice::ReadOnly);
        shown = mpegstill::decode(in.readAll());
    });
    if (still.isEmpty())
        return;
    std::printf("%-22s budget %6lld  quant %2d  %6lld bytes  luma PSNR %5.2f dB  transform %6.1f ms  preview %5.1f ms\n",
                name, static_cast<long long>(budget), quant, static_cast<long long>(bytes.size()),
                picturefixtures::lumaPsnr(picture, shown), transformMs, previewMs);
    QFile::remove(still);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const qint64 wallpaper = 2 * 65536 - 24;
    const qint64 oneBank = 65536 - 24;
    const QImage clean = picturefixtures::makePicture();
    const QImage grain = grainy(clean);
    bench("drawn, wallpaper", clean, wallpaper, dir.path());
    bench("drawn, 1-bank logo", clean, oneBank, dir.path());
    bench("grainy, wallpaper", grain, wallpaper, dir.path());
    bench("grainy, 1-bank logo", grain, oneBank, dir.path());
    return 0;
}
