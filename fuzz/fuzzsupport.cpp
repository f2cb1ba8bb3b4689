// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzsupport.h"

#include "platform/prompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

class SilentPrompt final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override { return prompt::defaultAnswerOf(message); }
};

// Set once by LLVMFuzzerInitialize, so scratchPath and writeInput may only run after it; all
// inputs of a run share this one folder.
QTemporaryDir *g_scratch = nullptr;

} // namespace

namespace fuzz {

Prompt &silentPrompt()
{
    // Built on the first call; every target in the run gets this same object back.
    static SilentPrompt prompt;
    return prompt;
}

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

QString scratchPath(const char *name)
{
    return g_scratch->filePath(QString::fromLatin1(name));
}

QString writeInput(const std::uint8_t *data, std::size_t size, const char *name)
{
    const QString path = scratchPath(name);
    QFile file(path);
    // Truncate matters because a later, shorter input reuses the same name: without it, bytes left
    // from the longer one would trail the new file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort(); // the scratch folder must be writable
    file.write(bytesOf(data, size));
    file.close();
    return path;
}

QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    // The constructor copies the bytes, so the array outlives the fuzzer's buffer.
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Kept for the whole run: the store's SQL driver and the text codecs
    // want an application object.
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    (void)app;
    g_scratch = new QTemporaryDir;
    // Every scratch path depends on this folder, so a run without one stops at once.
    if (!g_scratch->isValid())
        std::abort();
    return 0;
}
