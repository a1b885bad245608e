// The known lists in shown-name order over writer-made spells and a real string table, the
// accessors, an innate ability learnt twice, a creature file naming an uninstalled spell, the
// state-icon cells and the spell queries.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/byte_reader.h"
#include "core/types/random.h"
#include "creature/actions/sprite_fixture.h"
#include "creature/casting/creature_spells.h"
#include "creature/records/creature_file_header.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/spell_file.h"
#include "support/test_paths.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

namespace {

// Shown names by string reference; 1 and 4 are equal, 3 differs from 1 by case only.
const char* const kNames[] = {"", "Ember Ward", "Aster Bolt", "ember ward", "Ember Ward", "\xC3\x89" "b\xC3\xA8ne Veil"};

// Every test builds its own spells on top of one string table. A spell's name reference is an
// index into kNames, since SetUp writes one table entry per array element in the same order.
class SpellListsTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be asked
        // about here before m_app is used.
        ASSERT_FALSE(HasFatalFailure());
        std::vector<CStringTableSource> sources;
        for (const char* name : kNames) sources.push_back({name, "", 0, 0, false});
        Install("dialog.tlk", test::Text(WriteStringTable(sources)));
        // The known lists sort by shown text, so the table has to be open before a test adds its
        // first spell.
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    }
    // Writes a spell with only the header fields the lists and the learning check look at, and
    // installs it under the given name. dimmInit follows every override install in these tests,
    // before the resource is looked up by name.
    void Spell(const char* name, uint16_t type, uint16_t level, int32_t nameRef, uint32_t exclusion = 0) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = type;
        spell.m_header.m_nLevel = level;
        spell.m_header.m_nName = nameRef;
        spell.m_header.m_dwExclusion = exclusion;
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
        dimmInit();
    }
    static std::vector<std::string> Names(const CPointerList& list) {
        std::vector<std::string> out;
        // GetNext hands back the element at p and moves p on, which is why the loop has no step of
        // its own.
        for (CPointerList::Position p = list.GetHeadPosition(); p;)
            out.emplace_back(static_cast<const CCreatureSpell*>(list.GetNext(p))->m_resRef.View());
        return out;
    }
};

TEST_F(SpellListsTest, KnownListsKeepShownNameOrderAndRefuseDuplicatesAndMissingSpells) {
    Spell("SPWI201", 1, 2, 1);
    Spell("SPWI202", 1, 2, 2);
    Spell("SPWI203", 1, 2, 4);
    Spell("SPWI204", 1, 2, 3);
    Spell("SPWI205", 1, 2, 5);
    CGameSprite& c = Traced();
    struct SAdd {
        const char* spell;
        bool added;
    };
    // The order of adding differs on purpose from the shown order. The last two are refused:
    // SPWI202 is already in the list, and SPWI299 has no spell file.
    const SAdd adds[] = {{"SPWI201", true}, {"SPWI205", true}, {"SPWI202", true}, {"SPWI204", true},
                         {"SPWI203", true}, {"SPWI202", false}, {"SPWI299", false}};
    // Names compare byte by byte: 'A' (0x41), 'E' (0x45), 'e' (0x65), then the 0xC3 that starts
    // the accented name. SPWI203 and SPWI201 show the same text, and SPWI203, added later, goes in
    // front.
    for (const SAdd& a : adds) EXPECT_EQ(c.AddKnownWizardSpell(CResourceName(a.spell), 1), a.added) << a.spell;
    // The newer of two equal names first; case is not folded; UTF-8 after ASCII.
    EXPECT_EQ(Names(c.m_knownWizardSpells[1]),
              (std::vector<std::string>{"SPWI202", "SPWI203", "SPWI201", "SPWI204", "SPWI205"}));
    // Level indexes start at 0, so 9 is one past the last wizard level and 7 one past the last
    // priest level. The add is refused although the spell itself exists.
    EXPECT_FALSE(c.AddKnownWizardSpell(CResourceName("SPWI201"), 9));
    EXPECT_FALSE(c.AddKnownPriestSpell(CResourceName("SPWI201"), 7));

    // The accessors and finds, levels 0-based, null or -1 outside.
    ASSERT_NE(c.GetKnownWizardSpell(1, 4), nullptr);
    // SPWI205 was added second but stands at index 4, so an index is a place in the sorted list
    // and can shift whenever a spell is added.
    EXPECT_EQ(c.GetKnownWizardSpell(1, 4)->m_resRef, CResourceName("SPWI205"));
    EXPECT_EQ(c.GetKnownWizardSpell(1, 4)->m_level, 1);
    EXPECT_EQ(c.GetKnownWizardSpell(1, 4)->m_kind, CCreatureSpellSlots::kWizard);
    EXPECT_EQ(c.GetKnownWizardSpell(1, 5), nullptr);
    EXPECT_EQ(c.GetKnownWizardSpell(9, 0), nullptr);
    EXPECT_EQ(c.GetKnownWizardSpell(-1, 0), nullptr);
    EXPECT_EQ(c.GetKnownPriestSpell(7, 0), nullptr);
    EXPECT_EQ(c.GetKnownInnateSpell(1, 0), nullptr);
    // The find answers with the place in the sorted list, here behind SPWI202 and SPWI203. It
    // looks at the given level only, so level 0 gives -1 for the same spell.
    EXPECT_EQ(c.FindKnownWizardSpell(CResourceName("SPWI201"), 1), 2);
    EXPECT_EQ(c.FindKnownWizardSpell(CResourceName("SPWI201"), 0), -1);
    EXPECT_EQ(c.FindKnownWizardSpell(CResourceName("SPWI201"), 9), -1);

    // Only the kind's low byte is kept.
    CPointerList& priest = c.m_knownPriestSpells[0];
    // The helper works on whichever list it is handed: a wizard spell goes into a priest list
    // without complaint, so choosing the right list is up to the caller. The kind 0x100 has a low
    // byte of 0, which is what the record shows.
    EXPECT_TRUE(c.AddSpellToList(CResourceName("SPWI202"), 0, priest, 0x100));
    ASSERT_NE(c.GetKnownPriestSpell(0, 0), nullptr);
    EXPECT_EQ(c.GetKnownPriestSpell(0, 0)->m_kind, 0);
    EXPECT_EQ(c.FindKnownPriestSpell(CResourceName("SPWI202"), 0), 0);
}

