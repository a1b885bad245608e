// The spell buttons of a creature with full spell books (every priest and wizard level holding
// memorized copies of several spells), built as the action bar asks for them whenever it changes
// state, against a plain loop over the same memorized lists copying their resource names. Prints
// the ratio after the table.
#include <SDL_log.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "rules/spell_file.h"
#include "time_reporter.h"
#include "writers/item_writer.h"

namespace {

// Over 7 priest and 9 wizard levels this makes 16 x 4 = 64 different spells and 64 x 3 = 192
// memorized entries.
constexpr int kSpellsPerLevel = 4;
constexpr int kCopiesPerSpell = 3;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

// Gives both the file name and the memorized name, so the two must come from here to match. Priest
// level 3 with n = 1 is BNPR3B; one-digit levels keep names at six characters.
std::string SpellName(bool priest, int level, int n) {
    return std::string(priest ? "BNPR" : "BNWI") + std::to_string(level) + char('A' + n);
}

// Spell files for every level of both books in a fresh installation, made the current folder.
void MakeInstallation() {
    // mkdtemp replaces the X characters in the string itself, so it needs a writable buffer.
    std::string pattern = "/tmp/button-list-bench-XXXXXX";
    const std::string root = mkdtemp(pattern.data());
    setenv("HOME", root.c_str(), 1);
    std::filesystem::create_directories(root + "/override");
    for (bool priest : {true, false})
        for (int level = 1; level <= (priest ? 7 : 9); ++level)
            for (int n = 0; n < kSpellsPerLevel; ++n) {
                SSpellFile spell;
                spell.m_header.m_nSpellType = priest ? 2 : 1;
                spell.m_header.m_nLevel = uint16_t(level);
                // Unique within a book, as n stays below 10: level 3 with n = 1 gets 131. The
                // priest and wizard spells of one level and n share a number.
                spell.m_header.m_nName = 100 + level * 10 + n;
                // Two abilities, the second out of reach, so that the level scan stops on one.
                for (uint16_t minLevel : {1, 40}) {
                    CSpellAbility ability;
                    ability.m_nLocation = 2;
                    ability.m_nMinLevel = minLevel;
                    ability.m_icon = CResourceName("BNICON");
                    spell.m_abilities.push_back(ability);
                }
                const std::vector<uint8_t> bytes = WriteSpellFile(spell);
                // The temporary stream closes at the end of the statement, so the file is complete
                // before the catalog looks for it.
                std::ofstream(root + "/override/" + SpellName(priest, level, n) + ".spl", std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            }
    if (chdir(root.c_str()) != 0) std::abort();
}

// Runs over the same books, levels and spells as MakeInstallation, so each memorized name has a
// spell file behind it.
std::unique_ptr<CGameSprite> MakeCaster() {
    auto caster = std::make_unique<CGameSprite>();
    for (bool priest : {true, false})
        for (int level = 1; level <= (priest ? 7 : 9); ++level)
            for (int n = 0; n < kSpellsPerLevel; ++n)
                for (int copy = 0; copy < kCopiesPerSpell; ++copy) {
                    auto* entry = new CCreatureMemorizedSpell();
                    entry->m_resRef = CResourceName(SpellName(priest, level, n).c_str());
                    // The first copy of a spell is spent and the other two are ready, so 128 of
                    // the 192 entries can be cast.
                    entry->m_flags = copy == 0 ? 0 : CCreatureMemorizedSpell::kReady;
                    (priest ? caster->m_memorizedPriestSpells : caster->m_memorizedWizardSpells)[level - 1].AddTail(entry);
                }
    return caster;
}

void Buttons_SpellList(benchmark::State& state) {
    const std::unique_ptr<CGameSprite> caster = MakeCaster();
    int records = 0;
    for (auto _ : state) {
        // The list is freed at the end of each pass, so the time covers building and destroying
        // it; the caster is made once outside the loop.
        const std::unique_ptr<CUsableAbilityList> list = caster->GetButtonList(2, false);
        records = list->GetCount();
        benchmark::DoNotOptimize(records);
    }
    state.counters["buttons"] = records;
}

void Buttons_PlainNameCopy(benchmark::State& state) {
    const std::unique_ptr<CGameSprite> caster = MakeCaster();
    std::vector<CResourceName> names;
    for (auto _ : state) {
        // Clearing keeps the capacity, so after the first pass the loop measures copying without
        // allocation.
        names.clear();
        // The arrays decay to pointers to their first lists, and comparing with the priest array
        // tells which level count applies. GetNext returns the current entry and moves p on, so
        // the loop header has no step.
        for (CPointerList* lists : {caster->m_memorizedPriestSpells, caster->m_memorizedWizardSpells})
            for (int level = 0; level < (lists == caster->m_memorizedPriestSpells ? 7 : 9); ++level)
                for (CPointerList::Position p = lists[level].GetHeadPosition(); p != nullptr;)
                    names.push_back(static_cast<const CCreatureMemorizedSpell*>(lists[level].GetNext(p))->m_resRef);
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["names"] = double(names.size());
}

// The function names double as the keys that main hands to PrintRatio, so renaming one means
// changing both places.
BENCHMARK(Buttons_SpellList)->Unit(benchmark::kMicrosecond);
BENCHMARK(Buttons_PlainNameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    // The files and the current folder must be in place before dimmInit, which scans for resources
    // and registers what it finds.
    MakeInstallation();
    dimmInit();
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("spell buttons of full books / plain copy of their names", "Buttons_SpellList",
                        "Buttons_PlainNameCopy");
    benchmark::Shutdown();
    return 0;
}
