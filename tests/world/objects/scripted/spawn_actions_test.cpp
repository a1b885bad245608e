// Script actions that bring creatures into a writer-made area from writer-made creature files: the
// cell, facing, layer and script name of the new creature, the messages queued, the edge searches,
// look-alikes, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/animation_factory.h"
#include "animation/animation_types.h"
#include "core/types/random.h"
#include "effects/active_effect.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "messages/world/message_play_visual_effect.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "script/script_action.h"
#include "world/area_file/area_file.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/paths/path_grid.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"

namespace test {
namespace {

std::pair<int, int> Xy(const CPosition& p) { return {p.x, p.y}; }

std::string SpawnBytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

constexpr uint16_t kMonster = 0x7F01;
constexpr uint16_t kOtherMonster = 0x7F02;
// Open floor inside the sample hall.
constexpr int kHallX = 640, kHallY = 420;

// A one-frame cell resource, so that an effect of that name plays.
std::vector<uint8_t> OneFrameCells() {
    CCellAnimationSource source;
    source.m_palette.assign(1024, 0);
    CCellFrameSource frame;
    frame.m_nWidth = frame.m_nHeight = 4;
    frame.m_pixels.assign(16, 1);
    source.m_frames.push_back(frame);
    source.m_cycles = {{0}};
    return WriteCellAnimation(source);
}

class SpawnActionsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        InstallAreas({});
        SCreatureFile wisp;
        wisp.HitPoints(8, 8).Animation(kMonster).Identity(255, 0, 0, 2, 0, 1, 0);
        wisp.m_header.SetScriptName("SpawnedOne");
        Install("override/SPWISP.cre", SpawnBytes(WriteCreatureFileImage(wisp)));
        SCreatureFile fallen = wisp;
        fallen.HitPoints(0, 8).StateFlags(CGameSprite::kStateDead);
        fallen.m_header.SetScriptName("   ");
        Install("override/SPFALLEN.cre", SpawnBytes(WriteCreatureFileImage(fallen)));
        Install("override/SPBROKEN.cre", "CRE V1.0 not a creature");
        SCreatureFile companion = wisp;
        companion.m_header.SetScriptName("Companion5");
        Install("override/SMPLCMP5.cre", SpawnBytes(WriteCreatureFileImage(companion)));
        Install("override/TESTFX.bam", SpawnBytes(OneFrameCells()));
        m_oldMaker = SetAnimationTypeMaker(EAnimationType::kMonster, [](uint16_t id, const uint8_t*, uint16_t) {
            auto* animation = new PlainAnimation(id);
            animation->m_nPersonalSpace = 3;
            return static_cast<CCreatureAnimation*>(animation);
        });
        Start();
        CAreaBuilder b("SAMPLE");
        b.AddContainer("ACT07", 4, 700, 420, {{690, 410}, {710, 410}, {710, 430}, {690, 430}}, {});
        b.AddContainer("Chest", 4, 720, 420, {{710, 410}, {730, 410}, {730, 430}, {710, 430}}, {});
        m_area = NewArea(0, "SAMPLE");
        ASSERT_TRUE(m_area->LoadFromResource(b.Write(), "SAMPLE"));
        Game().m_nVisibleArea = 0;
        m_actor = Place(NewCreature(), kHallX, kHallY);
        m_model = Place(NewCreature(), 560, 400);
        for (int i = 0; i < CGameSprite::kColorCount; ++i) m_model->m_colors[i] = uint8_t(40 + i);
        m_model->ReplaceAnimation(kOtherMonster);
        m_model->m_nFacing = 6;
        // No string reference: the name text is the creature's own.
        m_model->m_storedStats.m_nNameStrRef = 0xFFFFFFFF;
        m_model->m_name = CTextString("Keeper");
        // A view of 320 x 240 from (480, 300): the hall's middle.
        m_area->m_cViewport.m_rView = CRectangle{0, 0, 320, 240};
        m_area->m_cViewport.m_ptViewPosition = CPosition{480, 300};
        EngineSeed(1);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
        SetAnimationTypeMaker(EAnimationType::kMonster, m_oldMaker);
    }
    CGameSprite* Place(CGameSprite* creature, int x, int y) {
        creature->m_pArea = m_area;
        creature->m_pos = CPosition{x, y};
        return creature;
    }
    static CScriptAction Act(int16_t id, const CGameEntity* target, const char* text1, const char* text2 = "") {
        CObjectSpecifier who;
        if (target != nullptr) who.m_instanceID = target->m_id;
        CScriptAction action(id, who, 0, 0, 0);
        action.m_text1 = CTextString(text1);
        action.m_text2 = CTextString(text2);
        return action;
    }
    int16_t Run(CGameScriptedObject& actor, const CScriptAction& action, int16_t ticks = 0) {
        actor.SetCurrentAction(action);
        actor.m_actionTicks = ticks;
        return actor.ExecuteAction();
    }
    // The creatures placed since the test began, of every layer, with their layer.
    std::vector<std::pair<CGameSprite*, int>> Spawned() const {
        std::vector<std::pair<CGameSprite*, int>> made;
        for (int layer = 0; layer < 4; ++layer)
            for (CPointerList::Position p = m_area->m_lPendingAdd[layer].GetHeadPosition(); p != nullptr;) {
                auto* c = dynamic_cast<CGameSprite*>(FindObjectById(LayerId(m_area->m_lPendingAdd[layer].GetNext(p))));
                if (c != nullptr && c->m_resRef.IsSet()) made.emplace_back(c, layer);
            }
        return made;
    }
    // The engine messages sent to the other machines since the last call, as whole packets.
    std::vector<std::vector<uint8_t>> TakeSent() {
        std::vector<std::vector<uint8_t>> sent;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2 && record.m_data[1] == 'C') sent.push_back(record.m_data);
            queue.m_outgoing.clear();
        }
        return sent;
    }
    // The visual effects among them: name, area and point, as the other machines read them.
    static std::vector<std::string> Effects(const std::vector<std::vector<uint8_t>>& sent) {
        std::vector<std::string> effects;
        for (const std::vector<uint8_t>& packet : sent) {
            if (packet[2] != CMessagePlayVisualEffect::kSubType) continue;
            CMessagePlayVisualEffect m;
            EXPECT_TRUE(m.Unmarshal(packet));
            effects.push_back(std::string(m.m_sEffect.c_str()) + " " + m.m_areaName.GetText().c_str() + " " +
                              std::to_string(m.m_point.x) + "," + std::to_string(m.m_point.y));
        }
        return effects;
    }
    CPosition NearestOpen(const CPosition& point, const CGameScriptedObject& actor) {
        CPosition cell;
        m_area->m_cSearchMap.GetNearestOpenCell(cell, CPosition{point.x / 16, point.y / 12}, actor.GetTerrainTable(), 3,
                                               -1);
        return CPosition{cell.x * 16, cell.y * 12};
    }

    CGameArea* m_area = nullptr;
    CGameSprite* m_actor = nullptr;
    CGameSprite* m_model = nullptr;
    AnimationTypeMaker m_oldMaker = nullptr;
};

