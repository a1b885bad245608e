/*
 * Turns effect records into file images in memory; the byte layouts themselves come from
 * CVVCRecord and CVEFFile.
 */
#include "writers/visual_effect_writer.h"

#include "core/types/byte_writer.h"

std::vector<uint8_t> WriteVVCFile(const CVVCRecord& record) {
    CByteWriter out;
    record.Write(out);
    return out.Take();
}

std::vector<uint8_t> WriteVEFFile(const std::vector<CVEFComponent>& first, const std::vector<CVEFComponent>& second) {
    return CVEFFile::Write(first, second);
}