// Learning an innate ability does three things at once: it adds the known record, adds a copy that
// is ready without a rest, and raises the slot count. Learning it again repeats the last two but
// not the first, so one known record stands beside two copies and two slots.
TEST_F(SpellListsTest, AnInnateAbilityLearntTwiceHasTwoReadyCopiesAndTwoSlots) {
    Spell("SPIN150", 4, 1, 2);
    CGameSprite& c = Traced();
    EXPECT_TRUE(c.AddKnownSpell(CResourceName("SPIN150"), 0));
    EXPECT_TRUE(c.AddKnownSpell(CResourceName("SPIN150"), 0));
    EXPECT_EQ(c.m_knownInnateSpells[0].GetCount(), 1);
    for (int n = 0; n < 2; ++n) {
        const CCreatureMemorizedSpell* copy = c.GetMemorizedInnateSpell(0, n);
        ASSERT_NE(copy, nullptr) << n;
        EXPECT_EQ(copy->m_resRef, CResourceName("SPIN150"));
        EXPECT_NE(copy->m_flags & CCreatureMemorizedSpell::kReady, 0u) << n;
    }
    EXPECT_EQ(c.GetMemorizedInnateSpell(0, 2), nullptr);
    // The innate record is the last one, behind those of the priest levels and the wizard levels.
    const CCreatureSpellSlots* record = c.GetMemorizationRecord(CGameSprite::kMemorizationRecords - 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_maxSlots, 2);
    // An ability without a spell file is refused here too.
    EXPECT_FALSE(c.AddKnownSpell(CResourceName("SPIN199"), 1));
    // The copies went to the innate list alone; the first priest and wizard levels stay empty.
    EXPECT_EQ(c.GetMemorizedPriestSpell(0, 0), nullptr);
    EXPECT_EQ(c.GetMemorizedWizardSpell(0, 0), nullptr);
}

