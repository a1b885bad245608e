// The actions on doors, containers, regions, area objects and the actor's area, run by real
// objects of a loaded area: a door, a hidden door, a container, a ground pile, a trap region, two
// travel regions (one with a sound of its own), a static animation, an ambient sound and a spawn
// point. Each case gives the result, the state it leaves and the messages it queued.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "messages/creature/message_action_queue.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_area_objects.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "resources/names/variable_hash.h"
#include "rules/item_instance.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/game_container.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/game_trigger.h"
#include "world/objects/scripted/script_action_fixture.h"

namespace {

// Fills one area with an object of each needed kind, runs script actions on them directly and
// compares the result code, the state left behind and the queued messages. Act builds an action,
// Run executes it at once on a chosen actor, and Queued renders the router's queue as text with
// readable target names. The router is not run in between, so the state checked after an action is
// what the action itself changed, while the rest shows only as messages. The table test shares its
// objects across rows, so the row order matters; the other tests run message objects directly,
// without the queue.
class WorldObjectActionTest : public test::ScriptActionTest {
protected:
    void SetUp() override {
        ScriptActionTest::SetUp();
        Build();
        // The actions that reveal and hide the map work on this sight map, and their checks read
        // its cells.
        m_area->m_cSightMap.Initialize(m_area.get());
        m_hidden = &Door(340, 300, CGameDoor::kFlagSecret);
        m_box = &Place(std::make_unique<CGameContainer>(), 200, 200);
        m_box->m_sName = "STOREBOX";
        m_pile = &Place(std::make_unique<CGameContainer>(), 220, 220, 1);
        m_pile->m_nContainerType = CGameContainer::kTypePile;
        // The item is what qualifies the pile for action 365, which marks ground piles that hold
        // something.
        m_pile->m_items.push_back(std::make_unique<CItemInstance>());
        m_trap = &Place(std::make_unique<CGameTrigger>(), 260, 200);
        m_travel = &Place(std::make_unique<CGameTrigger>(), 400, 200);
        m_travel->m_nKind = CGameTrigger::kKindTravel;
        m_voiced = &Place(std::make_unique<CGameTrigger>(), 420, 200);
        m_voiced->m_nKind = CGameTrigger::kKindTravel;
        // This name is the region's own sound and the only set-up difference from m_travel besides
        // position; action 393 treats the two differently because of it.
        m_voiced->m_keptName = CResourceName("SMHUM");
        CStaticAnimationRecord torch;
        // Mixed case on purpose: action 461 is later given "halltorch" and must still find it.
        torch.SetText(CStaticAnimationRecord::kNameOffset, CStaticAnimationRecord::kNameSize, "HallTorch");
        // The torch starts enabled so that the actions that hide it have a bit to clear.
        torch.SetField(CStaticAnimationRecord::kFlagsOffset, 4, CGameStaticAnimation::kFlagEnabled);
        m_torch = &Place(std::make_unique<CGameStaticAnimation>(nullptr, torch), 150, 150, 1);
        m_hum = &Place(std::make_unique<CGameAmbientSound>(nullptr, CAmbientSoundRecord()), 150, 160);
        m_spawn = &Place(std::make_unique<CGameSpawnPoint>(nullptr, CSpawnPointRecord()), 150, 170);
        // Ids are handed out at run time, so expected strings use these names instead of numbers.
        m_names = {{m_door->m_id, "door"},   {m_hidden->m_id, "hidden"}, {m_box->m_id, "box"},
                   {m_trap->m_id, "trap"},   {m_travel->m_id, "travel"}, {m_voiced->m_id, "voiced"},
                   {m_torch->m_id, "torch"}, {m_hum->m_id, "hum"},       {m_spawn->m_id, "spawn"},
                   {m_creature->m_id, "creature"}, {m_runner->m_id, "runner"}, {m_pile->m_id, "pile"}};
        // Drops whatever building the area has queued, so a test starts from an empty router.
        Router().DeleteQueuedMessages();
    }

