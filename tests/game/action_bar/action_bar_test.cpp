// The action bar over a real game object and creatures with writer-made spells: its layouts and
// list states, the clicks of both buttons, targeting, modal toggles, the formation slots and the
// tooltips it writes into a real Lua 5.2 state.
#include <gtest/gtest.h>

#include <SDL_keycode.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "creature/casting/creature_spells.h"
#include "creature/casting/usable_ability.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"
#include "game/action_bar/vel_button_array.h"
#include "rules/item_instance.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

namespace action_bar_test {

// These tests drive the bar as a player would, through state changes, button presses and
// refreshes, and read the result from its kinds and buttons, the game's targeting state, the
// creature and the Lua tooltip table. The fixture installs spells and strings before the game
// starts, then puts one creature into the selected group, and the buttons take their content from
// that creature. The bar keeps what it worked out at its last update, so a test that changes the
// creature or a key binding refreshes the bar before looking again. Many steps build on the state
// left by the one before, so their order matters.
std::string Name(const CResourceName& name) { return std::string(name.View()); }

class ActionBarTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Thirteen spells, SPEL00 to SPEL12, are one more than the twelve buttons can show, which
        // is what brings up the list arrows.
        for (int i = 0; i < 13; ++i) Spell(i);
        // String i + 1 reads "text i"; engine strings 0xF000D1.. are remapped onto them below.
        std::vector<CStringTableSource> strings(40);
        // Entry i reads "text i", so a name reference of 5 shows as "text 5". Entry 0 stays empty.
        for (size_t i = 1; i < strings.size(); ++i) strings[i].m_text = "text " + std::to_string(i);
        Install("dialog.tlk", test::Text(WriteStringTable(strings)));
        // The spells and the string table have to be installed by now, since the game starts here
        // and the table is opened just after.
        Start();
        g_nEngineMode = 1;
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        std::vector<int32_t> remap(0x100, 0);
        // Maps 0xD1 to 1 and so on up to 0xE4, which becomes 20. Engine string 0xF000D5 therefore
        // reads "text 5" and 0xF000DC reads "text 12".
        for (int r = 0xD1; r <= 0xE4; ++r) remap[size_t(r)] = r - 0xD0;
        m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
        m_creature = NewCreature();
        m_creature->m_bGlobal = 1;
        m_creature->m_objectSpecifier.m_class = 2;
        // The bar works for the selected group, so this single member is the creature whose
        // spells, flags and class the buttons follow.
        Game().m_selectedGroup.AddMember(*m_creature);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // The popup list is a static member and would outlive the test, so it is released while
        // the game still exists.
        CVelButtonArray::s_pPopupList.reset();
        GameTest::TearDown();
    }
    // Spell "SPELnn": a wizard spell of level 1 whose icon is "ICONnn" and name string nn + 1.
    void Spell(int n) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = 1;
        spell.m_header.m_nLevel = 1;
        // The name follows the number: SPEL04 has name reference 5 and so shows "text 5".
        spell.m_header.m_nName = n + 1;
        CSpellAbility ability;
        ability.m_nLocation = 2;
        ability.m_nMinLevel = 1;
        ability.m_icon = CResourceName(Numbered("ICON", n).c_str());
        ability.m_nTargetType = 1;
        spell.m_abilities = {ability};
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        // The string is built from the byte range rather than from a C string, so zero bytes
        // inside the spell file are kept.
        Install("override/" + Numbered("SPEL", n) + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    // Pads to two digits, so 4 gives "SPEL04" and 12 gives "SPEL12", matching the names under
    // which the files were installed.
    static std::string Numbered(const char* stem, int n) {
        return std::string(stem) + (n < 10 ? "0" : "") + std::to_string(n);
    }
    // Adds SPEL00 onwards to the first wizard level, in order, so list entry i is spell i. The
    // count should not pass 13, as no further spells are installed. The list holds raw pointers,
    // and whoever empties it by hand must delete the copies.
    void Memorize(int count) {
        for (int i = 0; i < count; ++i) {
            auto* copy = new CCreatureMemorizedSpell();
            copy->m_resRef = CResourceName(Numbered("SPEL", i).c_str());
            copy->m_flags = CCreatureMemorizedSpell::kReady;
            m_creature->m_memorizedWizardSpells[0].AddTail(copy);
        }
    }
    CVelButtonArray& Bar() { return Game().GetButtonArray(); }
    // Returns a copy of the kinds, one for each button, which can be compared whole with an
    // expected layout.
    std::vector<int32_t> Shown() { return std::vector<int32_t>(std::begin(Bar().m_kinds), std::end(Bar().m_kinds)); }
    // The icons of the buttons, "-" for none.
    std::vector<std::string> Icons() {
        std::vector<std::string> out;
        for (const SActionBarButton& b : Bar().m_buttons) out.push_back(b.m_icon.IsSet() ? Name(b.m_icon) : "-");
        return out;
    }
    // Reads one entry of the global Lua table that the bar fills, indexed from 0 like the buttons.
    // The table must exist by then.
    std::string Tooltip(int button) {
        lua_getglobal(L, "actionBarTooltip");
        lua_rawgeti(L, -1, button);
        const char* text = lua_tostring(L, -1);
        std::string out = text != nullptr ? text : "<none>";
        // Two values go: the entry and the table beneath it.
        lua_pop(L, 2);
        return out;
    }

    CGameSprite* m_creature = nullptr;
};