// Adding a spell by hand refuses one that is not installed, but loading a creature must keep it,
// or saving the creature again would lose the record. The test loads such a file, writes it back
// and compares the known-spell records byte for byte.
TEST_F(SpellListsTest, ACreatureFileNamingAnUninstalledSpellWritesItsRecordBack) {
    Spell("SPWI201", 1, 2, 1);
    SCreatureFile file;
    file.HitPoints(5, 5);
    CCreatureSpell missing;
    missing.m_resRef = CResourceName("SPWI777");
    missing.m_level = 1;
    missing.m_kind = CCreatureSpellSlots::kWizard;
    CCreatureSpell present = missing;
    present.m_resRef = CResourceName("SPWI201");
    // File order, though the shown names would sort the other way round.
    file.m_knownSpells = {missing, present};
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
    CGameSprite creature;
    // This creature is made directly and not through Traced(), so the test gives it an id itself.
    creature.m_id = 0x00070001;
    ASSERT_TRUE(creature.LoadFromCreatureData(bytes, 0));
    EXPECT_EQ(Names(creature.m_knownWizardSpells[1]), (std::vector<std::string>{"SPWI777", "SPWI201"}));
    std::vector<uint8_t> written;
    int16_t facing = -1;
    creature.WriteCreatureFile(written, facing, 1);
    // Cuts the raw known-spell records out of a creature image. The place is taken from each
    // image's own header, so the two images may keep the table at different offsets and still
    // compare equal.
    const auto table = [](const std::vector<uint8_t>& image) {
        CByteReader reader(image);
        CCreatureFileHeader header;
        // The lambda returns a value, and a fatal assertion can only be used in a function that
        // returns nothing, so these are EXPECTs.
        EXPECT_TRUE(header.Read(reader));
        EXPECT_EQ(header.m_knownSpellsCount, 2u);
        const size_t size = 2 * CCreatureSpell::kSize;
        // An offset that points past the image gives an empty result instead of a read beyond the
        // end.
        if (header.m_knownSpellsOffset + size > image.size()) return std::vector<uint8_t>();
        return std::vector<uint8_t>(image.begin() + header.m_knownSpellsOffset,
                                    image.begin() + header.m_knownSpellsOffset + size);
    };
    const std::vector<uint8_t> before = table(bytes);
    // Without this check two images with unreadable tables would both give nothing and pass as
    // equal.
    ASSERT_FALSE(before.empty());
    // Equality covers the order of the records as well as their contents, so the load must not
    // sort them.
    EXPECT_EQ(table(written), before);
}

TEST_F(SpellListsTest, StateIconCellsAreCachedOnceFromStatDescOrStates) {
    // The animation files hold only a few letters of text, so the test can check which animation
    // and sequence are chosen but not what they draw.
    Install("override/ICWARD.bam", "cell");
    Install("override/STATES.bam", "cell");
    Install("override/VMQUICK.bam", "cell");
    dimmInit();
    CTextTable& table = Game().GetRuleBook().m_tabStatDesc;
    // The second line of a 2DA is its default value, here NONE. A row the table lacks therefore
    // reads the same as row 2, which spells NONE out.
    table.ParseText("2DA V1.0\nNONE\n    BAM_FILE  DESCRIPTION\n0   ICWARD    10\n1   ****      11\n2   NONE      12\n");
    CGameSprite& c = Traced();
    struct SCase {
        int icon;
        const char* cell;
        int sequence;
    };
    // A named cell, "****", the table's default value and a row the table lacks.
    const SCase cases[] = {{0, "ICWARD", 0}, {1, "STATES", 66}, {2, "STATES", 67}, {9, "STATES", 74}};
    // An icon with its own animation plays sequence 0 of it. The others share STATES, where the
    // sequence is the icon number plus 65: icon 1 gives 66, icon 2 gives 67 and icon 9 gives 74.
    for (const SCase& k : cases) {
        EXPECT_FALSE(c.HasStateIcon(k.icon));
        c.CacheStateIconCell(k.icon);
        // The second call must find the first one's record and add nothing; the size check after
        // the loop would show a double.
        c.CacheStateIconCell(k.icon);
        EXPECT_TRUE(c.HasStateIcon(k.icon));
        const CStateIconRecord& record = *c.m_stateIconCache.back();
        EXPECT_EQ(record.m_icon, k.icon);
        EXPECT_EQ(std::string(record.m_cell.m_animation.GetName().View()), k.cell) << k.icon;
        EXPECT_EQ(record.m_sequence, k.sequence) << k.icon;
        EXPECT_EQ(record.m_cell.GetSequence(), k.sequence) << k.icon;
    }
    EXPECT_EQ(c.m_stateIconCache.size(), std::size(cases));
    // The sample's rows: its own quickened icon, and the weary one's "****".
    std::ifstream in(test::SourcePath("/sample/override/StatDesc.2da"), std::ios::binary);
    // The sample's rows take the place of the ones above, but the cached records stay. Icons 38
    // and 39 are used because neither has been cached yet; 39 falls back to STATES at 39 + 65 =
    // 104.
    table.ParseText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).c_str());
    for (const SCase& k : {SCase{38, "VMQUICK", 0}, SCase{39, "STATES", 104}}) {
        c.CacheStateIconCell(k.icon);
        EXPECT_EQ(std::string(c.m_stateIconCache.back()->m_cell.m_animation.GetName().View()), k.cell) << k.icon;
        EXPECT_EQ(c.m_stateIconCache.back()->m_sequence, k.sequence) << k.icon;
    }
    // An effect's state icon is shown once and cached.
    c.m_stateIconCells.clear();
    // Icon 3 was in none of the loops above, so if it is cached at the end, this call did it.
    c.GetStateIconCell(3);
    c.GetStateIconCell(3);
    EXPECT_EQ(c.m_stateIconCells, (std::vector<int32_t>{3}));
    EXPECT_TRUE(c.HasStateIcon(3));
}

