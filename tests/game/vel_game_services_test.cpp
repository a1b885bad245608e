// The game object's services: the leader and the protagonist's tokens, the party mask, allies,
// familiars, cached stores, feedback references and the small look-ups.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "messages/session/message_remove_familiar_choice.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/shop.h"
#include "screens/panels/screen_map.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"

namespace {

// Checks the game object's party and look-up services by writing its arrays and lists directly and
// then asking it questions. Files and scripts that a test needs are put in place first, Start()
// then provides the game object, and after that the test sets state and compares answers. The
// fixture's helpers fill party slots and familiar lists, mark creatures dead and read tokens back
// as text. The engine mode is a global that several answers depend on, so a test sets it before
// such a call.
class AnyAnimation : public CCreatureAnimation {};

class VelGameServicesTest : public test::GameTest {
protected:
    // Fills the party order alone: neither m_aPortraitIds nor m_nCharacterCount changes, and the
    // leader and slot look-ups below work without them.
    CGameSprite* Member(int slot) {
        CGameSprite* creature = NewCreature();
        Game().m_aPartyIds[slot] = creature->m_id;
        return creature;
    }
    static void Kill(CGameSprite& creature) { creature.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead; }
    std::string Token(const char* name) {
        CTextString value("<unset>");
        m_app->GetStringTable().GetTokens().Lookup(name, value);
        return value.c_str();
    }
    void AddFamiliar(int alignment, int level, const char* name) {
        // The list keeps bare pointers, so the record goes in as CObjectBase* and Familiars()
        // casts back through that same type.
        Game().m_aFamiliarLists[alignment][level].AddTail(static_cast<CObjectBase*>(new CFamiliarName(CResourceName(name))));
    }
    std::string Familiars(int alignment, int level) {
        std::string names;
        CPointerList& list = Game().m_aFamiliarLists[alignment][level];
        for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
            names += static_cast<CFamiliarName*>(static_cast<CObjectBase*>(list.GetNext(p)))->m_name.GetText().c_str() +
                     std::string(" ");
        return names;
    }
};

TEST_F(VelGameServicesTest, LeaderInEngineModeTwoIsTheFirstLivingMemberOnceTheRememberedOneDies) {
    // The counter must still be 1 after the second GetLeaderId, which finds the leader unchanged
    // and so must not call buildQuestsTable again.
    Script("quests = 0 function buildQuestsTable() quests = quests + 1 end");
    g_nEngineMode = 2;
    Start();
    CGameSprite* remembered = Member(0);
    CGameSprite* deadToo = Member(1);
    CGameSprite* living = Member(2);
    Member(4);
    Kill(*remembered);
    Kill(*deadToo);
    living->m_name = "Tamsin";
    living->m_objectSpecifier.m_gender = 2;
    living->m_storedStats.m_nNameStrRef = 0xFFFFFFFF;  // no name reference: the kept name
    // Member() does not touch the remembered leader; naming the dead slot 0 here forces the search
    // through the slots.
    Game().m_nStoredLeaderId = remembered->m_id;

    EXPECT_EQ(Game().GetLeaderId(), living->m_id);
    EXPECT_EQ(Game().m_nStoredLeaderId, living->m_id);
    EXPECT_EQ(Token("CHARNAME"), "Tamsin");
    EXPECT_EQ(m_app->GetStringTable().GetSelectedTable(), 1);
    // The remembered leader while it lives: the tokens are not set again.
    m_app->GetStringTable().GetTokens().GetOrAdd("CHARNAME") = "kept";
    EXPECT_EQ(Game().GetLeaderId(), living->m_id);
    EXPECT_EQ(Token("CHARNAME"), "kept");
    lua_getglobal(L, "quests");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);

    // Outside engine mode 2 party slot 0, dead or not.
    g_nEngineMode = 3;
    EXPECT_EQ(Game().GetLeaderId(), remembered->m_id);
    Kill(*living);
    g_nEngineMode = 2;
    // Slot 4 holds the last living member. With slots 0, 1, 2 and 4 dead, mode 2 answers -1, where
    // mode 3 above still gave the dead slot 0.
    Kill(*FindCreatureById(Game().m_aPartyIds[4]));
    EXPECT_EQ(Game().GetLeaderId(), -1);
}