using Kinds = std::vector<int32_t>;

TEST_F(ActionBarTest, ABarStartsEmptyAndTakesTheFixedLayoutsWithTheirPreviousStates) {
    // A separate bar, untouched by the game, shows the values the constructor leaves.
    CVelButtonArray fresh;
    EXPECT_EQ(fresh.m_nCurrentState, 0);
    EXPECT_EQ(fresh.GetNumberOccupiedSlots(), 0);
    EXPECT_EQ(fresh.GetLastButtonId(), 0);
    for (const SActionBarButton& b : fresh.m_buttons) EXPECT_EQ(b.m_bPresent, 0);

    CVelButtonArray& bar = Bar();
    struct SCase {
        int32_t state;
        Kinds kinds;
        int32_t previous;
    };
    bar.SetState(4);
    // The cases run in order on one bar, and the expected previous state depends on that. 7, 119
    // and 121 record themselves as previous, while 108, 110 and 50 leave the last recorded one, so
    // 108 still reports 7 and 110 reports 119.
    const SCase cases[] = {
        {7, {5, 29, 30, 26, 27, 28, 3, 14, 21, 22, 23, 10}, 7},
        {108, {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 56}, 7},
        {119, {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 56}, 119},
        {110, Kinds(12, 100), 119},
        {50, Kinds(12, 100), 119},  // no layout of its own: the kinds stay
        {121, {34, 35, 36, 37, 38, 39, 100, 100, 100, 100, 100, 100}, 121},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.state);
        bar.SetState(c.state);
        EXPECT_EQ(Shown(), c.kinds);
        EXPECT_EQ(bar.m_nPreviousState, c.previous);
    }
    // 21 records itself and 110 does not, so restoring from 110 leads back to 21 and brings its
    // layout with it.
    bar.SetState(21);
    bar.SetState(110);
    bar.RestorePreviousState();
    EXPECT_EQ(bar.m_nCurrentState, 21);
    EXPECT_EQ(Shown(), (Kinds{5, 29, 30, 2, 4, 26, 3, 14, 21, 22, 23, 10}));
    EXPECT_EQ(bar.m_buttons[3].m_nNormalFrame, 72) << "the song's frames in state 21";
    EXPECT_EQ(bar.GetNumberOccupiedSlots(), 12);
}