TEST_F(SpawnActionsTest, CreaturesAppearWhereTheActionPutsThem) {
    // In a session the effects and looks are queued for the other machines.
    OpenSession(true);
    m_actor->m_ownerPlayerId = Network().m_nOwnPlayerId;
    const CPosition hall{kHallX, kHallY};
    const CPosition occupiedCell{hall.x / 16 + 2, hall.y / 12};
    struct Case {
        const char* what;
        std::function<CScriptAction()> action;
        CPosition at;  // (-2, -2): the nearest open cell around want
        CPosition want;
        int16_t facing;
        int layer;
        bool registered;
        std::vector<std::string> effects;
    };
    auto with = [](CScriptAction a, const CPosition& point, int32_t p1 = 0) {
        a.m_point = point;
        a.m_parameter1 = p1;
        return a;
    };
    const CPosition occupied{occupiedCell.x * 16, occupiedCell.y * 12};
    Game().m_globalVariables->SetInt("SPAWNAT", 500 * 65536 + 400);
    const std::vector<Case> cases = {
        {"7 at (-1, -1) beside the actor, facing 19 & 15",
         [&] { return with(Act(7, nullptr, "SPWISP", "TESTFX"), {-1, -1}, 19); }, {-2, -2}, hall, 3, 0, true,
         {"TESTFX SAMPLE 640,420"}},
        {"7 with an effect that does not play announces nothing",
         [&] { return with(Act(7, nullptr, "SPWISP", "NOSUCHFX"), {700, 480}); }, {-2, -2}, {700, 480}, 0, 0, true, {}},
        {"228 on a free cell keeps it", [&] { return with(Act(228, nullptr, "SPWISP"), {hall.x, hall.y + 24}); },
         {hall.x, hall.y + 24}, {}, 0, 0, true, {}},
        {"228 on an occupied cell moves", [&] { return with(Act(228, nullptr, "SPWISP"), occupied); }, {-2, -2},
         occupied, 0, 0, true, {}},
        {"323 never moves", [&] { return with(Act(323, nullptr, "SPWISP"), occupied); }, occupied, {}, 0, 0, true, {}},
        {"246 reads the GLOBAL variable as x << 16 | y",
         [&] { return with(Act(246, nullptr, "GLOBALSPAWNAT", "SPWISP"), {1, 1}); }, {-2, -2}, {500, 400}, 0, 0, true,
         {}},
        {"246 without the variable spawns near (0, 0)",
         [&] { return with(Act(246, nullptr, "GLOBALNOSUCHVAR", "SPWISP"), {1, 1}); }, {-2, -2}, {0, 0}, 0, 0, true,
         {}},
        {"231 flashes SPDIMNDR at the point", [&] { return with(Act(231, nullptr, "SPWISP"), {hall.x, hall.y + 48}); },
         {-2, -2}, {hall.x, hall.y + 48}, 0, 0, true, {"SPDIMNDR SAMPLE 640,468"}},
        {"a dead creature that can lie down goes to layer 1, its blank name unregistered",
         [&] { return with(Act(7, nullptr, "SPFALLEN"), {hall.x, hall.y + 72}); }, {-2, -2}, {hall.x, hall.y + 72}, 0,
         1, true, {}},
        {"445 at the view's centre", [&] { return Act(445, nullptr, "SPWISP"); }, {-2, -2}, {480 + 160, 300 + 120}, 0,
         0, true, {}},
        {"445 leaves a blank script name out", [&] { return Act(445, nullptr, "SPFALLEN"); }, {-2, -2},
         {480 + 160, 300 + 120}, 0, 1, false, {}},
        {"227 at the target", [&] { return with(Act(227, m_model, "SPWISP"), {}, 5); }, {-2, -2}, {560, 400}, 5, 0,
         true, {}},
        {"252 at the target plus the point", [&] { return with(Act(252, m_model, "SPWISP"), {40, 36}); }, {-2, -2},
         {600, 436}, 0, 0, true, {}},
        {"232 flashes at the open cell and plays text2 unannounced",
         [&] { return with(Act(232, m_model, "SPWISP", "TESTFX"), {}); }, {-2, -2}, {560, 400}, 0, 0, true,
         {"SPDIMNDR SAMPLE " + std::to_string(NearestOpen({560, 400}, *m_actor).x) + "," +
          std::to_string(NearestOpen({560, 400}, *m_actor).y)}},
    };
    // The cell the test occupies: one footprint of a creature of personal space 3.
    m_area->m_cSearchMap.AddFootprint(occupiedCell, 3, false);
    ASSERT_NE(Xy(NearestOpen(occupied, *m_actor)), Xy(occupied)) << "the occupied cell is not open";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app->GetMessageRouter().DeleteQueuedMessages();
        TakeSent();
        const size_t before = Spawned().size();
        ASSERT_EQ(Run(*m_actor, c.action()), -1);
        const std::vector<std::pair<CGameSprite*, int>> made = Spawned();
        ASSERT_EQ(made.size(), before + 1);
        CGameSprite* creature = nullptr;
        int layer = -1;
        for (const auto& [each, onLayer] : made)
            if (each->m_id > (creature != nullptr ? creature->m_id : -1)) creature = each, layer = onLayer;
        const CPosition want = c.at.x == -2 ? NearestOpen(c.want, *m_actor) : c.at;
        EXPECT_EQ(Xy(creature->m_pos), Xy(want));
        EXPECT_EQ(creature->m_nFacing, c.facing);
        EXPECT_EQ(layer, c.layer);
        EXPECT_EQ(creature->m_resRef, CResourceName(c.action().m_actionID == 246 ? "SPWISP" : c.action().m_text1.c_str()));
        EXPECT_EQ(creature->m_activeHours, 0x7FFFFFFFu);
        EXPECT_EQ(creature->m_removalTime, CGameSprite::kNeverRemoved);
        const int32_t registered = m_area->m_cObjectNames.GetInt("SpawnedOne", -1);
        if (c.registered && std::string(c.what).find("blank") == std::string::npos)
            EXPECT_EQ(registered, creature->m_id);
        if (!c.registered) EXPECT_NE(m_area->m_cObjectNames.GetInt("   ", -1), creature->m_id);
        EXPECT_EQ(Effects(TakeSent()), c.effects);
        const bool flashed = c.action().m_actionID == 231 || c.action().m_actionID == 232;
        bool arrival = false;
        for (CActiveEffect* effect : creature->m_timedEffects.GetEffects())
            if (effect->m_body.m_nOpcode == 271) {
                arrival = true;
                EXPECT_EQ(effect->m_body.m_nDuration, int32_t(Game().GetGameTime() + 45));
                EXPECT_EQ(effect->m_body.m_nParam2, 1);
                EXPECT_EQ(effect->m_nSourceId, creature->m_id);
            }
        // The arrival marks stay for their time, silently: no line floats over the creature.
        for (int i = 0; i < m_app->GetMessageRouter().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageDisplayText*>(m_app->GetMessageRouter().GetQueued(i)))
                EXPECT_NE(std::string(m->m_text.c_str()).find("Effect: 271 "), 0u) << c.what;
        EXPECT_EQ(arrival, flashed);
    }
    // The look-alike of a creature target takes its looks; of a door, none.
    TakeSent();
    ASSERT_EQ(Run(*m_actor, Act(250, m_model, "SPWISP")), -1);
    CGameSprite* alike = FindCreatureById(m_area->m_cObjectNames.GetInt("SpawnedOne", -1));
    ASSERT_NE(alike, nullptr);
    EXPECT_EQ(alike->GetAnimationId(), kOtherMonster);
    EXPECT_EQ(alike->m_animation.m_pAnimation->m_nAnimationId, kOtherMonster);
    EXPECT_EQ(std::vector<uint8_t>(alike->m_colors, alike->m_colors + 7),
              std::vector<uint8_t>(m_model->m_colors, m_model->m_colors + 7));
    EXPECT_EQ(std::string(alike->m_name.c_str()), "Keeper");
    EXPECT_EQ(alike->m_storedStats.m_nNameStrRef, 0xFFFFFFFFu);
    EXPECT_EQ(alike->m_storedStats.m_nTooltipStrRef, 0xFFFFFFFFu);
    // In a session the others hear of the looks: the animation, then the colours, applied.
    std::vector<std::string> looks;
    for (const std::vector<uint8_t>& packet : TakeSent()) {
        // After the envelope and the 8-byte reference: the animation id, or the colours and the flag.
        if (packet[2] == CMessageSetAnimation::kSubType)
            looks.push_back("animation " + std::to_string(packet[11] | packet[12] << 8));
        if (packet[2] == CMessageSetColors::kSubType)
            looks.push_back("colours " + std::to_string(packet[11]) + " apply " + std::to_string(packet[18]));
    }
    EXPECT_EQ(looks, (std::vector<std::string>{"animation " + std::to_string(kOtherMonster), "colours 40 apply 1"}));

    auto* chest = dynamic_cast<CGameContainer*>(FindObjectById(m_area->m_cObjectNames.GetInt("Chest", -1)));
    ASSERT_NE(chest, nullptr);
    ASSERT_EQ(Run(*m_actor, Act(250, chest, "SPWISP")), -1);
    CGameSprite* plain = FindCreatureById(m_area->m_cObjectNames.GetInt("SpawnedOne", -1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetAnimationId(), kMonster);
    EXPECT_EQ(Xy(plain->m_pos), Xy(NearestOpen(chest->m_pos, *m_actor)));

    // 295: the point in the target's area, with the target's looks.
    CScriptAction at = Act(295, m_model, "SPWISP");
    at.m_point = CPosition{hall.x, hall.y + 96};
    ASSERT_EQ(Run(*m_actor, at), -1);
    CGameSprite* placed = FindCreatureById(m_area->m_cObjectNames.GetInt("SpawnedOne", -1));
    EXPECT_EQ(Xy(placed->m_pos), Xy(NearestOpen(at.m_point, *m_actor)));
    EXPECT_EQ(placed->GetAnimationId(), kOtherMonster);
}