    static CScriptAction Act(int16_t id, const CGameEntity* target, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0,
                             const char* text = "") {
        CObjectSpecifier who;
        // Without a target the specifier keeps its default, for actions that find their object by
        // name or work on the actor or its area.
        if (target != nullptr) who.m_instanceID = target->m_id;
        CScriptAction action(id, who, p1, p2, p3);
        action.m_text1 = CTextString(text);
        return action;
    }
    // Sets the current action and executes it in the same call, with no game loop in between.
    // Messages it sends stay in the router for Queued to read.
    int16_t Run(CGameScriptedObject& actor, const CScriptAction& action) {
        actor.SetCurrentAction(action);
        return actor.ExecuteAction();
    }
    std::string Name(int32_t id) const {
        for (const auto& [known, name] : m_names)
            if (known == id) return name;
        // An object without a registered name shows as its decimal id, so an unexpected target is
        // still visible in the failure text.
        return std::to_string(id);
    }
    // The queued messages: class, a detail of the ones that carry one, the target's name.
    std::string Queued() const {
        std::string out;
        // Reads the queue in sending order without removing anything, so the order of messages is
        // part of what a test checks.
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            const CEngineMessage* m = Router().GetQueued(i);
            // Cuts the eight characters of "CMessage", so CMessageAddTrigger becomes AddTrigger.
            std::string line(FindMessageClass(m->GetSubType())->m_className.substr(8));
            // The casts below add a detail in brackets for classes whose content matters. A
            // message that matches none keeps its bare name, as in ForceScriptPass>door.
            if (const auto* t = dynamic_cast<const CMessageAddTrigger*>(m)) line += "(" + std::to_string(t->m_trigger.m_triggerID) + ")";
            if (const auto* l = dynamic_cast<const CMessageSetLockFlags*>(m)) line += "(" + std::to_string(l->m_dwFlags) + ")";
            if (const auto* a = dynamic_cast<const CMessageInsertAction*>(m)) line += "(" + std::to_string(a->m_action.m_actionID) + ")";
            if (const auto* o = dynamic_cast<const CMessageSetObjectActive*>(m)) line += "(" + std::to_string(o->m_nValue) + ")";
            if (const auto* r = dynamic_cast<const CMessageRegionState*>(m))
                line += "(" + std::to_string(r->m_dwFlags) + "," + std::to_string(r->m_nTrapped) + ")";
            if (const auto* d = dynamic_cast<const CMessageDoorState*>(m)) line += "(" + std::to_string(d->m_dwFlags) + ")";
            // Entries are joined by single blanks with none at the front, for example
            // "AddTrigger(82)>door DoorState(1)>door". An empty queue gives an empty string, which
            // is how a row states that nothing was sent.
            out += (out.empty() ? "" : " ") + line + ">" + Name(m->m_targetId);
        }
        return out;
    }
    CMessageRouter& Router() const { return m_app->GetMessageRouter(); }

    // These pointers do not own their objects: Place takes over the unique_ptr and answers a
    // reference, so they hold only as long as the object exists.
    CGameDoor* m_hidden = nullptr;
    CGameContainer* m_box = nullptr;
    CGameContainer* m_pile = nullptr;
    CGameTrigger* m_trap = nullptr;
    CGameTrigger* m_travel = nullptr;
    CGameTrigger* m_voiced = nullptr;
    CGameStaticAnimation* m_torch = nullptr;
    CGameAmbientSound* m_hum = nullptr;
    CGameSpawnPoint* m_spawn = nullptr;
    // Searched from the front by Name. A test that creates further objects adds them here before
    // it calls Queued.
    std::vector<std::pair<int32_t, std::string>> m_names;
};

