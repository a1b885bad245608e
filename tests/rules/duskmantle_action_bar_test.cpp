// The mode-3 rules' action-bar buttons for the companions: thief buttons and special abilities.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "creature/casting/creature_spells.h"
#include "rules/creature_fixture.h"
#include "rules/duskmantle.h"
#include "rules/items_fixture.h"

namespace {

using test::ItemsTest;
using test::RegisteredCreature;

// Checks which buttons FillCompanionActionBar puts on the bar for a given script name, class and
// set of innate spells. SetUp installs six small spell files, whose single ability has an icon
// named after the spell plus B. The test then builds the rule book, makes one rules object from it
// and runs a registered creature through it for each row. A row compares the returned count, the
// kind of every slot, and the icon and spell kept in the matching button record.
class DuskmantleActionBarTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        g_nEngineMode = 3;
        for (const char* name : {"SPIN101", "SPIN102", "SPIN103", "SPIN104", "SPIN107", "SPIN108"}) {
            SSpellFile spell;
            spell.m_header.m_nSpellType = 4;
            spell.m_header.m_nLevel = 1;
            spell.m_header.m_nName = 900;
            CSpellAbility ability;
            ability.m_nLocation = 4;
            ability.m_nMinLevel = 1;
            ability.m_icon = CResourceName(std::string(name) + "B");
            spell.m_abilities = {ability};
            Spell(name, spell);
        }
    }
    void TearDown() override {
        // The rules object was created from a pointer to the rule book, so it is destroyed before
        // the book.
        m_object.reset();
        m_rules.reset();
        ItemsTest::TearDown();
    }
    static void Innate(CGameSprite& creature, const char* name, uint32_t flags) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName(name);
        copy->m_flags = flags;
        creature.m_memorizedInnateSpells[0].AddTail(copy);
    }
    std::unique_ptr<CDuskmantle> m_object;
};

TEST_F(DuskmantleActionBarTest, EachCompanionGetsItsButtons) {
    CRuleBook& rules = BuildActive();
    m_object.reset(CreateGameRules(&rules));
    CDuskmantle& q = *m_object;
    constexpr uint32_t kReady = CCreatureMemorizedSpell::kReady;
    struct SCase {
        const char* what;
        const char* name;
        uint8_t classId;
        std::vector<std::pair<const char*, uint32_t>> innates;
        int filled;
        std::vector<int32_t> kinds;      // the first ones; the rest are 100
        // Indexed by bar position, not by ability: the protagonist thief's ability is expected in
        // record 3, behind the three thief buttons.
        std::vector<std::string> icons;  // the records of the kind-70 buttons, in order
    } cases[] = {
        {"protagonist fighter", "WARDEN", 2, {{"SPIN108", kReady}, {"SPIN104", kReady}, {"SPIN101", kReady}}, 2,
         {70, 70}, {"SPIN104B", "SPIN108B"}},
        {"protagonist thief", "WARDEN", 4, {{"SPIN103", kReady}}, 4, {4, 12, 11, 70}, {"", "", "", "SPIN103B"}},
        {"protagonist without abilities", "WARDEN", 2, {}, 0, {}, {}},
        {"thieving companion", "SEVRIN", 2, {{"SPIN104", kReady}}, 3, {4, 12, 11}, {}},
        {"companion 3, one spent", "BRANNOCK", 2, {{"SPIN107", 0}, {"SPIN104", kReady}}, 2, {70, 70},
         {"SPIN104B", "SPIN107B"}},
        {"companion 6", "TOMAS", 2, {{"SPIN102", kReady}}, 1, {70}, {"SPIN102B"}},
        {"another companion", "SEFA", 2, {{"SPIN104", kReady}}, 0, {}, {}},
    };
    // Buttons do not follow the order in which the innates were added: 108, 104, 101 gives 104 and
    // then 108, with no button for 101. A spent copy, with flags 0, still gets its button, as
    // SPIN107 does for BRANNOCK. SEVRIN gets the thief kinds in class 2, so there the name
    // decides.
    for (const SCase& c : cases) {
        RegisteredCreature creature(c.classId);
        creature.creature.m_scriptName = c.name;
        for (const auto& [spell, flags] : c.innates) Innate(creature.creature, spell, flags);
        // One rules object serves all rows, so a record left by the previous row could pass for a
        // fresh one unless it is cleared.
        for (CDuskmantle::SButton& b : q.m_actionButtons) b = CDuskmantle::SButton();
        int32_t kinds[CDuskmantle::kActionButtons];
        EXPECT_EQ(q.FillCompanionActionBar(kinds, &creature.creature), c.filled) << c.what;
        for (int i = 0; i < CDuskmantle::kActionButtons; ++i)
            EXPECT_EQ(kinds[i], i < int(c.kinds.size()) ? c.kinds[i] : 100) << c.what << " " << i;
        for (size_t i = 0; i < c.icons.size(); ++i)
            if (!c.icons[i].empty()) {
                EXPECT_STREQ(q.m_actionButtons[i].m_icon.GetText().c_str(), c.icons[i].c_str()) << c.what;
                // Cutting SPIN104B to seven characters gives the spell's own name, SPIN104.
                EXPECT_EQ(q.m_actionButtons[i].m_ref.m_spellResRef.GetText(),
                          CTextString(c.icons[i].substr(0, 7).c_str()))
                    << c.what;
            }
    }
    // Without a creature the bar must still be reset: the zeros set here have to become 100 at
    // both slot 0 and slot 11.
    int32_t kinds[CDuskmantle::kActionButtons] = {};
    EXPECT_EQ(q.FillCompanionActionBar(kinds, nullptr), 0);
    EXPECT_EQ(kinds[0], 100);
    EXPECT_EQ(kinds[11], 100);
}

}  // namespace
