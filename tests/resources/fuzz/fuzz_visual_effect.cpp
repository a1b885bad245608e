// The VVC record reader and the VEF component reader over any bytes: a VVC is refused exactly when
// shorter than its fields, a record read writes and reads back to itself with its rate inside
// 1..29, and every VEF table read lies inside the data.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/types/byte_writer.h"
#include "world/objects/visuals/vef_object.h"
#include "world/objects/visuals/vef_vid_cell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string error;
    CVVCRecord record;
    const bool read = CVVCRecord::Read(bytes, "fuzz.vvc", record, error);
    if (read != (size >= CVVCRecord::kMinimumFileSize)) std::abort();
    if (read) {
        if (record.m_nFrameRate < 1 || record.m_nFrameRate > 29) std::abort();
        CByteWriter out;
        record.Write(out);
        CVVCRecord again;
        if (out.Size() != CVVCRecord::kFileSize || !CVVCRecord::Read(out.Data(), "again.vvc", again, error)) std::abort();
        CByteWriter twice;
        again.Write(twice);
        if (twice.Data() != out.Data()) std::abort();
    }
    std::vector<CVEFComponent> components;
    if (CVEFFile::Read(bytes, "fuzz.vef", components, error)) {
        // Each table lies inside the data; the two may overlap.
        if (components.size() > 2 * (size / CVEFComponent::kSize)) std::abort();
    } else if (error.find("fuzz.vef") == std::string::npos) {
        std::abort();
    }
    return 0;
}