TEST_F(ActionBarTest, ClicksBeyondTheButtonsAreRefusedAndADisabledButtonSwallowsTheClick) {
    CVelButtonArray& bar = Bar();
    bar.SetState(4);
    // The buttons run from 0 to 11, so 12 is the first index past the end and -1 lies before the
    // start.
    for (int button : {12, 13, -1}) {
        EXPECT_FALSE(bar.OnLButtonPressed(button)) << button;
        EXPECT_FALSE(bar.OnRButtonPressed(button)) << button;
    }
    // Kind 5's flag is the creature's button-disable flag 7.
    m_creature->GetActiveStats().m_nKeptValues[7] = 1;
    // The disabled mark is worked out on a refresh; setting the flag on the creature alone would
    // leave the button as it was.
    bar.RefreshState();
    ASSERT_EQ(bar.m_buttons[0].m_bDisabled, 1);
    // The search by kind passes over a disabled button, although kind 5 still sits at index 0.
    EXPECT_EQ(bar.FindButtonOfKind(5), CVelButtonArray::kNoButton);
    // 77 is a marker: it survives a swallowed click, while a press that takes effect replaces it
    // with -1.
    Game().m_pendingTarget[2] = 77;
    // True means the click was consumed, not that anything was done, so the checks that follow
    // look for side effects.
    EXPECT_TRUE(bar.OnLButtonPressed(0));
    EXPECT_EQ(Game().m_nState, 0) << "no targeting from a disabled button";
    EXPECT_EQ(bar.m_nActiveKind, CVelButtonArray::kEmptyKind);
    EXPECT_EQ(bar.GetLastButtonId(), 0);
    EXPECT_EQ(Game().m_pendingTarget[2], 77) << "the last order stays";
    m_creature->GetActiveStats().m_nKeptValues[7] = 0;
    bar.RefreshState();
    EXPECT_EQ(bar.FindButtonOfKind(5), 0);
    EXPECT_TRUE(bar.OnLButtonPressed(0));
    EXPECT_EQ(Game().m_pendingTarget[2], -1) << "a press clears the last order";
}

// A button lock of kind 0 (opcode 144) disables the stealth button, whose flag it is, while the
// creature carries it; once the effect is gone the next recompute clears the flag.
TEST_F(ActionBarTest, AButtonLockEffectDisablesTheStealthButtonWhileItLasts) {
    CVelButtonArray& bar = Bar();
    bar.SetState(4);
    ASSERT_EQ(bar.m_kinds[5], 11);
    ASSERT_EQ(bar.m_buttons[5].m_bDisabled, 0);
    // The creature goes first, because its recompute sets or clears the flag that the bar's
    // refresh then reads.
    const auto recompute = [&] {
        m_creature->m_bEffectsChanged = 1;
        m_creature->RefreshState();
        bar.RefreshState();
    };
    CEffectBlock lock;
    InitEffectRecord(lock, 144);
    // The second parameter picks the button to lock; 0 is the stealth button, kind 11, at index 5
    // in state 4.
    lock.m_nParam2 = 0;
    lock.m_nTiming = 2;
    m_creature->AddEffect(CActiveEffect::Create(lock, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1),
                          CGameSprite::kEquippedEffects, 0, 0);
    recompute();
    EXPECT_EQ(bar.m_buttons[5].m_bDisabled, 1);
    EXPECT_EQ(bar.FindButtonOfKind(11), CVelButtonArray::kNoButton);
    EXPECT_EQ(bar.m_buttons[3].m_bDisabled, 0) << "the other buttons stay";
    // Takes the lock off again by its opcode. The button is checked only after the recompute that
    // follows.
    m_creature->m_equippedEffects.RemoveMatching(m_creature, 144, nullptr, -1, CResourceName());
    recompute();
    EXPECT_EQ(bar.m_buttons[5].m_bDisabled, 0);
    EXPECT_EQ(bar.FindButtonOfKind(11), 5);
}

TEST_F(ActionBarTest, ATargetingButtonPressedTwiceEndsItsTargeting) {
    CVelButtonArray& bar = Bar();
    struct SCase {
        int32_t state;
        int button;
        uint8_t creatureClass;
        int32_t mode;
    };
    // Attack (kind 5), talk (8 in state 109) and the thieving button (12) by class.
    const SCase cases[] = {{4, 0, 2, 18}, {109, 1, 2, 12}, {4, 4, 5, 40}, {4, 4, 2, 36}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.button << " " << int(c.creatureClass));
        // The class is set before the state, so the bar is laid out for the right creature.
        m_creature->m_objectSpecifier.m_class = c.creatureClass;
        bar.SetState(c.state);
        // Read from the bar after the state change, as the same index holds different kinds in
        // different states.
        const int32_t kind = bar.m_kinds[c.button];
        EXPECT_TRUE(bar.OnLButtonPressed(c.button));
        EXPECT_EQ(Game().m_nState, 2);
        EXPECT_EQ(Game().m_nIconIndex, c.mode);
        EXPECT_EQ(bar.m_nActiveKind, kind);
        EXPECT_EQ(bar.m_buttons[c.button].m_bActive, 1);
        EXPECT_EQ(bar.GetLastButtonId(), c.button);
        // The second press on the same button must undo the first completely: the game returns to
        // state 0 and the button is no longer active.
        EXPECT_TRUE(bar.OnLButtonPressed(c.button));
        EXPECT_EQ(Game().m_nState, 0);
        EXPECT_EQ(bar.m_nActiveKind, CVelButtonArray::kEmptyKind);
        EXPECT_EQ(bar.m_buttons[c.button].m_bActive, 0);
    }
}

