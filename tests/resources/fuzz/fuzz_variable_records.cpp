// Game-variable records over any bytes: the first byte sizes a small table (so it grows while the
// records go in), then every whole 84-byte record is read and added. Names are cleaned once and for
// all, every name added is found again holding the record added last under it, the table holds
// exactly the names added, and the records export and write back byte for byte.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "resources/names/variable_hash.h"

namespace {

bool SameRecord(const CVariableRecord& a, const CVariableRecord& b) {
    CByteWriter x, y;
    a.Write(x);
    b.Write(y);
    return x.Data() == y.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    CVariableHash table(data[0] % 16);
    CByteReader reader({data + 1, size - 1}, "fuzz.var");
    std::map<std::string, CVariableRecord> added;
    CVariableRecord record;
    while (record.Read(reader)) {
        if (record.GetName().size() > CVariableRecord::kNameSize || record.GetText().size() > CVariableRecord::kTextSize)
            std::abort();
        const std::string original(record.GetName());
        CVariableRecord copy = record;
        const bool stored = table.Add(copy);
        char clean[CVariableRecord::kNameSize];
        const size_t length = CVariableHash::CleanName(original, clean);
        if (std::memcmp(clean, copy.m_name, sizeof clean) != 0 || stored != (length > 0)) std::abort();
        char twice[CVariableRecord::kNameSize];
        if (CVariableHash::CleanName(copy.GetName(), twice) != length || std::memcmp(clean, twice, sizeof clean) != 0)
            std::abort();
        if (stored) added[std::string(copy.GetName())] = copy;
        const CVariableRecord* found = table.Find(original);
        if (stored != (found != nullptr) || (found && !SameRecord(*found, copy))) std::abort();
    }
    if (reader.Remaining() >= CVariableRecord::kSize) std::abort();

    for (const auto& [name, last] : added) {
        const CVariableRecord* found = table.Find(name);
        if (!found || !SameRecord(*found, last)) std::abort();
        const int slot = table.Hash(name);
        if (slot < 0 || slot >= table.GetSlotCount()) std::abort();
    }
    std::unique_ptr<CVariableRecord[]> exported;
    int16_t count = -1;
    table.ExportRecords(exported, count);
    if (count < 0 || size_t(count) != added.size()) std::abort();
    CByteWriter writer;
    for (int i = 0; i < count; ++i) {
        const auto it = added.find(std::string(exported[i].GetName()));
        if (it == added.end() || !SameRecord(exported[i], it->second)) std::abort();
        exported[i].Write(writer);
    }
    CByteReader back(writer.Data(), "again.var");
    for (int i = 0; i < count; ++i)
        if (!record.Read(back) || !SameRecord(record, exported[i])) std::abort();
    return 0;
}