// A creature called by a numbered actor container leaves after two game days; by another
// container, never.
TEST_F(SpawnActionsTest, ActorContainersLimitTheCreaturesTheyCall) {
    for (const auto& [name, removal] :
         {std::pair{"ACT07", Game().GetGameTime() + 216000}, std::pair{"Chest", CGameSprite::kNeverRemoved}}) {
        SCOPED_TRACE(name);
        auto* container = dynamic_cast<CGameContainer*>(FindObjectById(m_area->m_cObjectNames.GetInt(name, -1)));
        ASSERT_NE(container, nullptr);
        CScriptAction action = Act(7, nullptr, "SPWISP");
        action.m_point = CPosition{kHallX, kHallY + 24};
        ASSERT_EQ(Run(*container, action), -1);
        CGameSprite* creature = FindCreatureById(m_area->m_cObjectNames.GetInt("SpawnedOne", -1));
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(creature->m_removalTime, removal);
    }
}

// The arrival marks hide and hold the called creature while its flash plays, and let it go once
// their 45 ticks have passed.
TEST_F(SpawnActionsTest, TheArrivalMarksLastFortyFiveTicks) {
    ASSERT_EQ(Run(*m_actor, Act(231, nullptr, "SPWISP")), -1);
    CGameSprite* called = FindCreatureById(m_area->m_cObjectNames.GetInt("SpawnedOne", -1));
    ASSERT_NE(called, nullptr);
    CTimerWorld& clock = Game().m_worldTimer;
    const uint32_t start = clock.m_gameTime;
    const auto marks = [&] {
        called->m_bEffectsChanged = 1;
        called->RefreshState();
        const CCreatureStats& stats = called->GetActiveStats();
        return std::to_string(stats.GetStat(150)) + std::to_string(stats.GetStat(70)) + std::to_string(stats.GetStat(188));
    };
    EXPECT_EQ(marks(), "111");
    clock.m_gameTime = start + 44;
    EXPECT_EQ(marks(), "111");
    clock.m_gameTime = start + 46;
    marks();
    EXPECT_EQ(marks(), "000") << "the creature stays hidden and held";
}