TEST_F(ActionBarTest, TheSongButtonTogglesModalOneForClassFiveAndFiveForOthers) {
    CVelButtonArray& bar = Bar();
    // Each pair is a class and the modal state its song button should switch on.
    for (const auto& [creatureClass, modal] : {std::pair{5, 1}, std::pair{2, 5}}) {
        SCOPED_TRACE(creatureClass);
        m_creature->m_objectSpecifier.m_class = uint8_t(creatureClass);
        bar.SetState(5);  // button 3: kind 2
        EXPECT_EQ(bar.m_buttons[3].m_bActive, 0);
        EXPECT_TRUE(bar.OnLButtonPressed(3));
        EXPECT_EQ(m_creature->m_savedFields.m_nModalState, modal);
        EXPECT_EQ(bar.m_buttons[3].m_bActive, 1) << "shown active while the modal state holds";
        // Only a lower bound is checked, since the test does not depend on how many messages a
        // toggle sends.
        EXPECT_GE(m_app->GetMessageRouter().GetQueuedCount(), 1) << "its action is sent to the creature";
        EXPECT_TRUE(bar.OnLButtonPressed(3));
        EXPECT_EQ(m_creature->m_savedFields.m_nModalState, 0);
        EXPECT_EQ(bar.m_buttons[3].m_bActive, 0);
        // The queue is emptied so that the count in the next round covers only that round's
        // messages.
        m_app->GetMessageRouter().DeleteQueuedMessages();
    }
}

TEST_F(ActionBarTest, SpellListsShowArrowsOnlyBeyondTwelveAndPageWithoutGoingBelowTheStart) {
    CVelButtonArray& bar = Bar();
    // The icons in first are those of the opening page, with "-" for a button without one. Step is
    // how far a page moves the list, and 0 marks a list that fits without arrows.
    struct SCase {
        int spells;
        int32_t state;
        Kinds kinds;
        std::vector<std::string> first;
        int step;
    };
    const std::vector<std::string> twelve = {"ICON00", "ICON01", "ICON02", "ICON03", "ICON04", "ICON05",
                                             "ICON06", "ICON07", "ICON08", "ICON09", "ICON10", "ICON11"};
    // Twelve spells fill the twelve buttons exactly. With thirteen, the two arrows leave 10
    // entries in state 103; in state 113 the button of kind 67 takes one more place, which leaves
    // 9. A page moves by the number of entries shown.
    const SCase cases[] = {
        {12, 103, {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 56}, twelve, 0},
        {13, 103, {46, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 47},
         {"-", "ICON00", "ICON01", "ICON02", "ICON03", "ICON04", "ICON05", "ICON06", "ICON07", "ICON08", "ICON09", "-"},
         10},
        {13, 113, {46, 67, 34, 35, 36, 37, 38, 39, 40, 41, 42, 47},
         {"-", "-", "ICON00", "ICON01", "ICON02", "ICON03", "ICON04", "ICON05", "ICON06", "ICON07", "ICON08", "-"}, 9},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spells << " in " << c.state);
        // The memorised copies of the last case are deleted here, because RemoveHead only unlinks
        // the pointer and hands it back.
        for (CPointerList& list : m_creature->m_memorizedWizardSpells)
            while (!list.IsEmpty()) delete static_cast<CCreatureMemorizedSpell*>(list.RemoveHead());
        Memorize(c.spells);
        // Passing through state 4 gives the previous state checked below, since neither 103 nor
        // 113 records itself.
        bar.SetState(4);
        bar.SetState(c.state);
        EXPECT_EQ(Shown(), c.kinds);
        EXPECT_EQ(Icons(), c.first);
        EXPECT_EQ(bar.m_nPreviousState, 4);
        // Button 11 carries an entry's frame only when the list fits; otherwise the forward arrow
        // stands there.
        EXPECT_EQ(bar.m_buttons[11].m_frame == CResourceName("STONSPEL"), c.step == 0) << "an entry's frame";
        if (c.step == 0) continue;
        EXPECT_TRUE(bar.OnLButtonPressed(11));  // forward
        EXPECT_EQ(bar.m_nListOffset, c.step);
        // After a page in state 103 the offset is 10, so buttons 1 to 3 show ICON10 to ICON12. In
        // state 113 it is 9, and buttons 2 to 5 show ICON09 to ICON12. Buttons 5 and 6, checked
        // next, are therefore empty.
        EXPECT_EQ(Icons()[c.state == 113 ? 2 : 1], Numbered("ICON", c.step));
        EXPECT_EQ(Icons()[c.state == 113 ? 6 : 5], "-") << "past the list's end the entries are empty";
        // With 13 spells a second page would start at 20 or 18, past the last entry, so the press
        // is accepted but the offset stays.
        EXPECT_TRUE(bar.OnLButtonPressed(11));
        EXPECT_EQ(bar.m_nListOffset, c.step) << "no page beyond the last entry";
        EXPECT_TRUE(bar.OnLButtonPressed(0));  // back
        EXPECT_EQ(bar.m_nListOffset, 0);
        EXPECT_TRUE(bar.OnLButtonPressed(0));
        EXPECT_EQ(bar.m_nListOffset, 0) << "never below the start";
        EXPECT_EQ(bar.m_nCurrentState, c.state);
    }
    // An entry used: the spell becomes the creature's current button and its targeting begins.
    bar.SetState(4);
    bar.SetState(103);
    // The thirteen spells of the last case are still memorised, so button 0 is an arrow and button
    // 3 is the third entry, SPEL02.
    EXPECT_TRUE(bar.OnLButtonPressed(3));
    EXPECT_EQ(Name(m_creature->m_currentButton.m_spellResRef), "SPEL02");
    EXPECT_EQ(Game().m_nState, 2);
    EXPECT_EQ(Game().m_nIconIndex, 20);
}

