// The archive index reader over any bytes; what it accepts must come back the same through the writer.
#include <cstdlib>

#include "core/types/byte_writer.h"
#include "resources/catalog/archive_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CArchiveIndex index;
    std::string error;
    // Rejected input ends the run normally; only an accepted index has to survive the round trip.
    if (index.Read({data, size}, "fuzz.key", &error) != EArchiveReadResult::Ok) return 0;
    CByteWriter out;
    index.Write(out);
    CArchiveIndex back;
    // The reader must accept whatever the writer produced from accepted data; abort makes the
    // fuzzer record the input.
    if (back.Read(out.Data(), "again.key", &error) != EArchiveReadResult::Ok) std::abort();
    // Equal sizes are established first, because the loops below index both lists by one length.
    if (back.m_archives.size() != index.m_archives.size() || back.m_resources.size() != index.m_resources.size())
        std::abort();
    for (size_t i = 0; i < index.m_archives.size(); ++i)
        if (back.m_archives[i].m_name != index.m_archives[i].m_name) std::abort();
    for (size_t i = 0; i < index.m_resources.size(); ++i)
        if (!(back.m_resources[i].m_name == index.m_resources[i].m_name) ||
            back.m_resources[i].m_nLocator != index.m_resources[i].m_nLocator)
            std::abort();
    return 0;
}