TEST_F(VelGameServicesTest, ProtagonistTokensFollowGenderAndTheTokenTable) {
    // Both enabled rows compare against 12. MODE 1 takes YES above the value, so level 13 gives
    // "seasoned" and 12 gives "green"; MODE 0 takes YES at exactly the value, so 12 gives "twelve"
    // and 13 gives "other".
    Install("override/TOKENTXT.2da",
            "2DA V1.0\n*\n   NAME ENABLED STAT VALUE MODE YES NO\n"
            "0  EXPERT 1  34 12 1 seasoned green\n"
            "1  EXACT  1  34 12 0 twelve other\n"
            "2  OFF    0  34 12 0 never  never\n");
    Start();
    CGameSprite* creature = NewCreature();
    struct Case {
        uint8_t gender;
        uint16_t level;
        uint8_t table;
        const char* expert;
        const char* exact;
    } cases[] = {{1, 13, 0, "seasoned", "other"}, {3, 12, 0, "green", "twelve"}, {2, 12, 1, "green", "twelve"},
                 {3, 13, 1, "seasoned", "other"}};
    // The order of the cases matters. Gender 3 leaves the selected string table as it is: after
    // gender 1 it stays 0, after gender 2 it stays 1.
    for (const Case& c : cases) {
        creature->m_objectSpecifier.m_gender = c.gender;
        creature->m_derivedStats->m_nLevel1 = c.level;
        Game().SetProtagonistTokens(*creature);
        EXPECT_EQ(m_app->GetStringTable().GetSelectedTable(), c.table) << int(c.gender);
        EXPECT_EQ(Token("EXPERT"), c.expert) << c.level;
        EXPECT_EQ(Token("EXACT"), c.exact) << c.level;
    }
    EXPECT_EQ(Token("OFF"), "<unset>");
    for (const char* token : {"CHARNAME", "PRO_RACE", "PRO_CLASS", "PRO_HESHE", "PRO_MASTERMISTRESS"})
        EXPECT_NE(Token(token), "<unset>") << token;
}

TEST_F(VelGameServicesTest, LocalPartyMaskCountsResolvingMembersThisPlayerOwns) {
    Start();
    CVelGame& g = Game();
    for (int place = 0; place < 4; ++place) g.m_aPortraitIds[place] = NewCreature()->m_id;
    g.m_nCharacterCount = 4;
    // The pointer is fetched while the id still resolves. Remove() takes the entry out of the
    // table without deleting the object, so the test deletes it.
    CGameEntity* stale = FindObjectById(g.m_aPortraitIds[2]);
    ASSERT_EQ(GetObjectIdTable().Remove(g.m_aPortraitIds[2]), CObjectIdTable::kDone);
    delete stale;
    EXPECT_EQ(g.GetLocalPartyMask(), 0b1011);

    OpenSession(false, 1, 2);
    // Place 2 is left out because its id no longer resolves. Place 1 goes to player 2, so its bit
    // drops and places 0 and 3 are left for the local player 1.
    for (int place : {0, 1, 3}) FindObjectById(g.m_aPortraitIds[place])->m_ownerPlayerId = place == 1 ? 2 : 1;
    EXPECT_EQ(g.GetLocalPartyMask(), 0b1001);
}

TEST_F(VelGameServicesTest, PartySlotsAndAllies) {
    Start();
    CVelGame& g = Game();
    CGameSprite* member = Member(3);
    EXPECT_EQ(g.GetCharacterSlotOfId(member->m_id), 3);
    // Slots 0 to 2 hold -1 as the mark of an empty slot, so a plain search for -1 would answer 0;
    // the look-up must refuse that id.
    EXPECT_EQ(g.GetCharacterSlotOfId(-1), -1);
    EXPECT_EQ(g.GetCharacterSlotOfId(member->m_id + 1), -1);

    CGameArea* area = NewArea(0, "AR0100");
    struct Ally {
        uint8_t gender;
        uint16_t animation;
        bool inArea;
    } allies[] = {{6, 0, true}, {9, 0, true}, {6, 0, false}, {5, 0x7F3B, false}, {5, 0x7F3C, true},
                  {5, 0x7F3D, true}, {4, 0x7F3B, true}};
    for (const Ally& a : allies) {
        CGameSprite* ally = NewCreature();
        ally->m_objectSpecifier.m_gender = a.gender;
        ally->SetStoredAnimationId(a.animation);
        if (a.inArea) ally->m_pArea = area;
        g.m_lstAllies.AddTail(IdToEntry(ally->m_id));
    }
    g.m_lstAllies.AddTail(IdToEntry(0x7FFF0000));  // resolves to nothing
    // The unresolvable id is in the list by now. Both counts pass over it, while IsAlly still
    // reports it, because membership goes by the id and needs no object.
    EXPECT_EQ(g.CountSummonedAllies(), 2);
    EXPECT_EQ(g.CountAlliesOfAnimation(), 2);
    EXPECT_TRUE(g.IsAlly(0x7FFF0000));
    EXPECT_FALSE(g.IsAlly(member->m_id));
    // The area pointers were set by hand, so they are cleared by hand before the fixture takes the
    // game down. The null test skips the id that resolves to nothing.
    for (CPointerList::Position p = g.m_lstAllies.GetHeadPosition(); p != nullptr;)
        if (CGameEntity* ally = FindObjectById(int32_t(reinterpret_cast<intptr_t>(g.m_lstAllies.GetNext(p)))))
            ally->m_pArea = nullptr;
}