TEST_F(WorldObjectActionTest, EachActionLeavesItsStateAndQueuesItsMessages) {
    enum EBy { kRunner, kCreature, kRegion, kPlain };
    // Stays outside the party, unlike m_creature, which the rows for actions 125 and 126 rely on.
    CGameSprite& other = Creature(120, 50, 255);
    CGameScriptedObject& plain = Scripted(ObjectKind::kScripted, 120, 60, 0);
    // These two objects exist only in this test, so their names are added here and not in SetUp.
    m_names.emplace_back(other.m_id, "other");
    m_names.emplace_back(plain.m_id, "plain");
    struct SCase {
        const char* what;
        // May be null when a row needs no preparation or carries on from the state the row before
        // it left.
        std::function<void()> before;
        // A function and not a ready action, so it is built after the preparation has run. Some
        // arguments probe widths: action 330 gets 0x10003, of which only the low 16 bits count, so
        // a word of 0x8000 becomes 0x8003.
        std::function<CScriptAction()> action;
        EBy by;
        // -1 is expected both when an action did its work and when there was nothing to do. -2
        // marks a refusal, such as locking a creature, action 393 on a region of another kind, or
        // the nine-character palette name PALETTE99.
        int16_t result;
        // Numbers in brackets are the values as sent. Action 301 with 0x10000 hides the torch
        // because the low 16 bits are 0, yet its message carries the full 65536.
        const char* queued;
        // Runs before any queued message is handled. Where a change travels only in a message, as
        // with the lock word, the row answers true and leaves the check to the queue text.
        std::function<bool()> after;
    };
    auto& door = *m_door;
    auto& box = *m_box;
    auto& trap = *m_trap;
    auto& torch = *m_torch;
    // Rows run from top to bottom on the same objects, so several depend on their predecessors:
    // the second 201 needs the door already revealed, 210 needs the spawn point still disabled by
    // the 209 row, 214 stops the animation 213 found running, and 64 hides the circle 435
    // revealed. A new row in between must leave that state alone. Lock and region words are sent
    // whole: unlocking a container with the locked bit and 0x8 sends 8, and clearing bit 1 of a
    // region's 3 sends 2.
    const SCase cases[] = {
        {"143 opens a closed door for the runner", [&] { door.m_dwFlags = 0; },
         [&] { return Act(143, &door); }, kRunner, -1, "AddTrigger(82)>door DoorState(1)>door",
         [&] { return door.IsOpen(); }},
        {"143 on an open door: nothing", [&] { door.m_dwFlags = CGameDoor::kFlagOpen; },
         [&] { return Act(143, &door); }, kRunner, -1, "", [&] { return door.IsOpen(); }},
        {"144 on a closed door: nothing, no trigger", [&] { door.m_dwFlags = 0; },
         [&] { return Act(144, &door); }, kRunner, -1, "", [&] { return !door.IsOpen(); }},
        {"144 closes an open door", [&] { door.m_dwFlags = CGameDoor::kFlagOpen; },
         [&] { return Act(144, &door); }, kRunner, -1, "AddTrigger(83)>door DoorState(0)>door",
         [&] { return !door.IsOpen(); }},
        {"195 locks a door: the whole new word", [&] { door.m_dwFlags = 0; }, [&] { return Act(195, &door); },
         kRunner, -1, "ForceScriptPass>door AddTrigger(87)>door SetLockFlags(2)>door", [] { return true; }},
        {"195 on a locked door: only the forced pass", [&] { door.m_dwFlags = CGameDoor::kFlagLocked; },
         [&] { return Act(195, &door); }, kRunner, -1, "ForceScriptPass>door", [] { return true; }},
        {"196 unlocks a locked container", [&] { box.m_dwFlags = CGameContainer::kFlagLocked | 0x8; },
         [&] { return Act(196, &box); }, kRunner, -1, "ForceScriptPass>box AddTrigger(87)>box SetLockFlags(8)>box",
         [] { return true; }},
        {"195 on a creature fails before anything is sent", nullptr, [&] { return Act(195, m_creature); }, kRunner, -2,
         "", [] { return true; }},
        {"28 untraps a trap region", [&] { trap.m_nTrapped = 1; trap.m_dwFlags = 0; },
         [&] { return Act(28, &trap); }, kRunner, -1, "ForceScriptPass>trap AddTrigger(86)>trap RegionState(0,0)>trap",
         [&] { return trap.m_nTrapped == 0; }},
        {"28 leaves a trap of 0x900 armed", [&] { trap.m_nTrapped = 1; trap.m_dwFlags = 0x900; },
         [&] { return Act(28, &trap); }, kRunner, -1, "ForceScriptPass>trap", [&] { return trap.m_nTrapped == 1; }},
        {"28 untraps a container", [&] { box.m_nTrapped = 1; box.m_nTrapDetected = 1; },
         [&] { return Act(28, &box); }, kRunner, -1, "ForceScriptPass>box AddTrigger(86)>box ContainerTrapState>box",
         [&] { return box.m_nTrapped == 0 && box.m_nTrapDetected == 0; }},
        {"201 reveals the hidden door once", [&] { m_hidden->m_dwFlags = CGameDoor::kFlagSecret; },
         [&] { return Act(201, m_hidden); }, kRunner, -1, "DoorState(384)>hidden",
         [&] { return m_hidden->m_nFlashCountdown == 4 * GetRoundLength(); }},
        {"201 again: only the flash counter", [&] { m_hidden->m_nFlashCountdown = 3; },
         [&] { return Act(201, m_hidden); }, kRunner, -1, "", [&] { return m_hidden->m_nFlashCountdown == 4 * GetRoundLength(); }},
        {"201 on a plain door: nothing", nullptr, [&] { return Act(201, &door); }, kRunner, -1, "", [] { return true; }},
        {"253 with 5 on an enabled container: nothing", [&] { box.m_dwFlags = 0; },
         [&] { return Act(253, &box, 5); }, kRunner, -1, "", [] { return true; }},
        {"253 with 0 disables it", [&] { box.m_dwFlags = 0; }, [&] { return Act(253, &box, 0); }, kRunner, -1,
         "SetLockFlags(32)>box", [] { return true; }},
        {"461 in lower case finds the container's upper-case name", [&] { box.m_dwFlags = 0; },
         [&] { return Act(461, nullptr, 0, 0, 0, "storebox"); }, kPlain, -1, "",
         [&] { return (box.m_dwFlags & CGameContainer::kFlagDisabled) != 0; }},
        {"461 switches the static animation of layer 1 off",  nullptr,
         [&] { return Act(461, nullptr, 0, 0, 0, "halltorch"); }, kPlain, -1, "",
         [&] { return (torch.GetFlags() & CGameStaticAnimation::kFlagEnabled) == 0; }},
        {"123 from a creature stops the others, not doors or itself", nullptr, [&] { return Act(123, nullptr); }, kCreature,
         -1, "ClearActionQueue>plain InsertAction(0)>plain ClearActionQueue>other InsertAction(0)>other", [] { return true; }},
        {"133 stops the target", nullptr, [&] { return Act(133, m_creature); }, kRunner, -1,
         "ClearActionQueue>creature InsertAction(0)>creature", [] { return true; }},
        {"125 in engine mode 1 on a party member: nothing", [] { g_nEngineMode = 1; }, [&] { return Act(125, m_creature); }, kPlain, -1,
         "", [] { return true; }},
        {"126 on the same member sends the message", [] { g_nEngineMode = 1; }, [&] { return Act(126, m_creature); }, kPlain, -1,
         "SetObjectActive(1)>creature", [] { return true; }},
        {"125 in engine mode 3 on a creature outside the party", nullptr, [&] { return Act(125, &other); }, kPlain, -1,
         "SetObjectActive(0)>other", [] { return true; }},
        {"125 in engine mode 3 switches a region off here", [&] { trap.m_dwFlags = 0; },
         [&] { return Act(125, &trap); }, kPlain, -1, "", [&] { return trap.m_dwFlags == CGameTrigger::kFlagInactive; }},
        {"177 switches a region off: flash 0, the state", [&] { trap.m_dwFlags = 0; trap.m_nTrapped = 0; },
         [&] { return Act(177, &trap, 0); }, kRunner, -1, "RegionState(256,0)>trap", [] { return true; }},
        {"329 three cells from the use point: no trigger", [&] {
             // Cells are 16 wide and 12 high, counted from (100, 100). Three cells across gives
             // (148, 100), which is too far. The next row uses two cells in both directions, (132,
             // 124), and still gets the trigger, so two cells is within reach and three is not.
             trap.m_ptActivation = CPosition{100 + 3 * 16, 100};
         },
         [&] { return Act(329, &trap); }, kCreature, -1, "", [] { return true; }},
        {"329 two cells away: trigger 214", [&] { trap.m_ptActivation = CPosition{100 + 2 * 16, 100 + 2 * 12}; },
         [&] { return Act(329, &trap); }, kCreature, -1, "AddTrigger(214)>trap", [] { return true; }},
        {"393 with 2 on a travel region without a sound of its own", [&] { m_travel->m_nTrapped = 0; },
         [&] { return Act(393, m_travel, 2, 1); }, kRunner, -1, "RegionState(0,2)>travel", [] { return true; }},
        {"393 clears the bits on one with a sound", [&] { m_voiced->m_nTrapped = 3; },
         [&] { return Act(393, m_voiced, 1, 0); }, kRunner, -1, "RegionState(0,2)>voiced", [] { return true; }},
        {"393 on a region that is no travel region", nullptr, [&] { return Act(393, &trap, 2, 1); }, kRunner, -2, "",
         [] { return true; }},
        {"8 from a region reports -2", nullptr, [&] { return Act(8, nullptr); }, kRegion, -2, "", [] { return true; }},
        {"209 on a disabled spawn point", [&] { m_spawn->SetEnabled(false); }, [&] { return Act(209, m_spawn); },
         kRunner, -1, "SetSpawnPointEnabled>spawn", [] { return true; }},
        {"210 on the same disabled one: nothing", nullptr, [&] { return Act(210, m_spawn); }, kRunner, -1, "",
         [] { return true; }},
        {"213 on a running animation: nothing", nullptr, [&] { return Act(213, &torch); }, kRunner, -1, "",
         [] { return true; }},
        {"214 stops it", nullptr, [&] { return Act(214, &torch); }, kRunner, -1, "SetStaticAnimationPlaying>torch",
         [] { return true; }},
        {"340 with the sequence it has: nothing", nullptr, [&] { return Act(340, &torch, 0); }, kRunner, -1, "",
         [] { return true; }},
        {"341 refuses a palette name longer than a resource name", nullptr,
         [&] { return Act(341, &torch, 0, 0, 0, "PALETTE99"); }, kRunner, -2, "", [] { return true; }},
        {"301 hides the animation by the low 16 bits", nullptr, [&] { return Act(301, &torch, 0x10000); }, kRunner, -1,
         "SetObjectActive(65536)>torch",
         [&] { return (torch.GetFlags() & CGameStaticAnimation::kFlagEnabled) == 0; }},
        {"316 switches the ambient sound on", nullptr, [&] { return Act(316, m_hum, 1); }, kRunner, -1,
         "SetObjectActive(1)>hum", [&] { return (m_hum->GetFlags() & CGameAmbientSound::kFlagEnabled) != 0; }},
        {"330 and 331 work on the 16-bit word", [&] { m_area->m_wFlags = 0x8000; },
         [&] { return Act(330, nullptr, 0x10003); }, kPlain, -1, "", [&] { return m_area->m_wFlags == 0x8003; }},
        {"333 outside a session changes only the word here", [&] { m_area->m_nAreaFlags = 0xF0; },
         [&] { return Act(333, nullptr, 0x30); }, kPlain, -1, "", [&] { return m_area->m_nAreaFlags == 0xC0; }},
        {"435 shows a circle of the visibility map", nullptr,
         [&] { CScriptAction a = Act(435, nullptr, 0, 64, 0); a.m_point = CPosition{160, 160}; return a; }, kPlain, -1,
         "", [&] { return m_area->m_cSightMap.IsCellExplored(m_area->m_cSightMap.GetCellIndex(CPosition{160, 160})); }},
        {"64 hides the whole map again", nullptr, [&] { return Act(64, nullptr); }, kPlain, -1, "",
         [&] { return !m_area->m_cSightMap.IsCellExplored(m_area->m_cSightMap.GetCellIndex(CPosition{160, 160})); }},
        {"365 flags the ground piles that hold items", nullptr, [&] { return Act(365, nullptr); }, kPlain, -1, "",
         [&] { return m_pile->m_bPileMarked == 1; }},
        {"414 without the variable builds the maze for difficulty 0", nullptr, [&] { return Act(414, nullptr); },
         kRunner, -1, "", [&] {
             // The variable did not exist before, so finding it with value 0 shows that the action
             // created it. The null test comes first to keep a failure from turning into a crash.
             const CVariableRecord* d = Game().m_globalVariables->Find("MazeDifficulty");
             // Difficulty 0 is expected to give a maze four columns wide that is already active.
             return d != nullptr && d->m_nValue == 0 && Game().m_maze.m_record.m_nColumns == 4 &&
                    Game().m_maze.IsActive();
         }},
        {"439 with 0 unlocks a door here only", [&] { door.m_dwFlags = CGameDoor::kFlagLocked; },
         [&] { return Act(439, &door, 0); }, kRunner, -1, "", [&] { return door.m_dwFlags == 0; }},
        {"438 gives a creature action 138 at the front", nullptr,
         [&] { return Act(438, m_creature, 0, 0, 0, "smplkeep"); }, kRunner, -1, "InsertAction(138)>creature",
         [] { return true; }},
        {"438 upper-cases a region's dialogue", nullptr, [&] { return Act(438, &trap, 0, 0, 0, "smplkeep"); }, kRunner,
         -1, "", [&] { return trap.m_dialogue.View() == "SMPLKEEP"; }},
        {"438 gives a door its dialogue", nullptr, [&] { return Act(438, &door, 0, 0, 0, "vmward1"); }, kRunner, -1, "",
         [&] { return door.m_dialogue.View() == "VMWARD1"; }},
        {"438 gives a container its dialogue", nullptr, [&] { return Act(438, &box, 0, 0, 0, "vmward2"); }, kRunner,
         -1, "", [&] { return box.m_dialogue.View() == "VMWARD2"; }},
        {"321 in engine mode 3 leaves the flag word", [&] { m_area->m_wFlags = 0x8001; },
         [&] { return Act(321, nullptr, 1); }, kPlain, -1, "", [&] { return m_area->m_wFlags == 0x8001; }},
    };
    // The rows for actions 125 and 126 need m_creature to be a party member, so a failure here
    // ends the test before the table runs.
    ASSERT_EQ(Game().AddCharacterToParty(m_creature->m_id, -1), 1);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for every row before its preparation, so a row that switches to mode 1 does not
        // affect the ones after it.
        g_nEngineMode = 3;
        if (c.before) c.before();
        // Cleared after the preparation and just before the action, so the text compared holds
        // only what the action queued and nothing left from earlier rows.
        Router().DeleteQueuedMessages();
        // The casts give the branches one common reference type, so the actor is the real object
        // and not a copy. kRunner has no test of its own and falls through to the last branch.
        CGameScriptedObject& actor = c.by == kCreature ? static_cast<CGameScriptedObject&>(*m_creature)
                                     : c.by == kRegion  ? static_cast<CGameScriptedObject&>(*m_trap)
                                     : c.by == kPlain   ? plain
                                                        : *m_runner;
        // These checks are not fatal, so the remaining rows still run. After a failure, rows that
        // build on this one may fail as well; the first report is the one to look at.
        EXPECT_EQ(Run(actor, c.action()), c.result);
        EXPECT_EQ(Queued(), c.queued);
        EXPECT_TRUE(c.after());
    }
}