TEST_F(SpellListsTest, SpellIdsLearningAndTheCastingCheck) {
    struct SId {
        const char* name;
        int32_t id;
    };
    // The prefix gives the thousands and the digits the rest: SPPR starts at 1000, SPWI at 2000
    // and SPIN at 3000, so SPWI110 is 2000 + 110. VMBOLT has none of these prefixes and gives
    // 3000.
    for (const SId& k : {SId{"SPWI110", 2110}, SId{"SPPR302", 1302}, SId{"SPIN101", 3101}, SId{"VMBOLT", 3000}})
        EXPECT_EQ(CGameSprite::GetSpellIdFromResRef(CResourceName(k.name)), k.id) << k.name;

    std::ifstream in(test::SourcePath("/sample/override/INTMOD.2da"), std::ios::binary);
    Install("override/INTMOD.2da", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    dimmInit();
    // The table is loaded by hand because the test installs its file only after the fixture has
    // been set up.
    Game().GetRuleBook().m_tabINTMOD.Load("INTMOD");
    // Seven spells, one more than the six a level may hold, so that one is left over to be refused
    // when the level is full.
    for (int i = 0; i < 7; ++i) Spell(("SPWI10" + std::to_string(i)).c_str(), 1, 1, 2);
    Spell("SPWI401", 1, 4, 2);
    Spell("SPWI501", 1, 5, 2);
    Spell("SPWI402", 1, 4, 2, 0x40);
    // The kit and the intelligence tables as outside engine mode 3.
    const int oldMode = g_nEngineMode;
    g_nEngineMode = 2;
    CGameSprite& c = Traced();
    c.m_bUseDerivedStats = 1;
    c.m_objectSpecifier.m_class = 1;
    // Intelligence 9 in the sample: spells up to level 4, six to a level.
    c.GetActiveStats().SetStat(38, 9);
    // The same bit as the exclusion mask of SPWI402, which makes that spell the forbidden one.
    // SPWI401 has the same level and no mask, so the kit is the only difference between them.
    c.m_nKit[1] = 0x40;
    // The check takes a whole effect, because the opcode counts as well as the spell: 147 is
    // accepted, and 146 with the same spell is not. It only answers; nothing is added to the book.
    const auto learn = [&](const char* spell, int32_t opcode = 147) {
        CActiveEffect effect;
        effect.m_body.m_nOpcode = opcode;
        effect.m_body.m_resource = CResourceName(spell);
        return c.CanLearnSpell(effect);
    };
    EXPECT_TRUE(learn("SPWI401"));
    EXPECT_FALSE(learn("SPWI501"));  // past the level the intelligence reaches
    EXPECT_FALSE(learn("SPWI402"));  // the kit is excluded
    EXPECT_FALSE(learn("SPWI401", 146));
    // Passing the check does not mean that the spell can be added: AddKnownWizardSpell refuses a
    // spell without a file, as SPWI299 shows in the first test.
    EXPECT_TRUE(learn("SPWI999"));  // no level without a spell
    // Each round asks first and adds afterwards, so the sixth spell is still allowed with five
    // known. After the loop the level holds its six.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "SPWI10" + std::to_string(i);
        EXPECT_TRUE(learn(name.c_str())) << name;
        ASSERT_TRUE(c.AddKnownWizardSpell(CResourceName(name.c_str()), 0));
    }
    EXPECT_FALSE(learn("SPWI100"));  // known already
    EXPECT_FALSE(learn("SPWI106"));  // the level is full
    // SPWI401 was allowed above and only the class has changed since, so the class alone causes
    // the refusal.
    c.m_objectSpecifier.m_class = 2;
    EXPECT_FALSE(learn("SPWI401"));

    // The casting check: mode 0 passes; luck (bit 0) or half constitution - 5 against the spell's
    // level + 15 (bit 1) or the creature's difficulty. Seed 1 rolls 0, 40000 rolls 19.
    struct SCheck {
        int32_t mode, luck, constitution, difficulty;
        uint32_t seed;
        bool passes;
    };
    // The sum must be greater than the bar. With a roll of 0, luck 5 beats difficulty 4 and luck 4
    // does not. In mode 2 a roll of 19 with constitution 6 gives 19 + 3 - 5 = 17 against 15 and
    // passes, while constitution 1 gives 19 + 0 - 5 = 14 and fails. Mode 3 takes luck against 15,
    // so 16 passes and 15 fails, whatever the difficulty.
    const SCheck checks[] = {
        {0, -50, 1, 99, 1, true},  {1, 5, 3, 4, 1, true},     {1, 4, 18, 4, 1, false},  {2, 30, 18, 0, 1, false},
        {2, 0, 18, 0, 40000, true}, {2, 0, 6, 0, 40000, true}, {2, 0, 1, 0, 40000, false}, {3, 16, 3, 99, 1, true},
        {3, 15, 30, 0, 1, false},   {1, -20, 3, 0, 40000, false},
    };
    for (const SCheck& k : checks) {
        Game().m_nCastingCheckMode = k.mode;
        c.GetActiveStats().SetStat(CCreatureStats::kStatLuck, k.luck);
        c.GetActiveStats().SetStat(41, k.constitution);
        c.m_nCastingDifficulty = k.difficulty;
        // Seeding before every check fixes the roll, so a row's result does not depend on the rows
        // before it.
        EngineSeed(k.seed);
        EXPECT_EQ(c.PassesCastingCheck(), k.passes) << k.mode << " " << k.luck << " " << k.constitution;
    }
    // The spell being cast raises the bar by its level: 19 + 0 against 5 + 15.
    Game().m_nCastingCheckMode = 3;
    // Seed 1 rolls 0, so luck 20 only equals the bar of 5 + 15 and fails, while luck 21 passes.
    c.GetActiveStats().SetStat(CCreatureStats::kStatLuck, 20);
    c.m_pCastingSpell = std::make_unique<CSpellFileRef>(CResourceName("SPWI501"));
    EngineSeed(1);
    EXPECT_FALSE(c.PassesCastingCheck());
    c.GetActiveStats().SetStat(CCreatureStats::kStatLuck, 21);
    EngineSeed(1);
    EXPECT_TRUE(c.PassesCastingCheck());
    c.m_pCastingSpell.reset();
    g_nEngineMode = oldMode;
    Game().m_nCastingCheckMode = 0;
}

}  // namespace