// A missing resource or data that makes no creature answers -2 and leaves nothing: no id taken,
// no creature placed, no name registered; so does a missing target.
TEST_F(SpawnActionsTest, FailuresLeaveNothingBehind) {
    const int16_t highest = GetObjectIdTable().GetHighestIndex();
    const int16_t serial = GetObjectIdTable().GetNextSerial();
    for (int16_t id : {7, 228, 231, 246, 323, 445}) {
        CScriptAction action = Act(id, nullptr, "NOSUCH", "NOSUCH");
        action.m_point = CPosition{kHallX, kHallY};
        EXPECT_EQ(Run(*m_actor, action), -2) << id;
    }
    for (int16_t id : {227, 232, 233, 238, 250, 252, 295}) EXPECT_EQ(Run(*m_actor, Act(id, m_model, "NOSUCH")), -2) << id;
    EXPECT_EQ(GetObjectIdTable().GetHighestIndex(), highest);
    EXPECT_EQ(GetObjectIdTable().GetNextSerial(), serial);
    for (int16_t id : {227, 232, 233, 250, 252, 295}) {
        CObjectSpecifier nobody;
        nobody.m_instanceID = 0x7FFF0000;
        CScriptAction action(id, nobody, 0, 0, 0);
        action.m_text1 = CTextString("SPWISP");
        EXPECT_EQ(Run(*m_actor, action), -2) << id;
    }
    EXPECT_EQ(Run(*m_actor, Act(7, nullptr, "SPBROKEN")), -2);
    EXPECT_TRUE(Spawned().empty());
    EXPECT_EQ(m_area->m_cObjectNames.GetInt("SpawnedOne", -1), -1);
}