TEST_F(WorldObjectActionTest, SetAreaFlagsAndTheObjectSettersRunOnTheirTargets) {
    // 321 outside engine mode 3: bit 0x80 of the 16-bit word, answered by its mask.
    const int mode = g_nEngineMode;
    // Engine mode 3 would leave the word alone, so another mode is needed here. The old value is
    // put back below because the mode is global and outlives the test.
    g_nEngineMode = 0;
    m_area->m_wFlags = 0x8001;
    // The argument 2 counts simply as non-zero: 0x8001 gains bit 0x80 and becomes 0x8081.
    EXPECT_EQ(Run(*m_creature, Act(321, nullptr, 2)), -1);
    EXPECT_EQ(m_area->m_wFlags, 0x8081);
    // Clearing answers the mask that was ANDed in: 0x8081 & 0xFF7F = 0x8001. Setting, as with -1
    // below, answers the single bit 0x80 instead.
    EXPECT_EQ(m_area->SetFlag80(0), 0xFF7F);
    EXPECT_EQ(m_area->m_wFlags, 0x8001);
    EXPECT_EQ(m_area->SetFlag80(-1), 0x80);
    EXPECT_EQ(m_area->m_wFlags, 0x8081);
    g_nEngineMode = mode;
    m_area->m_nAreaFlags = 0x0F;
    // Starting from 0x0F, set 1 adds the mask and gives 0x3F, and the clearing values bring it
    // back to 0x0F. Bits outside the mask 0x30 stay as they were.
    for (uint8_t set : {1, 2, 0}) {
        CMessageSetAreaFlags(0x30, set, m_runner->m_id, m_door->m_id).Run();
    }
    // Set 2 clears the mask as 0 does.
    EXPECT_EQ(m_area->m_nAreaFlags, 0x0Fu);
    // The ids passed are those of a door, yet the word that changes belongs to the area: 0x0F with
    // 0x100 added is 0x10F.
    CMessageSetAreaFlags(0x100, 1, m_door->m_id, m_door->m_id).Run();
    EXPECT_EQ(m_area->m_nAreaFlags, 0x10Fu);
    // Only the object's own kind is touched.
    CMessageSetStaticAnimationPlaying(0, m_door->m_id, m_torch->m_id).Run();
    // Sent a second time to show that stopping sets the frozen bit and does not toggle it.
    CMessageSetStaticAnimationPlaying(0, m_door->m_id, m_torch->m_id).Run();
    EXPECT_NE(m_torch->GetFlags() & CGameStaticAnimation::kFlagFrozen, 0u);
    CMessageSetStaticAnimationPlaying(1, m_door->m_id, m_box->m_id).Run();
    CMessageSetStaticAnimationSequence(3, m_door->m_id, m_torch->m_id).Run();
    // The sequence number is read back from the animation's record, where the message stored it.
    EXPECT_EQ(m_torch->m_record.GetField(CGameStaticAnimation::kSequenceOffset, 2), 3u);
    CMessageSetSpawnPointEnabled(1, m_door->m_id, m_spawn->m_id).Run();
    EXPECT_TRUE(m_spawn->IsEnabled());
    // For an animation only the low 16 bits decide, and those of 0x10000 are 0, so the torch is
    // switched off.
    CMessageSetObjectActive(0x10000, m_door->m_id, m_torch->m_id).Run();
    EXPECT_EQ(m_torch->GetFlags() & CGameStaticAnimation::kFlagEnabled, 0u);
    // The same value leaves the creature active: here the whole number counts, and it is not zero.
    CMessageSetObjectActive(0x10000, m_door->m_id, m_creature->m_id).Run();
    EXPECT_EQ(m_creature->m_bActiveInArea, 1);
    CMessageSetObjectActive(0, m_door->m_id, m_hum->m_id).Run();
    EXPECT_EQ(m_hum->GetFlags() & CGameAmbientSound::kFlagEnabled, 0u);
    // A lock word sent before the door opened unlocks it without shutting it on paper.
    m_door->m_dwFlags = CGameDoor::kFlagOpen | CGameDoor::kFlagLocked;
    CMessageSetLockFlags(0, m_runner->m_id, m_door->m_id).Run();
    EXPECT_EQ(m_door->m_dwFlags, CGameDoor::kFlagOpen);
}

TEST_F(WorldObjectActionTest, ARunningFlashCountdownIsNotSentBack) {
    // The casts give the list one element type. Both kinds of object go through the same message,
    // one after the other.
    for (CGameEntity* object : {static_cast<CGameEntity*>(m_door), static_cast<CGameEntity*>(m_hum)}) {
        CMessageSetFlashTimer received(9, object->m_id, object->m_id);
        received.Run();
        // The flag is shared by all messages of this class, so it has to be down again after each
        // run; left up, it would still mark later changes as received ones.
        EXPECT_FALSE(CMessageSetFlashTimer::IsApplying());
    }
    EXPECT_EQ(m_door->m_nFlashCountdown, 9);
    // Applying a received countdown must not queue a new message, or machines in a session would
    // keep sending the same timer to each other.
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

}  // namespace
