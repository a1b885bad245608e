// Animation descriptions over any bytes: the text through the INI reader, then every pair through
// the [general] and [sounds] key matching, the number reading, the walking-sound reading and the
// building of its variants, and the game-specific type's colour keys in the section's order; the
// text and every value also go through the list splitting and the token reader with small
// destinations. Tokens stay inside their buffers, answers point into the source, counts stay in
// their ranges, and the colour record only ever describes ranges 0..6 from colours 0..6.
#include <cstdlib>
#include <cstring>
#include <string>

#include "animation/animation_description.h"
#include "animation/color_range_keys.h"
#include "core/types/text_string.h"
#include "media/image/color_range_record.h"
#include "resources/names/resource_name.h"
#include "resources/text/ini_reader.h"
#include "rules/table_values.h"

namespace {

// Some names exist and some do not, so runs of variants of every length come up.
bool SomeSoundsExist(const char* name) {
    const size_t length = std::strlen(name);
    if (length > 8) std::abort();
    return length > 0 && uint8_t(name[length - 1]) % 3 != 0;
}

void Tokens(const char* value) {
    const size_t end = std::strlen(value);
    for (size_t size : {size_t(1), size_t(2), size_t(9), size_t(256)})
        for (bool skip : {false, true}) {
            char token[256];
            const char* p = value;
            for (int guard = 0; guard < 64 && *p != 0; ++guard) {
                const char* next = NextToken(token, size, p, ",; \t", skip);
                if (next == nullptr || next < p || next > value + end || std::strlen(token) >= size) std::abort();
                if (next == p) break;
                p = next;
            }
        }
    CResourceName names[4];
    int count = -1;
    SplitResRefList(value, names, count);
    if (count < 0 || count > 4) std::abort();
    for (int i = 0; i < count; ++i)
        if (!names[i].IsSet()) std::abort();
}

// Every enabled range takes its row from the colour its flags name, and only the flag bits the
// keys set are ever set.
void CheckRecord(const CColorRangeRecord& record, int32_t weaponRange) {
    if (weaponRange < -1 || weaponRange >= CColorRangeRecord::kRanges) std::abort();
    for (int r = 0; r < CColorRangeRecord::kRanges; ++r) {
        const uint8_t flags = record.m_rangeFlags[r];
        if (flags == 0) continue;
        const int source = (flags >> CColorRangeRecord::kColorIndexShift) & 7;
        if ((flags & 0x84) != 0 || (flags & CColorRangeRecord::kRangeEnabled) == 0 || source >= CColorRangeRecord::kRanges ||
            record.m_rangeRows[r] != record.m_colors[source])
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tokens(text.c_str());
    CIniReader ini;
    ini.ParseText(text);
    for (size_t s = 0; s < ini.GetSectionCount(); ++s) {
        CColorRangeRecord record;
        for (int i = 0; i < CColorRangeRecord::kRanges; ++i) record.m_colors[i] = uint8_t(size * 7 + i * 40);
        int32_t weaponRange = -1;
        for (const CIniPair& pair : ini.GetSection(s)->GetPairs()) {
            (void)PackFourCharsUpper(pair.m_key.c_str());
            int index = -1;
            const EGeneralKey key = MatchGeneralKey(pair.m_key.c_str(), index);
            if (index < 0 || index > 4 || (key != EGeneralKey::kCombatRound && index != 0)) std::abort();
            volatile int32_t number = TextToInt(pair.m_value);
            (void)number;
            (void)CResourceName(pair.m_value);
            bool frame = false;
            const int list = MatchSoundKey(pair.m_key.c_str(), frame);
            if (list < -1 || list > 19) std::abort();
            CTextString walk;
            const int count = ReadWalkSound(pair.m_value, walk, SomeSoundsExist);
            if (count < -1 || count > 10) std::abort();
            for (int k = 0; k < count; ++k) {
                CResourceName variant;
                MakeWalkSoundVariant(walk.c_str(), count, k, variant);
                if (variant.GetText().GetLength() > 7) std::abort();
            }
            if (count >= 0 && walk.GetLength() < 8 && (walk.IsEmpty() || walk[walk.GetLength() - 1] != ' ')) std::abort();
            Tokens(pair.m_value.c_str());
            switch (PackFourCharsUpper(pair.m_key.c_str())) {
            case KeyCode("WEAP"): ColorRangeKeys::ApplyWeapon(record, weaponRange, number); break;
            case KeyCode("COLO"):
                ColorRangeKeys::ApplyColor(record, weaponRange, ColorRangeKeys::ColorKeyIndex(pair.m_key.c_str()), number);
                break;
            default: break;
            }
            CheckRecord(record, weaponRange);
        }
    }
    return 0;
}
