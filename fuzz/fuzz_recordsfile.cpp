// SPDX-License-Identifier: GPL-3.0-or-later
// A records file loaded into a new, empty store.
#include "fuzzsupport.h"

#include "store/recordsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString in = fuzz::writeInput(data, size, "records.bin");
    std::unique_ptr<Store> store = CreateStore(fuzz::silentPrompt(), fuzz::scratchPath("store.db"));
    if (!store)
        std::abort(); // the scratch folder always takes a store
    (void)LoadRecordsFile(fuzz::silentPrompt(), in, *store);
    return 0;
}