// 416: value 5 names the fifth of the seven companions, placed at the open cell nearest the point
// and known by its script name; values outside 3-9 and a companion without its file make nothing.
TEST_F(SpawnActionsTest, ACompanionByItsNumberAtTheNearestOpenCell) {
    for (int32_t value : {2, 10, 4}) {
        CScriptAction action(416, CPosition{kHallX, kHallY}, value, 0);
        EXPECT_EQ(Run(*m_actor, action), -1) << value;
    }
    EXPECT_TRUE(Spawned().empty());
    CScriptAction action(416, CPosition{kHallX + 20, kHallY}, 5, 0);
    EXPECT_EQ(Run(*m_actor, action), -1);
    const auto made = Spawned();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].first->m_resRef, CResourceName("SMPLCMP5"));
    const CPosition at = NearestOpen(CPosition{kHallX + 20, kHallY}, *m_actor);
    EXPECT_TRUE(made[0].first->m_pos.EqualsXY(at.x, at.y)) << made[0].first->m_pos.x << "," << made[0].first->m_pos.y;
    EXPECT_EQ(m_area->m_cObjectNames.GetInt("Companion5", -1), made[0].first->m_id);
}

// 233 and 238 search the edge of the view; 238 waits for a spot no one sees and tries on every
// twentieth tick only; 233 fills its size in from the creature.
TEST_F(SpawnActionsTest, TheEdgeSearchesOfTheView) {
    const CPosition corner{480, 300};
    const auto onEdge = [&](const CPosition& p) {
        // The accepted edge point, then its nearest open cell: within a few cells of the edge.
        const bool nearX = std::abs(p.x - corner.x) <= 48 || std::abs(p.x - (corner.x + 320)) <= 48;
        const bool nearY = std::abs(p.y - corner.y) <= 36 || std::abs(p.y - (corner.y + 240)) <= 36;
        return nearX || nearY;
    };
    // Target outside the view: at the target's position; m_parameter2 becomes the size.
    CGameSprite* far = Place(NewCreature(), 880, 620);
    CScriptAction action = Act(233, far, "SPWISP");
    m_actor->SetCurrentAction(action);
    m_actor->m_actionTicks = 0;
    ASSERT_EQ(m_actor->ExecuteAction(), -1);
    EXPECT_EQ(m_actor->m_currentAction.m_parameter2, 3);
    CGameSprite* outside = FindCreatureById(m_area->m_cObjectNames.GetInt("SpawnedOne", -1));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(Xy(outside->m_pos), Xy(NearestOpen(far->m_pos, *m_actor)));

    // Target inside: a spot on the edge with a clear walk line to the target.
    ASSERT_EQ(Run(*m_actor, Act(233, m_model, "SPWISP")), -1);
    CGameSprite* edge = FindCreatureById(m_area->m_cObjectNames.GetInt("SpawnedOne", -1));
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(onEdge(edge->m_pos)) << edge->m_pos.x << "," << edge->m_pos.y;

    // 238 while every cell is seen: 1, again 20 ticks later; 0 on the ticks between.
    CSightMap& sight = m_area->m_cSightMap;
    ASSERT_GT(sight.GetCellCount(), 0u);
    for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = 0x8001;
    const size_t before = Spawned().size();
    EXPECT_EQ(Run(*m_actor, Act(238, nullptr, "SPWISP"), 0), 1);
    EXPECT_EQ(Run(*m_actor, Act(238, nullptr, "SPWISP"), 7), 0);
    EXPECT_EQ(Run(*m_actor, Act(238, nullptr, "SPWISP"), 20), 1);
    EXPECT_EQ(Spawned().size(), before);
    // Unseen again: the creature comes at the edge.
    for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = 0x8000;
    EXPECT_EQ(Run(*m_actor, Act(238, nullptr, "SPWISP"), 40), -1);
    CGameSprite* unseen = FindCreatureById(m_area->m_cObjectNames.GetInt("SpawnedOne", -1));
    ASSERT_NE(unseen, nullptr);
    EXPECT_TRUE(onEdge(unseen->m_pos)) << unseen->m_pos.x << "," << unseen->m_pos.y;
}

}  // namespace
}  // namespace test
