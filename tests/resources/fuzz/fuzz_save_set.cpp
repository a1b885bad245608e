// The save-set reader over any bytes: every record it accepts inflates within its declared size and
// comes back the same through the writer.
#include <cstdlib>

#include "core/types/byte_writer.h"
#include "resources/catalog/save_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (!saveset::HasSignature(bytes)) return 0;
    saveset::CRecordReader reader(bytes, "fuzz.sav");
    int records = 0;
    while (!reader.AtEnd() && records++ < 256) {
        saveset::SRecord record;
        if (!reader.Next(record)) break;
        if (!record.m_compressed.empty() &&
            (record.m_compressed.data() < data || record.m_compressed.data() + record.m_compressed.size() > data + size))
            std::abort();
        std::vector<uint8_t> inflated;
        if (!saveset::Inflate(record, inflated)) continue;
        if (inflated.size() > record.m_nUncompressedSize) std::abort();
        CByteWriter out;
        saveset::WriteHeader(out);
        if (!saveset::WriteRecord(out, record.m_name, inflated)) std::abort();
        saveset::CRecordReader again(out.Data(), "again.sav");
        saveset::SRecord copy;
        std::vector<uint8_t> back;
        if (!again.Next(copy) || copy.m_name != record.m_name || !saveset::Inflate(copy, back) || back != inflated)
            std::abort();
    }
    // The whole set read apart: all or nothing.
    saveset::CRecordReader whole(bytes, "fuzz.sav");
    saveset::SStagedSet set;
    std::string error;
    const bool read = saveset::ReadStagedSet(whole, set, error);
    if (read != error.empty() || (!read && !set.m_resources.empty())) std::abort();
    return 0;
}