TEST_F(VelGameServicesTest, FamiliarsByLevelAndAlignment) {
    Start();
    CVelGame& g = Game();
    // One default for each alignment index. Both hex digits run from 1 to 3: the high one picks a
    // group of three, the low one the place in it, so 0x22 gives 3 + 1 = 4 and 0x33 gives 6 + 2 =
    // 8. The cases 0x00, 0x34 and 0x01 have a digit outside that range and yield an empty name.
    for (int a = 0; a < 9; ++a) g.m_aDefaultFamiliars[a] = CResourceName(("FAMDEF" + std::to_string(a)).c_str());
    AddFamiliar(4, 0, "FAMLOW");
    AddFamiliar(4, 8, "FAMHIGH");
    struct Case {
        int level;
        uint8_t alignment;
        const char* name;
    } cases[] = {
        {0, 0x22, "FAMLOW"},   {1, 0x22, "FAMDEF4"},  {14, 0x22, "FAMHIGH"}, {9, 0x22, "FAMDEF4"},
        {5, 0x11, "FAMDEF0"},  {5, 0x33, "FAMDEF8"},  {5, 0x00, ""},         {5, 0x34, ""},
        {5, 0x01, ""},  // index 255
    };
    // The cases share the lists, and a drawn name leaves its list, so their order counts. Levels 0
    // and 1 both use list 0: the first takes FAMLOW, the second finds nothing and gets the
    // default. Levels 14 and 9 do the same with list 8.
    for (const Case& c : cases) {
        CResourceName name("UNSET");
        g.ChooseFamiliar(c.level, c.alignment, name);
        EXPECT_STREQ(name.GetText().c_str(), c.name) << c.level << " " << int(c.alignment);
    }
}

TEST_F(VelGameServicesTest, ADrawnFamiliarLeavesTheListsHereAndElsewhere) {
    Start();
    CVelGame& g = Game();
    CMessageRouter& router = m_app->GetMessageRouter();
    AddFamiliar(2, 3, "FAMCAT");
    AddFamiliar(2, 3, "FAMOWL");
    EngineSeed(1);
    EngineRand();  // the next draw, 18467, picks the second of two
    OpenSession(true);
    CResourceName name;
    // Level 4 uses list 3, one below the level, and alignment 0x13 gives index 0 + 2 = 2, so the
    // draw comes from list [2][3].
    g.ChooseFamiliar(4, 0x13, name);
    EXPECT_STREQ(name.GetText().c_str(), "FAMOWL");
    EXPECT_EQ(Familiars(2, 3), "FAMCAT ");
    // Sent to the other player, never run here.
    auto& outgoing = Network().m_queues[1].m_outgoing;
    ASSERT_EQ(outgoing.size(), 1u);
    EXPECT_EQ(router.GetQueuedCount(), 0);
    // After three leading bytes comes the drawn name, filled with zeros to eight bytes, then the
    // two list indexes, 2 and 3, by which the receiver can find the entry.
    EXPECT_EQ(outgoing[0].m_data,
              (std::vector<uint8_t>{0xFF, 'C', 0x51, 'F', 'A', 'M', 'O', 'W', 'L', 0, 0, 2, 3}));
    EXPECT_TRUE(Network().m_queues[0].m_outgoing.empty());

    // The last one empties the list; then the alignment's default.
    Network().m_bSessionActive = 0;
    g.m_aDefaultFamiliars[2] = CResourceName("FAMDOG");
    g.ChooseFamiliar(4, 0x13, name);
    EXPECT_STREQ(name.GetText().c_str(), "FAMCAT");
    EXPECT_EQ(Familiars(2, 3), "");
    g.ChooseFamiliar(4, 0x13, name);
    EXPECT_STREQ(name.GetText().c_str(), "FAMDOG");
    EXPECT_EQ(outgoing.size(), 1u);  // outside a session nothing goes out
    EXPECT_EQ(router.GetQueuedCount(), 0);

    // What another player drew: the first equal name goes; indexes beyond the lists are ignored.
    for (const char* n : {"FAMRAT", "FAMOWL", "FAMRAT"}) AddFamiliar(2, 3, n);
    CMessageRemoveFamiliarChoice(CResourceName("FAMRAT"), 2, 3).Run();
    EXPECT_EQ(Familiars(2, 3), "FAMOWL FAMRAT ");
    // Index 9 is one past the nine alignments. FAMOWL is in list [2][3], so its staying there
    // shows that a bad index is not bent to a valid one.
    CMessageRemoveFamiliarChoice(CResourceName("FAMOWL"), 9, 3).Run();
    CMessageRemoveFamiliarChoice(CResourceName("FAMOWL"), 2, 200).Run();
    EXPECT_EQ(Familiars(2, 3), "FAMOWL FAMRAT ");
}

