// String-table files over any bytes: an opened table's entries and texts lie inside the bytes, a
// text outside is refused with a reason, and the entries whose texts were read write back (through
// the project's writer) to a table that reads again the same.
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/text/string_table_file.h"
#include "writers/string_table_writer.h"

namespace {

constexpr uint32_t kChecked = 2048;  // entries looked at, so one input stays quick

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CStringTableFile table;
    std::string error;
    if (!table.Open(bytes, "fuzz.tlk", &error)) {
        if (error.empty() || table.IsOpen()) std::abort();
        return 0;
    }
    const uint64_t entries = table.GetEntryCount();
    if (CStringTableHeader::kSize + entries * CStringTableEntry::kSize > size ||
        table.GetHeader().m_nTextAreaOffset > size)
        std::abort();
    CStringTableEntry entry;
    if (table.GetEntry(table.GetEntryCount(), entry)) std::abort();

    std::vector<CStringTableSource> sources;
    std::vector<CStringTableEntry> kept;
    for (uint32_t i = 0; i < table.GetEntryCount() && i < kChecked; ++i) {
        if (!table.GetEntry(i, entry)) std::abort();
        std::string_view text;
        error.clear();
        if (!table.GetText(entry, text, &error)) {
            if (error.empty() || !text.empty()) std::abort();
            continue;
        }
        const auto* start = reinterpret_cast<const uint8_t*>(text.data());
        if (text.size() && (start < data || start + text.size() > data + size)) std::abort();
        if (entry.SoundName().size() > 8) std::abort();
        CStringTableSource source;
        source.m_text.assign(text);
        source.m_soundName.assign(entry.SoundName());
        source.m_nFirstVariation = entry.m_nFirstVariation;
        source.m_nSecondVariation = entry.m_nSecondVariation;
        sources.push_back(source);
        kept.push_back(entry);
    }

    const std::vector<uint8_t> written = WriteStringTable(sources, table.GetHeader().m_nLanguage);
    CStringTableFile again;
    if (!again.Open(written, "again.tlk") || again.GetEntryCount() != sources.size() ||
        again.GetHeader().m_nLanguage != table.GetHeader().m_nLanguage)
        std::abort();
    for (uint32_t i = 0; i < again.GetEntryCount(); ++i) {
        std::string_view text;
        if (!again.GetEntry(i, entry) || !again.GetText(entry, text)) std::abort();
        if (text != sources[i].m_text || entry.SoundName() != sources[i].m_soundName ||
            entry.m_nFirstVariation != kept[i].m_nFirstVariation || entry.m_nSecondVariation != kept[i].m_nSecondVariation)
            std::abort();
    }
    return 0;
}
