// The creature file's header over any bytes: the reader never reads outside the data, and a
// header it accepts writes back to the same 724 bytes.
#include <cstdlib>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/creature_file_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CByteReader reader(std::span<const uint8_t>(data, size), "fuzz.cre");
    CCreatureFileHeader header;
    const bool ok = header.Read(reader);
    if (ok != (size >= CCreatureFileHeader::kSize && std::memcmp(data, "CRE V1.0", 8) == 0)) std::abort();
    if (!ok) return 0;
    CByteWriter writer;
    header.Write(writer);
    if (writer.Size() != CCreatureFileHeader::kSize) std::abort();
    // The dialogue name is normalised on reading; everything before it comes back byte for byte.
    if (std::memcmp(writer.Data().data(), data, CCreatureFileHeader::kSize - 8) != 0) std::abort();
    return 0;
}