TEST_F(VelGameServicesTest, FeedbackReferencesByKind) {
    Start();
    // In modes 1 and 2 the kind picks the reference, with -1 for a kind that has none: 66 has one,
    // 67 has not. In mode 3 the name must also be a companion's, so kind 22, which works in mode
    // 1, gives -1 for "NOBODY".
    struct Case {
        int mode;
        const char* name;
        int kind;
        int32_t reference;
    } cases[] = {
        {1, "", 22, 0xF0006D}, {2, "", 41, 0xF00072}, {1, "", 66, 0xF000A4}, {1, "", 24, -1},
        {1, "", 48, -1},       {1, "", 0, -1},        {1, "", 67, -1},
        {3, CDuskmantle::GetCompanionScriptName(0), 0, 0xF00546},
        {3, CDuskmantle::GetCompanionScriptName(7), 0, 0xF005E2},
        {3, CDuskmantle::GetCompanionScriptName(3), 58, 0xF0053E},
        {3, CDuskmantle::GetCompanionScriptName(3), 67, -1},
        {3, "NOBODY", 22, -1},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        EXPECT_EQ(Game().GetFeedbackStrref(c.name, c.kind), c.reference) << c.mode << " " << c.name << " " << c.kind;
    }
}

TEST_F(VelGameServicesTest, SmallLookUps) {
    Start();
    CVelGame& g = Game();
    for (const char* name : {"STORE01", "STORE02"}) {
        for (auto& slot : g.m_apStoreCache)
            if (slot == nullptr) {
                slot = std::make_unique<CShop>();
                slot->m_name = CResourceName(name);
                break;
            }
    }
    ASSERT_NE(g.FindCachedStore(CResourceName("store02")), nullptr);
    EXPECT_EQ(g.FindCachedStore(CResourceName("store02")), g.m_apStoreCache[1].get());
    EXPECT_EQ(g.FindCachedStore(CResourceName("STORE03")), nullptr);

    EXPECT_EQ(g.GetAppearanceVariable(), 0);
    g.m_globalVariables->SetInt("Appearance", 3);
    EXPECT_EQ(g.GetAppearanceVariable(), 3);

    AnyAnimation* animation = nullptr;
    CAnimationHolder holder;
    EXPECT_FALSE(CVelGame::IsAnkhegAnimation(holder));
    holder.m_pAnimation = std::make_unique<AnyAnimation>();
    animation = static_cast<AnyAnimation*>(holder.m_pAnimation.get());
    // The first two ids are the ends of the range 0x3000 to 0x3FFF and the next two its
    // neighbours; the top hex digit decides.
    for (uint16_t id : {0x3000, 0x3FFF, 0x2FFF, 0x4000, 0x7300}) {
        animation->m_nAnimationId = id;
        EXPECT_EQ(CVelGame::IsAnkhegAnimation(holder), (id & 0xF000) == 0x3000) << id;
    }

    // The journal opens over the world screen and the area map only.
    m_app->m_pEngineMap = std::make_unique<CScreenMap>();
    m_app->m_pEngineStart = std::make_unique<CScreenStart>();
    EXPECT_FALSE(g.GetJournalOpenable());
    for (CWarp* screen : {static_cast<CWarp*>(m_app->GetEngineWorld()), static_cast<CWarp*>(m_app->GetEngineMap()),
                          static_cast<CWarp*>(m_app->GetEngineStart())}) {
        m_app->m_pActiveEngine = screen;
        EXPECT_EQ(g.GetJournalOpenable(), screen != m_app->GetEngineStart());
    }
    m_app->m_pActiveEngine = nullptr;
}

}  // namespace