namespace {

// Gives each copy as its name with "+" when it is ready to cast and "-" when it is spent or still
// waits for a rest, in list order.
std::vector<std::string> CopyStates(const CPointerList& list) {
    std::vector<std::string> out;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        const auto* copy = static_cast<const CCreatureMemorizedSpell*>(list.GetNext(p));
        out.push_back(std::string(copy->m_resRef.View()) + ((copy->m_flags & CCreatureMemorizedSpell::kReady) ? "+" : "-"));
    }
    return out;
}

// Puts a copy straight into the list, past the slot records. The count of memorised spells does
// not change, so a list can hold more copies than its record allows.
void AddCopy(CPointerList& list, const char* name, bool castable) {
    auto* copy = new CCreatureMemorizedSpell();
    copy->m_resRef = CResourceName(name);
    copy->m_flags = castable ? CCreatureMemorizedSpell::kReady : 0;
    list.AddTail(copy);
}

}  // namespace

TEST_F(SpellListsTest, MemorizingSpendingRestoringRemovingCountingAndSortingFollowTheLevelsAndCopies) {
    Spell("SPWI301", 1, 3, 2);
    Spell("SPWI302", 1, 3, 1);
    Spell("SPPR901", 2, 9, 2);
    Spell("SPPR001", 2, 0, 2);
    Spell("SPIN301", 4, 1, 2);
    CGameSprite& c = Traced();
    ASSERT_TRUE(c.AddKnownWizardSpell(CResourceName("SPWI301"), 2));
    ASSERT_TRUE(c.AddKnownWizardSpell(CResourceName("SPWI302"), 2));
    ASSERT_NE(c.SetWizardSpellSlots(2, 2), nullptr);
    EXPECT_EQ(c.SetWizardSpellSlots(9, 2), nullptr);
    // The records run through the priest levels first and the wizard levels next, so kPriestLevels
    // + 2 is the wizard record of level index 2.
    EXPECT_EQ(c.GetMemorizationRecord(CGameSprite::kPriestLevels + 2)->m_kind, CCreatureSpellSlots::kWizard);

    // A count of 2 refuses a third copy; a new copy waits for a rest; the out index is the copy's.
    int index = -1;
    // Known in shown-name order: "Aster Bolt" (SPWI301) before "Ember Ward" (SPWI302).
    EXPECT_TRUE(c.MemorizeWizardSpell(2, 1, &index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(c.MemorizeWizardSpell(2, 1, &index));
    EXPECT_EQ(index, 1);
    // Index 0 is a known spell; it is refused because both slots are taken.
    EXPECT_FALSE(c.MemorizeWizardSpell(2, 0));
    EXPECT_FALSE(c.MemorizeWizardSpell(2, 5));
    EXPECT_EQ(c.GetMemorizationRecord(CGameSprite::kPriestLevels + 2)->m_memorizedCount, 2u);
    EXPECT_EQ(CopyStates(c.m_memorizedWizardSpells[2]), (std::vector<std::string>{"SPWI302-", "SPWI302-"}));
    // An innate record takes any number.
    CCreatureSpellSlots* innate = c.SetInnateSpellSlots(1);
    // AddKnownSpell would bring a ready copy of its own, as the innate test shows, and spoil the
    // count of 4.
    c.AppendKnownSpell(CResourceName("SPIN301"), 0, CCreatureSpellSlots::kInnate);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.MemorizeFromList(0, nullptr, c.m_knownInnateSpells[0], c.m_memorizedInnateSpells[0], innate, innate), 1);
    EXPECT_EQ(c.m_memorizedInnateSpells[0].GetCount(), 4);

    // A rest with a count of 2 over three copies leaves the third as it was.
    AddCopy(c.m_memorizedWizardSpells[2], "SPWI301", false);
    c.RestoreMemorizedSpells();
    EXPECT_EQ(CopyStates(c.m_memorizedWizardSpells[2]), (std::vector<std::string>{"SPWI302+", "SPWI302+", "SPWI301-"}));
    // The level counts from 1 here, so 3 means list 2, the one the memorising calls above address
    // as 2.
    EXPECT_EQ(c.CountCastableWizardSpells(3, CResourceName()), 2);
    EXPECT_EQ(c.CountCastableWizardSpells(3, CResourceName("SPWI301")), 0);
    EXPECT_EQ(c.CountCastableWizardSpells(0, CResourceName()), 0);  // a level below 1 has no list
    EXPECT_EQ(c.CountCastableWizardSpells(12, CResourceName("SPWI302")), 0);  // clamped to level 9

    // Spending at the cast takes the last castable copy; a book-wide wizard (Class 19) spends one
    // copy of each different spell of the level, never two of one.
    c.SpendOrRestoreMemorizedSpell(CSpellFileRef(CResourceName("SPWI302")), false);
    EXPECT_EQ(CopyStates(c.m_memorizedWizardSpells[2]), (std::vector<std::string>{"SPWI302+", "SPWI302-", "SPWI301-"}));
    c.SpendOrRestoreMemorizedSpell(CSpellFileRef(CResourceName("SPWI302")), true);
    c.RestoreMemorizedWizardSpell(3, CResourceName("SPWI301"));
    EXPECT_EQ(CopyStates(c.m_memorizedWizardSpells[2]), (std::vector<std::string>{"SPWI302+", "SPWI302+", "SPWI301+"}));
    c.m_objectSpecifier.m_class = 19;
    // Casting SPWI301 also costs a copy of SPWI302. That copy is the first in the list, whereas
    // the ordinary caster above lost the last one.
    c.SpendOrRestoreMemorizedSpell(CSpellFileRef(CResourceName("SPWI301")), false);
    EXPECT_EQ(CopyStates(c.m_memorizedWizardSpells[2]), (std::vector<std::string>{"SPWI302-", "SPWI302+", "SPWI301-"}));
    c.m_objectSpecifier.m_class = 1;

    // A level-9 priest spell lives in list 7; one of level 0 has none and changes nothing.
    AddCopy(c.m_memorizedPriestSpells[6], "SPPR901", true);
    AddCopy(c.m_memorizedPriestSpells[0], "SPPR001", true);
    // Level 9 is brought down to the highest priest list, index 6, while level 0 is not brought up
    // to the first.
    c.SpendOrRestoreMemorizedSpell(CSpellFileRef(CResourceName("SPPR901")), false);
    c.SpendOrRestoreMemorizedSpell(CSpellFileRef(CResourceName("SPPR001")), false);
    EXPECT_EQ(CopyStates(c.m_memorizedPriestSpells[6]), (std::vector<std::string>{"SPPR901-"}));
    EXPECT_EQ(CopyStates(c.m_memorizedPriestSpells[0]), (std::vector<std::string>{"SPPR001+"}));
    EXPECT_FALSE(c.SpendMemorizedPriestSpell(0, CResourceName()));

    // Sorting by shown name ("Aster Bolt" before "Ember Ward"), castable before used among equals,
    // two castable copies in their old order; a copy without a name goes.
    CPointerList& level1 = c.m_memorizedWizardSpells[0];
    AddCopy(level1, "SPWI302", false);
    AddCopy(level1, "SPWI301", true);
    AddCopy(level1, "", true);
    AddCopy(level1, "SPWI302", true);
    AddCopy(level1, "SPWI301", true);
    // The two castable copies of SPWI301 look the same as text, so the later one gets an extra
    // bit. Finding it at index 1 after the sort shows that equal copies keep their order.
    static_cast<CCreatureMemorizedSpell*>(level1.GetAt(level1.FindIndex(4)))->m_flags |= 0x10;
    c.SortMemorizedSpells();
    EXPECT_EQ(CopyStates(level1), (std::vector<std::string>{"SPWI301+", "SPWI301+", "SPWI302+", "SPWI302-"}));
    EXPECT_EQ(static_cast<CCreatureMemorizedSpell*>(level1.GetAt(level1.FindIndex(1)))->m_flags & 0x10, 0x10u);

    // Removing a spell memorised three times removes every copy and its known record once.
    AddCopy(c.m_memorizedWizardSpells[2], "SPWI302", true);
    // The refusal proves that the spell is still known before it is removed.
    ASSERT_TRUE(c.AddKnownWizardSpell(CResourceName("SPWI302"), 2) == false);
    c.RemoveSpell(CResourceName("SPWI302"));
    EXPECT_EQ(CopyStates(c.m_memorizedWizardSpells[2]), (std::vector<std::string>{"SPWI301-"}));
    EXPECT_EQ(Names(c.m_knownWizardSpells[2]), (std::vector<std::string>{"SPWI301"}));

    // By index and by name, each copy lowering the count.
    CCreatureSpellSlots* record = c.GetMemorizationRecord(CGameSprite::kPriestLevels + 2);
    // AddCopy leaves the count alone, so it is set by hand to match the three copies the list is
    // about to hold.
    record->m_memorizedCount = 3;
    AddCopy(c.m_memorizedWizardSpells[2], "SPWI301", true);
    AddCopy(c.m_memorizedWizardSpells[2], "SPWI302", true);
    // Three copies have the indexes 0 to 2, so 3 is refused. Index 2 then takes SPWI302 away and
    // leaves 2 in the count, and the removal by name takes both copies of SPWI301.
    EXPECT_FALSE(c.RemoveMemorizedWizardSpell(2, 3));
    EXPECT_TRUE(c.RemoveMemorizedWizardSpell(2, 2));
    c.RemoveMemorizedWizardCopies(2, CResourceName("SPWI301"));
    EXPECT_TRUE(c.m_memorizedWizardSpells[2].IsEmpty());
    EXPECT_EQ(record->m_memorizedCount, 0u);
    // Resource names match without regard to case. The second call fails because the record is
    // already gone.
    EXPECT_TRUE(c.RemoveKnownWizardSpell(CResourceName("spwi301"), 2));
    EXPECT_FALSE(c.RemoveKnownWizardSpell(CResourceName("SPWI301"), 2));
    EXPECT_FALSE(c.RemoveKnownPriestSpell(CResourceName("SPWI301"), 7));
}

TEST_F(SpellListsTest, RestCastingHealsFromLevelsThatKnowAHealingSpellAndStopsOnceTheTargetIsWhole) {
    // Unlike Spell(), this leaves out dimmInit, so one call after the last of the three spells is
    // enough.
    const auto healing = [&](const char* name, uint16_t type, uint16_t level, uint8_t targetType) {
        SSpellFile spell = MakeHealingSpell(type, level, targetType, 8);
        spell.m_header.m_nName = 2;
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    };
    healing("VMMEND", 2, 1, 2);
    healing("SPWI101", 1, 1, 2);
    healing("SPPR102", 2, 1, 1);  // heals its caster alone
    dimmInit();
    struct SCase {
        const char* label;
        bool wizardKnown;
        int32_t hitPoints, restHealing, priestFailure;
        int expected;
        std::vector<std::string> priest, wizard;
    };
    // A spent copy does not always mean a healed target, and the result is no count of castings:
    // the first case spends three copies and answers 1. At 37 of 40 points the one wizard copy is
    // enough and every priest copy stays, so the wizard list goes first.
    const SCase cases[] = {
        // A wizard copy whose spell its level does not know is not cast; priest copies are.
        {"far from whole", false, 5, 2, 0, 1, {"VMMEND-", "VMMEND-", "SPPR102-"}, {"SPWI101+"}},
        {"nearly whole", true, 37, 3, 0, 1, {"VMMEND+", "VMMEND+", "SPPR102+"}, {"SPWI101-"}},
        // Every priest copy spent without effect against a failure above 99.
        {"priest magic fails", false, 5, 2, 100, 0, {"VMMEND-", "VMMEND-", "SPPR102-"}, {"SPWI101+"}},
    };
    for (const SCase& k : cases) {
        // Each case gets a new pair of creatures, so no spent copies or hit points carry over.
        CGameSprite& caster = Traced(100, 100);
        CGameSprite& target = Traced(140, 100);
        caster.m_objectSpecifier.m_class = 3;
        caster.m_objectSpecifier.m_EA = 2;
        caster.GetActiveStats().m_nLevel1 = 5;
        ASSERT_TRUE(caster.CanReceiveOrders(false));
        // SPPR102 is memorised below without ever being known, and is spent all the same. The
        // question is whether the level knows some healing spell, not whether it knows each copy.
        ASSERT_TRUE(caster.AddKnownPriestSpell(CResourceName("VMMEND"), 0));
        if (k.wizardKnown) ASSERT_TRUE(caster.AddKnownWizardSpell(CResourceName("SPWI101"), 0));
        AddCopy(caster.m_memorizedPriestSpells[0], "VMMEND", true);
        AddCopy(caster.m_memorizedPriestSpells[0], "VMMEND", true);
        AddCopy(caster.m_memorizedPriestSpells[0], "SPPR102", true);
        AddCopy(caster.m_memorizedWizardSpells[0], "SPWI101", true);
        target.m_storedStats.m_nMaxHitPoints = 40;
        target.m_storedStats.m_nHitPoints = int16_t(k.hitPoints);
        target.RefreshState(1);
        // Set after the refresh, which would build the statistics anew. The failure belongs to the
        // target, the creature the method is called on, while the copies spent are the caster's.
        target.GetActiveStats().SetStat(52, k.priestFailure);
        EXPECT_EQ(target.CastRestSpellsOn(caster.m_id, k.restHealing, 0), k.expected) << k.label;
        EXPECT_EQ(CopyStates(caster.m_memorizedPriestSpells[0]), k.priest) << k.label;
        EXPECT_EQ(CopyStates(caster.m_memorizedWizardSpells[0]), k.wizard) << k.label;
    }
    // A caster that is gone casts nothing.
    CGameSprite& alone = Traced();
    EXPECT_EQ(alone.CastRestSpellsOn(999999, 0, 0), 0);
}
