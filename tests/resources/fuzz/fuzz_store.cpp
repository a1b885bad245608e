// The store reader over any bytes: a store it accepts writes back as "V1.1" and reads again the
// same.
#include <cstdlib>
#include <cstring>
#include <string>

#include "rules/store_file.h"

// Input the reader refuses ends the run early as a normal result; past that point any broken
// expectation aborts, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStoreFileContents store;
    std::string error;
    if (!ReadStoreFile(std::span<const uint8_t>(data, size), "fuzz.sto", store, error)) return 0;
    // An entry count cannot exceed the input's byte count: 21 stock entries out of 20 bytes would
    // abort.
    if (store.m_stock.size() > size || store.m_purchased.size() > size) std::abort();
    const std::vector<uint8_t> written = WriteStoreFile(store);
    CStoreFileContents again;
    if (!ReadStoreFile(written, "again.sto", again, error)) std::abort();
    // The stock sizes must match before the loop below, which indexes both lists by the first
    // one's size.
    if (again.m_stock.size() != store.m_stock.size() || again.m_purchased != store.m_purchased ||
        again.m_drinks.size() != store.m_drinks.size() || again.m_cures.size() != store.m_cures.size())
        std::abort();
    for (size_t i = 0; i < store.m_stock.size(); ++i)
        if (again.m_stock[i].m_nCount != store.m_stock[i].m_nCount || !(again.m_stock[i].m_name == store.m_stock[i].m_name))
            std::abort();
    return 0;
}
