// The table of action ids against the installation's own lists, and the action record the other
// subsystems build to hand objects new actions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "creature/actions/sprite_action_table.h"
#include "resources/catalog_fixture.h"
#include "script/action_table.h"
#include "script/id_table.h"
#include "script/script_action.h"
#include "script/script_dump.h"
#include "world/objects/game_entity.h"

namespace {

// The set drops repeated ids and the order of the lines, so comparisons against it are about which
// ids a list holds, not how often or where.
std::set<int32_t> IdsOf(const char* list) {
    CIdTable table;
    table.Load(list, false);
    std::set<int32_t> ids;
    for (size_t i = 0; i < table.GetCount(); ++i) ids.insert(table.GetEntry(i).m_id);
    return ids;
}

class ActionTableOnTheSample : public test::SampleInstallationTest {};

// The check runs both ways. A table row whose id the list lacks fails at once, and a listed id
// without a row stays in `listed`, which starts full and is emptied row by row. What survives both
// loops has to be exactly the known exceptions.
TEST_F(ActionTableOnTheSample, EveryActionHasItsNameInTheInstallationsActionList) {
    CIdTable names;
    names.Load("ACTION", false);
    std::set<int32_t> listed;
    for (size_t i = 0; i < names.GetCount(); ++i) listed.insert(names.GetEntry(i).m_id);
    std::set<int16_t> families;
    for (const SActionEntry& entry : GetActionTable()) {
        // The entry's name ends at the opening bracket, so the parameter list in the
        // installation's line plays no part in the comparison with the row's bare name.
        const CIdTableEntry* named = names.FindById(entry.m_id);
        ASSERT_NE(named, nullptr) << entry.m_id;
        EXPECT_EQ(test::Text(named->m_name), std::string(entry.m_name)) << entry.m_id;
        // Comparing addresses rather than contents also rules out two rows with one id: the lookup
        // could return just one of them, and the other would fail here.
        EXPECT_EQ(FindActionEntry(entry.m_id), &entry);
        // A family is named by an action id that has a row of its own, and that row belongs to the
        // same family. One step from a row therefore reaches the head of its family, with no chain
        // to follow.
        EXPECT_EQ(FindActionEntry(entry.m_family)->m_family, entry.m_family) << entry.m_id;
        listed.erase(entry.m_id);
        families.insert(entry.m_family);
    }
    // Adding or removing a row means changing this count, and the next one too if a family appears
    // or disappears with it.
    EXPECT_EQ(GetActionTable().size(), 283u);
    EXPECT_EQ(families.size(), 183u);
    // Actions only a creature carries out are listed under the creature's own names.
    for (const SSpriteActionEntry& entry : GetSpriteActionTable()) {
        const CIdTableEntry* named = names.FindById(entry.m_id);
        // An id is struck off only if it is still unclaimed and the creature's name for it agrees
        // with the list. A differing name leaves the id in the set, and it then shows up in the
        // comparison below.
        if (named != nullptr && listed.count(entry.m_id) && test::Text(named->m_name) == entry.m_name)
            listed.erase(entry.m_id);
    }
    // The nested form of the compiler and two of the creature executor's own actions.
    EXPECT_EQ(listed, (std::set<int32_t>{2, 297, 403}));
    // The negative ids and the int16_t limits lie outside the rows and must give null, not a read
    // past the table. Id 2 is different: the list does hold it, as the set above shows, yet it has
    // no row.
    for (int16_t id : {int16_t(-1), int16_t(2), int16_t(470), int16_t(INT16_MIN), int16_t(INT16_MAX)})
        EXPECT_EQ(FindActionEntry(id), nullptr) << id;
}

// What the table says about an action is compared with the separate rules lists, so a change to a
// row that alters its instant behaviour has to match the installation's list.
TEST_F(ActionTableOnTheSample, TheRulesListsHoldWhatTheTableSays) {
    std::set<int32_t> instant;
    for (const SActionEntry& entry : GetActionTable())
        if (EndsInItsFirstCall(entry)) instant.insert(entry.m_id);
    EXPECT_EQ(IdsOf("Instant"), instant);
    // Fixed ids on both sides of the rule keep the set comparison from passing merely because both
    // sets came out empty or equally wrong.
    for (int32_t id : {0, 8, 63, 83, 113, 178, 238, 256, 368}) EXPECT_EQ(instant.count(id), 0u) << id;
    for (int32_t id : {1, 36, 61, 86, 369}) EXPECT_EQ(instant.count(id), 1u) << id;
    EXPECT_TRUE(IdsOf("NoDecode").empty()) << "every action's objects are resolved as it starts";

    // The remembered senders: events the actions record on other objects, each an event trigger
    // of the installation's list.
    const std::set<int32_t> senders = IdsOf("SVTRIOBJ");
    // The whole set is compared, so an id added to or dropped from the list fails here even if it
    // is a proper trigger.
    EXPECT_EQ(senders, (std::set<int32_t>{0x24, 0x4C, 0x52, 0x53, 0x56, 0x57, 0xD6}));
    const std::set<int32_t> triggers = IdsOf("TRIGGER");
    for (int32_t id : senders) EXPECT_EQ(triggers.count(id), 1u) << id;
}

TEST(ActionTable, TargetKindsFilterByTheirTypeByte) {
    struct Case {
        EActionTarget target;
        uint8_t type;
    };
    // The two "first" kinds give 0 just as kNone does. The type byte alone can't tell these three
    // apart, so code that needs the difference has to look at the target kind itself.
    const Case cases[] = {{EActionTarget::kNone, 0},
                          {EActionTarget::kAny, ObjectKind::kScripted},
                          {EActionTarget::kCreature, ObjectKind::kCreature},
                          {EActionTarget::kDoor, ObjectKind::kDoor},
                          {EActionTarget::kContainer, ObjectKind::kContainer},
                          {EActionTarget::kRegion, ObjectKind::kTrigger},
                          {EActionTarget::kSpawnPoint, ObjectKind::kSpawnPoint},
                          {EActionTarget::kStaticAnimation, ObjectKind::kStaticAnimation},
                          {EActionTarget::kAmbientSound, ObjectKind::kAmbientSound},
                          {EActionTarget::kTiledObject, ObjectKind::kTiledObject},
                          {EActionTarget::kFirst, 0},
                          {EActionTarget::kFirstInModeThree, 0}};
    for (const Case& c : cases) EXPECT_EQ(ActionTargetType(c.target), c.type) << int(c.target);
    // Rows that mix kinds keep each id's own.
    struct Row {
        int16_t id;
        EActionTarget target;
    };
    // Neighbouring ids differ here, such as 51 and 52 or 426 and 427, so a target can't be
    // inferred from the id next to it.
    for (const Row r : {Row{51, EActionTarget::kNone}, Row{52, EActionTarget::kFirst}, Row{125, EActionTarget::kFirstInModeThree},
                        Row{238, EActionTarget::kNone}, Row{227, EActionTarget::kAny}, Row{444, EActionTarget::kNone},
                        Row{418, EActionTarget::kCreature}, Row{455, EActionTarget::kCreature},
                        Row{426, EActionTarget::kNone}, Row{427, EActionTarget::kFirst}, Row{177, EActionTarget::kRegion}})
        EXPECT_EQ(FindActionEntry(r.id)->m_target, r.target) << r.id;
}

TEST(ScriptAction, AnActionWithTextCarriesTheTextThePointAndTheValue) {
    // The arguments after the text are x, y and the first parameter, in that order; the negative y
    // shows that coordinates keep their sign.
    const CScriptAction action(110, CTextString("AR0700"), 320, -12, 4);
    EXPECT_EQ(action.m_actionID, 110);
    EXPECT_EQ(test::Text(action.m_text1), "AR0700");
    EXPECT_EQ(action.m_point.x, 320);
    EXPECT_EQ(action.m_point.y, -12);
    EXPECT_EQ(action.m_parameter1, 4);
    EXPECT_EQ(action.m_parameter2, 0);
    EXPECT_EQ(action.m_internalFlags, 0);
    EXPECT_TRUE(action.m_text2.IsEmpty());
    // An action built from text names no object: its three specifiers start as the any pattern,
    // which is also what a default-built specifier equals.
    for (const CObjectSpecifier* s : {&action.m_actorSpecifier, &action.m_targetSpecifier, &action.m_thirdSpecifier})
        EXPECT_TRUE(s->EqualsTypeAndId(g_anySpecifier));
}

}  // namespace
