// The sample's two battle bands meet on the sample area's meadow south of the hall, five of each in
// a row (two blades, two bowmen, a caster), and fight by their own compiled scripts through the
// creatures' updates alone: the bowmen's arrows fly as projectiles, the casters throw the burst and
// lay the mire's grip on an enemy (its tint, its worse armour class and its halved attacks while it
// lasts), creatures fall, and a badly hurt one runs.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <span>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "resources/objects/resource.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/paths/path_search.h"
#include "writers/sample_battle.h"

namespace {

using SampleBattle::ERole;
using SampleBattle::ESide;

constexpr ERole kRow[5] = {ERole::kBlade, ERole::kBlade, ERole::kBowman, ERole::kBowman, ERole::kCaster};
constexpr int16_t kRunAway = 29;
constexpr int kArrow = 2, kBurst = 3;
constexpr int32_t kStatArmorClass = 2, kStatAttacks = 8;

class SampleBattleTest : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        GetObjectIdTable().Empty();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        EngineSeed(179);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        CVelGame& game = *m_app->GetGame();
        CResource* found = dimmFindResource(CResourceName("SAMPLE"), 1010, false);
        ASSERT_TRUE(found != nullptr && found->Demand());
        m_area = new CGameArea(0);
        game.m_apAreas[0] = m_area;
        m_area->m_resName = CResourceName("SAMPLE");
        ASSERT_TRUE(m_area->LoadFromResource(std::span<const uint8_t>(found->m_pData, size_t(found->m_nSize)), "SAMPLE"));
        m_area->m_bDormant = 0;
        game.m_worldTimer.m_gameTime = 42550;
        game.m_worldTimer.m_bActive = 1;
        for (ESide side : {ESide::kReedguard, ESide::kMireRaiders})
            for (int i = 0; i < 5; ++i) {
                const CPosition at{640 + i * 64, side == ESide::kReedguard ? 790 : 950};
                ASSERT_NO_FATAL_FAILURE(Place(SampleBattle::FileOf(side, kRow[i]), at, side == ESide::kReedguard));
            }
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        m_app.reset();
        GetObjectIdTable().Empty();
        g_nEngineMode = m_nOldMode;
        SampleInstallationTest::TearDown();
    }
    void Place(const char* file, const CPosition& at, bool reedguard) {
        CCreatureFileRef ref;
        ref.SetName(CResourceName(file));
        ASSERT_NE(ref.GetData(), nullptr) << file;
        CGameSprite* c = CGameSprite::Create(std::span<const uint8_t>(ref.GetData(), size_t(ref.GetDataSize())), 0,
                                             CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, at.x, at.y,
                                             reedguard ? 0 : 8, 1, file);
        ASSERT_NE(c, nullptr) << file;
        ASSERT_TRUE(c->AddToArea(m_area, at, 0, c->GetPlacementLayer())) << file;
        (reedguard ? m_reedguard : m_raiders).push_back(c->m_id);
    }
    void Frame() {
        ++m_app->m_nFrameCounter;
        RunPathSearchRequests();
        m_app->GetMessageRouter().ProcessMessages();
        m_area->AIUpdate();
        if ((m_app->m_nFrameCounter & 1) == 0) ++m_app->GetGame()->m_worldTimer.m_gameTime;
    }
    std::vector<int32_t> All() const {
        std::vector<int32_t> ids = m_reedguard;
        ids.insert(ids.end(), m_raiders.begin(), m_raiders.end());
        return ids;
    }

    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    std::vector<int32_t> m_reedguard, m_raiders;
    int m_nOldMode = 3;
};

TEST_F(SampleBattleTest, TheBandsReadyTheirWeaponsAndSpellsAndFightByTheirScriptsUntilCreaturesFall) {
    // The bowman readies the arrows of its quiver, the bow in a weapon slot; each runs its script.
    const CGameSprite* bowman = FindCreatureById(m_reedguard[2]);
    ASSERT_NE(bowman, nullptr);
    const CItemInstance* readied = bowman->GetItemInSlot(bowman->m_inventory.m_selectedWeaponSlot);
    ASSERT_NE(readied, nullptr);
    EXPECT_TRUE(readied->GetResRef() == CResourceName("SHAFT01"));
    for (int32_t id : All()) ASSERT_NE(FindCreatureById(id)->GetScript(CGameSprite::kScriptOverride), nullptr);

    std::set<int32_t> arrows, bursts;
    bool dead = false, ran = false, gripped = false;
    for (int frame = 0; frame < 8000 && !(dead && ran && gripped && !arrows.empty() && !bursts.empty()); ++frame) {
        Frame();
        for (CPointerList::Position p = m_area->m_lLayer[0].GetHeadPosition(); p;) {
            const int32_t id = LayerId(m_area->m_lLayer[0].GetNext(p));
            if (const auto* missile = dynamic_cast<const CMissile*>(FindObjectById(id))) {
                if (missile->m_nProjectileId == kArrow) arrows.insert(id);
                if (missile->m_nProjectileId == kBurst) bursts.insert(id);
            }
        }
        for (int32_t id : All()) {
            const CGameSprite* c = FindCreatureById(id);
            if (c == nullptr) continue;
            dead = dead || c->IsDead();
            ran = ran || c->GetCurrentAction().m_actionID == kRunAway;
            int grips = 0;
            for (const CActiveEffect* e : c->m_timedEffects.GetEffects())
                if (e->m_body.m_nOpcode == 8 && uint32_t(e->m_body.m_nParam1) == SampleBattle::kMireBrown << 8) ++grips;
            if (grips == 0 || c->IsDead()) continue;
            // Once the creature's state is rebuilt under the grip, it is easier to hit (by the
            // penalty for each grip) and strikes half as often.
            const CCreatureStats& active = c->GetActiveStats();
            if (active.GetStat(kStatArmorClass) == c->m_storedStats.m_nArmorClass + grips * SampleBattle::kMireArmourPenalty &&
                DecodeHalfStepValue(int16_t(active.GetStat(kStatAttacks))) ==
                    DecodeHalfStepValue(c->m_storedStats.m_nNumberOfAttacks) / 2)
                gripped = true;
        }
    }
    EXPECT_FALSE(arrows.empty()) << "no arrow flew";
    EXPECT_FALSE(bursts.empty()) << "no burst flew";
    EXPECT_TRUE(gripped) << "the mire's grip never worsened a creature's armour and halved its attacks";
    EXPECT_TRUE(dead) << "nobody fell";
    EXPECT_TRUE(ran) << "nobody ran";
}

}  // namespace