TEST_F(ActionBarTest, QuickFormationSlotsShowTheirFormationOrTheEmptyFrame) {
    CVelButtonArray& bar = Bar();
    CVelGame& game = Game();
    // -1 marks an empty slot. The five slots sit on buttons 7 to 11, so slot n is button n + 7,
    // and formation 12 has the icon FORMC, its number as a hexadecimal digit.
    const int16_t formations[5] = {-1, 3, 12, -1, 0};
    std::copy(std::begin(formations), std::end(formations), game.m_aQuickFormations);
    // The current formation equals the one in slot 1, which makes button 8 the only active one.
    game.m_nFormation = 3;
    bar.SetState(109);
    const std::vector<std::string> icons = Icons();
    EXPECT_EQ(std::vector<std::string>(icons.begin() + 7, icons.end()),
              (std::vector<std::string>{"-", "FORM3", "FORMC", "-", "FORM0"}));
    for (int b = 7; b < 12; ++b) {
        EXPECT_EQ(Name(bar.m_buttons[b].m_frame), "STONFORM") << b;
        EXPECT_EQ(bar.m_buttons[b].m_bPresent, 1) << b;
        EXPECT_EQ(bar.m_buttons[b].m_bActive, b == 8 ? 1 : 0) << b;
    }
    // Button 9 is slot 2, which holds formation 12, so a left click makes that the current one.
    EXPECT_TRUE(bar.OnLButtonPressed(9));
    EXPECT_EQ(game.m_nFormation, 12);
    EXPECT_TRUE(bar.OnLButtonPressed(7));
    EXPECT_EQ(game.m_nFormation, 12) << "an empty slot changes nothing";
    // A right click opens the formation list for the slot; a pick fills it.
    EXPECT_TRUE(bar.OnRButtonPressed(10));
    EXPECT_EQ(bar.m_nCurrentState, 107);
    EXPECT_TRUE(bar.OnLButtonPressed(5));
    EXPECT_EQ(game.m_aQuickFormations[3], 5);
    EXPECT_EQ(game.m_nFormation, 5);
    EXPECT_EQ(bar.m_nCurrentState, 109);
}

TEST_F(ActionBarTest, TooltipsCarryTheBoundKeyWithItsPrefixAndFallBackPastTheSpaceKey) {
    CVelButtonArray& bar = Bar();
    CVelGame& game = Game();
    game.m_options.m_bHotkeysOnToolTips = 1;
    CUsableAbility spell;
    // The quick spell has its own name reference, which supplies the "text 5" of button 3. Button
    // 0 shows the same text but takes it from the engine string of kind 5.
    spell.m_ref.m_spellResRef = CResourceName("SPEL04");
    spell.m_nameRef = 5;
    spell.m_icon = CResourceName("ICON04");
    spell.m_count = 1;
    m_creature->m_quickButtons.m_spells[0] = spell;
    Memorize(1);
    game.m_keyBindingCodes[14] = SDLK_a;  // attack (kind 5), with Ctrl
    game.m_keyBindingCtrl[14] = 1;
    // Binding 0 belongs to the first quick spell and 33 is what it falls back on. The space key in
    // the first counts as no binding, so Q shows.
    game.m_keyBindingCodes[0] = SDLK_SPACE;  // the quick spells' first binding
    game.m_keyBindingCodes[33] = SDLK_q;
    // Answers 0, which here means that the spell has no key of its own, so the tooltip keeps the
    // bound one.
    Script("function keyExists(name, n) return 0 end");
    bar.SetState(1);  // 5 29 30 26 ...
    EXPECT_EQ(Tooltip(0), "CTRL-A : text 5") << "0xF000D5";
    EXPECT_EQ(Tooltip(3), "Q : text 5") << "the space key is no key: the fallback shows";
    EXPECT_EQ(Tooltip(6), "text 3") << "no key bound";
    game.m_keyBindingCodes[0] = SDLK_w;
    // The tooltips are written on a refresh, so a changed binding shows only after this call.
    bar.RefreshState();
    EXPECT_EQ(Tooltip(3), "W : text 5");
    // The stub also checks how it is called: with the spell's name and with 3, the index of the
    // button.
    Script("function keyExists(name, n) assert(name == 'SPEL04' and n == 3) return 1 end");
    bar.RefreshState();
    EXPECT_EQ(Tooltip(3), "text 5") << "a key of the spell's own clears both";
    m_creature->m_quickButtons.m_spells[0] = CUsableAbility();
    bar.RefreshState();
    EXPECT_EQ(Tooltip(3), "W : text 12") << "an empty quick spell: 0xF000DC, its key kept";
    bar.SetState(0);
    for (int b = 0; b < CVelButtonArray::kButtons; ++b) EXPECT_EQ(Tooltip(b), "") << b;
}

}  // namespace action_bar_test

namespace action_bar_test {

// The weapon row names what the slots hold: a weapon by its own name, a shot by its launcher's.
using WeaponRowTest = ActionBarTest;

TEST_F(WeaponRowTest, TheWeaponRowNamesTheWeaponsHeld) {
    CVelButtonArray& bar = Bar();
    // Five weapon buttons whatever the slot tables say: the companion of index 4.
    m_creature->m_scriptName = CDuskmantle::GetCompanionScriptName(4);
    const int first = 10, second = 11;
    // Both weapon slots get a real item, so the quick weapons below refer to slots that are
    // filled.
    for (const int slot : {first, second}) {
        m_creature->m_inventory[slot].reset(new CItemInstance());
        m_creature->m_inventory[slot]->ConstructFromRecord(CResourceName("BLADE"), 0, 0, 0, 0, 0);
    }
    CUsableAbility blade;
    blade.m_ref.m_kind = 2;
    blade.m_ref.m_slot = int16_t(first);
    blade.m_ref.m_abilityIndex = 0;
    blade.m_nameRef = 7;
    blade.m_icon = CResourceName("IBLADE");
    // The shot starts as a copy of the blade and differs in slot and names. Its own name, 6, and
    // its launcher's, 8, are kept apart so that the tooltip shows which of the two was used.
    CUsableAbility shot = blade;
    shot.m_ref.m_slot = int16_t(second);
    shot.m_nameRef = 6;
    shot.m_launcherNameRef = 8;
    m_creature->m_quickButtons.m_weapons[0] = blade;
    m_creature->m_quickButtons.m_weapons[1] = shot;
    bar.SetState(115);
    // The tooltips are read by button index, so the test first makes sure that the weapon buttons
    // stand at 0 and 1.
    ASSERT_EQ(bar.m_kinds[0], 29);
    ASSERT_EQ(bar.m_kinds[1], 30);
    EXPECT_EQ(Tooltip(0), "text 7");
    EXPECT_EQ(Tooltip(1), "text 8") << "the launcher's name";
    EXPECT_EQ(Icons()[0], "IBLADE");
}

TEST_F(ActionBarTest, TheQuickButtonsOfStateOneTwentyOneToggleTheWorldsSwitches) {
    CVelButtonArray& bar = Bar();
    CVelGame& game = Game();
    // Registers a menu under the name that the combat log button opens, so that there is something
    // to put on the stack.
    g_uiStagingMenu.m_szName = "WORLD_COMBATLOG";
    ASSERT_TRUE(UIFinishMenu());
    // The start value is a string, so a button that wrote nothing cannot be mistaken for one that
    // wrote false.
    Script("function IsQuicklootActive() return true end hadQuickLoot = 'unset'");
    bar.SetState(121);
    CScreenWorld& world = *m_app->GetEngineWorld();
    // Both switches are read before any press, because the test checks that they flip and not
    // which value they begin with.
    const bool highlight = world.HighlightEnabled();
    const int32_t run = game.m_options.m_bAlwaysRun;
    EXPECT_TRUE(bar.OnLButtonPressed(2));
    EXPECT_EQ(world.HighlightEnabled(), !highlight);
    EXPECT_TRUE(bar.OnLButtonPressed(3));
    EXPECT_EQ(game.m_options.m_bAlwaysRun, run != 0 ? 0 : 1);
    EXPECT_TRUE(bar.OnLButtonPressed(4));
    lua_getglobal(L, "hadQuickLoot");
    // The type is checked as well as the value, since nil would also count as false in
    // lua_toboolean.
    EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1)) << "the negation of IsQuicklootActive()";
    lua_pop(L, 1);
    EXPECT_TRUE(bar.OnLButtonPressed(5));
    EXPECT_TRUE(UIIsMenuOnStack("WORLD_COMBATLOG"));
    EXPECT_TRUE(bar.OnLButtonPressed(5));
    EXPECT_FALSE(UIIsMenuOnStack("WORLD_COMBATLOG"));
    EXPECT_EQ(bar.m_nCurrentState, 121);
}

// The priest's seventh-level button stands disabled below that level; on a touch screen the
// guard toggle's game state 3 switches the visible area's selection mode with it.
TEST_F(ActionBarTest, ThePriestButtonWaitsForLevelSevenAndTheGuardToggleSelectsByTouch) {
    CVelButtonArray& bar = Bar();
    bar.SetState(0);
    // The kind is written straight into the bar, and UpdateButtons rather than SetState follows,
    // as a state change would lay out the kinds anew.
    bar.m_kinds[0] = 9;
    m_creature->m_objectSpecifier.m_class = 3;
    for (const auto& [level, disabled] : {std::pair{6, 1}, std::pair{7, 0}}) {
        // The level goes into the active statistics directly, and no recompute is asked for that
        // could replace it.
        m_creature->GetActiveStats().m_nLevel1 = uint16_t(level);
        bar.UpdateButtons();
        EXPECT_EQ(bar.m_buttons[0].m_bDisabled, disabled) << level;
    }
    CGameArea* area = NewArea(0, "TOUCHY");
    // The area has to be the visible one before the press, because the toggle switches the
    // selection mode of that area.
    Game().SetVisibleArea(0);
    m_app->m_bTouchUI = 1;
    bar.SetState(6);  // button 4: the guard toggle
    ASSERT_EQ(bar.m_kinds[4], 7);
    EXPECT_TRUE(bar.OnLButtonPressed(4));
    EXPECT_EQ(Game().m_nState, 3);
    EXPECT_TRUE(area->m_bSelectionMode);
    // The second press must take back both the game state and the area's selection mode.
    EXPECT_TRUE(bar.OnLButtonPressed(4));
    EXPECT_EQ(Game().m_nState, 0);
    EXPECT_FALSE(area->m_bSelectionMode);
    m_app->m_bTouchUI = 0;
}

// Engine mode 3: the special abilities are the rules' buttons (their icon, else "AMGENB1"), a
// right click shows a list entry's description through "SPELL_DESCRIPTION", and the keyboard's
// toggles act only for the creatures the rules let the player command.
TEST_F(ActionBarTest, EngineModeThreeGivesTheRulesTheirButtonsDescriptionsAndKeys) {
    // Overrides the 1 that SetUp wrote; SetUp writes it again for the next test of this fixture.
    g_nEngineMode = 3;
    // The rules object is put in place before g_QRM is dereferenced below and before the bar asks
    // for the special abilities.
    m_app->m_pGameRules = std::make_unique<CDuskmantle>(&Game().GetRuleBook());
    CVelButtonArray& bar = Bar();
    CDuskmantle& rules = *g_QRM;
    // The first entry has a count but no icon, so its button falls back to the general one; the
    // second has an icon of its own.
    rules.m_actionButtons[0] = CUsableAbility();
    rules.m_actionButtons[0].m_count = 2;
    rules.m_actionButtons[1].m_icon = CResourceName("ICON01");
    // Both buttons get kind 70, and the first takes entry 0 of the rules' buttons while the second
    // takes entry 1.
    bar.m_kinds[0] = bar.m_kinds[1] = 70;
    bar.UpdateButtons();
    EXPECT_EQ(Name(bar.m_buttons[0].m_icon), "AMGENB1");
    EXPECT_EQ(bar.m_buttons[0].m_nCount, 2);
    EXPECT_EQ(Name(bar.m_buttons[1].m_icon), "ICON01");

    Script("pushed = {} function Velmora_PushMenu(name) pushed[#pushed + 1] = name end");
    Memorize(2);
    bar.SetState(103);
    // Two spells need no arrows, so button 1 is the second entry of the list.
    EXPECT_TRUE(bar.OnRButtonPressed(1));
    Script("assert(pushed[1] == 'SPELL_DESCRIPTION', tostring(pushed[1])) assert(currentSpell ~= nil)");

    struct SCase {
        int companion;
        uint8_t creatureClass;
        bool commands;
    };
    // The name alone does not decide: companion 0 may be commanded as class 4 but not as class 2.
    // Index -1 stands for a creature that is no companion at all.
    const SCase cases[] = {{0, 4, true}, {0, 2, false}, {1, 2, true}, {3, 4, false}, {-1, 4, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.companion << " " << int(c.creatureClass));
        const char* name = c.companion >= 0 ? CDuskmantle::GetCompanionScriptName(c.companion) : "NOBODY";
        ASSERT_NE(name, nullptr);
        m_creature->m_scriptName = name;
        m_creature->m_objectSpecifier.m_class = c.creatureClass;
        // Cleared so that each case starts with the mode off and the first key press can only
        // switch it on.
        m_creature->m_savedFields.m_nModalState = 0;
        EXPECT_EQ(CDuskmantle::CanCommandCreature(*m_creature), c.commands);
        // The key is reported as handled even when the rules refuse the creature, so only the
        // modal state and the active kind show whether it acted.
        EXPECT_TRUE(bar.ToggleModeByKey(4, 0));
        EXPECT_EQ(m_creature->m_savedFields.m_nModalState, c.commands ? 2 : 0);
        EXPECT_EQ(bar.m_nActiveKind, c.commands ? 4 : CVelButtonArray::kEmptyKind);
        EXPECT_TRUE(bar.ToggleModeByKey(4, 0));
        EXPECT_EQ(m_creature->m_savedFields.m_nModalState, 0);
        EXPECT_EQ(bar.m_nActiveKind, CVelButtonArray::kEmptyKind);
    }

    // The weapons' state: five weapon buttons for the companion of index 4, then the guard.
    m_creature->m_scriptName = CDuskmantle::GetCompanionScriptName(4);
    bar.SetState(115);
    EXPECT_EQ(Shown(), (Kinds{29, 30, 31, 32, 33, 7, 100, 100, 100, 100, 100, 100}));
    // The spells' state lists what the creature memorised on the context bar it opens.
    g_uiStagingMenu.m_szName = "WORLD_CONTEXT_BAR";
    ASSERT_TRUE(UIFinishMenu());
    bar.SetState(116);
    EXPECT_TRUE(UIIsMenuOnStack("WORLD_CONTEXT_BAR"));
    // The two spells memorised for the right click are still there, so button 1 shows the second
    // one.
    EXPECT_EQ(Icons()[1], "ICON01");
    // 115 recorded itself as the previous state and 116 did not, so 115 remains the state to
    // return to.
    EXPECT_EQ(bar.m_nPreviousState, 115);
}

}  // namespace action_bar_test
