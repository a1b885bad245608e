// The mage and priest books over a real game, world screen and script state, with creatures of
// the creature writer: the level tabs, memorising and giving up copies with the quick buttons, the
// portrait hand-over, a session client's refusal, and the contingency and sequencer fill with the
// effects its confirmation sends (read back by an independent reader of the effect body).
#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/contingency_list.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_priest_spell.h"
#include "screens/panels/screen_wiz_spell.h"
#include "screens/world_fixture.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "writers/creature_writer.h"
#include "writers/string_table_writer.h"
#include "writers/item_writer.h"

namespace test {

namespace {

// The book's script side: every call recorded with its arguments.
constexpr const char* kBookScript = R"(
function refreshMageBook() calls[#calls + 1] = "refreshMageBook" end
function refreshPriestBook() calls[#calls + 1] = "refreshPriestBook" end
function refreshMageContingency() calls[#calls + 1] = "refreshMageContingency" end
function unmemorizingMageSpell(name) calls[#calls + 1] = "unmemorizing " .. name end
function unmemorizingPriestSpell(name) calls[#calls + 1] = "unmemorizingPriest " .. name end
function pushSidebars() calls[#calls + 1] = "pushSidebars" end
function destroyMemorizationSparkle(i) return false end
)";

constexpr uint8_t kTargetSelf = 4, kTargetCreature = 1;

}  // namespace

class SpellBookTest : public WorldTest {
protected:
    void InstallFiles() override {
        for (const char* name : {"SPWI101", "SPWI201", "VMSELF1", "VMSELF2", "VMSELF3"}) Spell(name, 1, kTargetSelf);
        Spell("VMFOE", 1, kTargetCreature);
        Spell("SPPR101", 2, kTargetSelf);
        Spell("VMSEQUEP", 4, kTargetSelf);
        Spell("VMSEQUED", 4, kTargetSelf);
        Install("override/ContCond.2da", "2DA V1.0\n-1\n   STRREF DESC\n0  2210   2211\n1  2212   2213\n2  *      2215\n");
        Install("override/ContTarg.2da", "2DA V1.0\n-1\n   STRREF DESC\n0  2220   2221\n1  2222   2223\n");
        // Column 0 forbids VMFOE above its end mark; VMSELF1 is listed below it.
        Install("override/CONTINGX.2da",
                "2DA V1.0\n-1\n   LIST1   LIST2\n0  VMFOE   VMSELF2\n1  ****    ****\n2  VMSELF1 VMSELF3\n");
    }
    void SetUp() override {
        WorldTest::SetUp();
        g_nEngineMode = 0;
        m_app->m_pEngineWizSpell = std::make_unique<CScreenWizSpell>();
        m_app->m_pEnginePriestSpell = std::make_unique<CScreenPriestSpell>();
        for (const char* name : {"MAGE", "PRIEST", "SPELLS"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        CRuleBook& rules = Game().GetRuleBook();
        for (auto [table, name] : {std::pair{&rules.m_tabContCond, "ContCond"}, std::pair{&rules.m_tabContTarg, "ContTarg"},
                                   std::pair{&rules.m_tabCONTINGX, "CONTINGX"}})
            table->Load(name);
        OpenScriptPackage(L);
        BindPushObject(L, &Wiz(), "CScreenWizSpell");
        lua_setglobal(L, "mageScreen");
        BindPushObject(L, &Priest(), "CScreenPriestSpell");
        lua_setglobal(L, "priestScreen");
        ASSERT_EQ(luaL_dostring(L, kBookScript), LUA_OK) << lua_tostring(L, -1);
        m_area = LoadedArea(0, "AR0100");
        // A mage with two copies of the dart and one of a second-level spell, a priest, a fighter.
        SCreatureFile mage;
        mage.Identity(2, 1, 1, 1, 0, 1, 0x22).Level(5, 10).HitPoints(20, 20);
        mage.KnownSpell("SPWI101", 0, 1).KnownSpell("VMSELF1", 0, 1).KnownSpell("VMFOE", 0, 1).KnownSpell("SPWI201", 1, 1);
        mage.Memorization(1, 0, 6, {"SPWI101", "SPWI101", "VMSELF1", "VMSELF1", "VMFOE"});
        mage.Memorization(1, 1, 2, {"SPWI201"});
        m_mage = Made(0, mage);
        SCreatureFile priest;
        priest.Identity(2, 1, 1, 3, 0, 1, 0x22).Level(5, 10).HitPoints(20, 20);
        priest.KnownSpell("SPPR101", 0, 0).Memorization(0, 0, 2, {"SPPR101"});
        m_priest = Made(1, priest);
        SCreatureFile fighter;
        fighter.Identity(2, 1, 1, 2, 0, 1, 0x22).Level(5, 10).HitPoints(20, 20);
        m_fighter = Made(2, fighter);
        m_app->GetMessageRouter().DeleteQueuedMessages();
        Calls();
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        WorldTest::TearDown();
    }
    void Spell(const char* name, uint16_t type, uint8_t target) {
        SSpellFile spell;
        spell.m_header.m_nSpellType = type;
        spell.m_header.m_nLevel = 1;
        CSpellAbility ability;
        ability.m_nTargetType = target;
        spell.m_abilities.push_back(ability);
        spell.m_abilityEffects.emplace_back();
        const std::vector<uint8_t> bytes = WriteSpellFile(spell);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    CGameSprite* Made(int place, const SCreatureFile& file) {
        CGameSprite* creature = Member(place, m_area);
        EXPECT_TRUE(creature->LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        creature->m_bGlobal = 1;
        creature->m_bEffectsChanged = 1;
        creature->RefreshState();
        return creature;
    }
    CScreenWizSpell& Wiz() { return *m_app->GetEngineWizSpell(); }
    CScreenPriestSpell& Priest() { return *m_app->GetEnginePriestSpell(); }
    // The memorised copies of a level as "NAME+" (ready) or "NAME-" (cast).
    static std::string Copies(CGameSprite& creature, int level, bool priest = false) {
        std::string out;
        for (int n = 0;; ++n) {
            const CCreatureMemorizedSpell* copy =
                priest ? creature.GetMemorizedPriestSpell(level, n) : creature.GetMemorizedWizardSpell(level, n);
            if (copy == nullptr) break;
            out += (n ? " " : "") + std::string(copy->m_resRef.View()) +
                   ((copy->m_flags & CCreatureMemorizedSpell::kReady) != 0 ? "+" : "-");
        }
        return out;
    }
    void QuickButton(CGameSprite& creature, const char* spell, uint16_t count) {
        CUsableAbility& button = creature.m_quickButtons.m_spells[0];
        button = CUsableAbility();
        button.m_ref.m_kind = CUsableAbilityRef::kKindSpell;
        button.m_ref.m_spellResRef = CResourceName(spell);
        button.m_count = count;
    }
    // The add-effect messages queued since the last call: their targets and copies of their
    // effects; the queue is emptied.
    struct SSent {
        int32_t m_targetId;
        std::unique_ptr<CActiveEffect> m_effect;
    };
    std::vector<SSent> SentEffects() {
        std::vector<SSent> out;
        CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; const CEngineMessage* message = router.GetQueued(i); ++i)
            if (const auto* add = dynamic_cast<const CMessageAddEffect*>(message))
                out.push_back({add->m_targetId, std::unique_ptr<CActiveEffect>(add->m_effect->Copy())});
        router.DeleteQueuedMessages();
        return out;
    }

    CGameArea* m_area = nullptr;
    CGameSprite* m_mage = nullptr;
    CGameSprite* m_priest = nullptr;
    CGameSprite* m_fighter = nullptr;
};

TEST_F(SpellBookTest, TheLevelSettersKeepTheirBooksRanges) {
    struct Case {
        bool priest;
        int mode, level;
        bool accepted;
    };
    const Case cases[] = {
        {false, 0, 0, true}, {false, 0, 8, true}, {false, 0, 9, false}, {false, 3, 9, false}, {false, 0, -1, false},
        {true, 0, 6, true},  {true, 3, 5, true},  {true, 3, 6, false},  {true, 0, 7, false},  {true, 0, -1, false},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        const char* book = c.priest ? "priestScreen" : "mageScreen";
        Run(std::string(book) + ":SetSpellLevel(2)");
        Run(std::string(book) + ":SetSpellLevel(" + std::to_string(c.level) + ")");
        EXPECT_EQ(Eval(std::string(book) + ":GetSpellLevel()"), std::to_string(c.accepted ? c.level : 2))
            << book << " mode " << c.mode << " level " << c.level;
    }
    // An accepted level names its page: the token is one more than the level.
    Run("priestScreen:SetSpellLevel(5)");
    EXPECT_EQ(std::string(m_app->GetStringTable().GetTokens().GetOrAdd(CTextString("LEVEL")).c_str()), "6");
}

TEST_F(SpellBookTest, GivingUpACopyTakesTheCastOneFirstAndOnlyAReadyOneCostsAButtonUse) {
    Wiz().OnPortraitLClick(0);
    // One of the two darts cast: the click on the ready one removes the cast copy.
    m_mage->GetMemorizedWizardSpell(0, 1)->m_flags &= ~CCreatureMemorizedSpell::kReady;
    QuickButton(*m_mage, "SPWI101", 1);
    Calls();
    EXPECT_EQ(Eval("mageScreen:UnmemorizeSpell(0, 0)"), "true");
    EXPECT_EQ(Copies(*m_mage, 0), "SPWI101+ VMSELF1+ VMSELF1+ VMFOE+");
    EXPECT_EQ(m_mage->m_quickButtons.m_spells[0].m_count, 1) << "the cast copy stood behind no use";
    EXPECT_EQ(Calls(), "unmemorizing SPWI101,refreshMageBook");
    // Two ready copies: the last goes and the buttons lose one use.
    QuickButton(*m_mage, "VMSELF1", 2);
    EXPECT_EQ(Eval("mageScreen:UnmemorizeSpell(0, 1)"), "true");
    EXPECT_EQ(Copies(*m_mage, 0), "SPWI101+ VMSELF1+ VMFOE+");
    EXPECT_EQ(m_mage->m_quickButtons.m_spells[0].m_count, 1);
    // No entry there: false and nothing changes.
    EXPECT_EQ(Eval("mageScreen:UnmemorizeSpell(0, 7)"), "false");
    EXPECT_EQ(Copies(*m_mage, 0), "SPWI101+ VMSELF1+ VMFOE+");

    // Memorising into the free slots, refused past the known list, for a full level, and at once
    // while the book does not let its character memorise.
    Wiz().m_bBookAccess = 0;
    EXPECT_EQ(Eval("mageScreen:MemorizeSpell(1, 0)"), "false");
    EXPECT_EQ(Copies(*m_mage, 1), "SPWI201+");
    Wiz().m_bBookAccess = 1;
    EXPECT_EQ(Eval("mageScreen:MemorizeSpell(1, 0)"), "true");
    EXPECT_EQ(Copies(*m_mage, 1), "SPWI201+ SPWI201-");
    EXPECT_EQ(Eval("mageScreen:MemorizeSpell(1, 0)"), "false") << "the second level holds two";
    EXPECT_EQ(Eval("mageScreen:MemorizeSpell(1, 5)"), "false");
    // Erasing a known spell takes its copies and its buttons with it.
    QuickButton(*m_mage, "SPWI201", 1);
    Run("mageScreen:SetSpellLevel(1) mageScreen:EraseKnownSpell('spwi201')");
    EXPECT_EQ(Copies(*m_mage, 1), "");
    EXPECT_EQ(m_mage->GetKnownWizardSpell(1, 0), nullptr);
    EXPECT_EQ(m_mage->m_quickButtons.m_spells[0].m_ref.m_kind, -1);

    // The priest book: the same rule over the priest lists.
    Priest().OnPortraitLClick(1);
    EXPECT_EQ(Eval("priestScreen:MemorizeSpell(0, 0)"), "true");
    EXPECT_EQ(Copies(*m_priest, 0, true), "SPPR101+ SPPR101-");
    Calls();
    EXPECT_EQ(Eval("priestScreen:UnmemorizeSpell(0, 0)"), "true");
    EXPECT_EQ(Copies(*m_priest, 0, true), "SPPR101+");
    EXPECT_EQ(Calls(), "unmemorizingPriest SPPR101,refreshPriestBook");
}

TEST_F(SpellBookTest, PortraitsDecideTheBookAndHandOverBetweenThem) {
    World().SelectEngine(&Wiz());
    ASSERT_EQ(m_app->GetActiveEngine(), &Wiz());
    EXPECT_EQ(Stack().find("MAGE") != std::string::npos, true) << Stack();
    EXPECT_TRUE(World().CheckIfPaused()) << "the book pauses the world it opens over";
    EXPECT_EQ(Eval("mageBookEnabled"), "true");
    EXPECT_EQ(Eval("id"), std::to_string(m_mage->m_id));
    // A fighter: the book stays, disabled.
    Wiz().OnPortraitLClick(2);
    EXPECT_EQ(m_app->GetActiveEngine(), &Wiz());
    EXPECT_EQ(Eval("mageBookEnabled"), "false");
    EXPECT_EQ(Eval("id"), std::to_string(m_fighter->m_id));
    // A priest-only character: the priest book takes over on the same member.
    Wiz().OnPortraitLClick(1);
    EXPECT_EQ(m_app->GetActiveEngine(), &Priest());
    EXPECT_EQ(Priest().m_nPortraitSlot, 1);
    EXPECT_EQ(Eval("priestBookEnabled"), "true");
    // And back for a mage-only one.
    Priest().OnPortraitLClick(0);
    EXPECT_EQ(m_app->GetActiveEngine(), &Wiz());
    // Leaving lifts the pause the books made.
    Wiz().SelectEngine(&World());
    EXPECT_FALSE(World().CheckIfPaused());
    EXPECT_EQ(Stack().find("MAGE"), std::string::npos) << Stack();
    // A dead mage's book is disabled.
    m_mage->SetStoredHitPoints(0);
    Wiz().UpdateBook();
    EXPECT_EQ(Eval("mageBookEnabled"), "false");
}

TEST_F(SpellBookTest, ASessionClientLeavesAnotherPlayersCharacterAlone) {
    m_mage->m_ownerPlayerId = 2;
    OpenSession(false, 1, 2);
    Wiz().OnPortraitLClick(0);
    const std::string before = Copies(*m_mage, 0);
    EXPECT_EQ(Eval("mageScreen:MemorizeSpell(1, 0)"), "false");
    EXPECT_EQ(Eval("mageScreen:UnmemorizeSpell(0, 0)"), "false");
    EXPECT_EQ(Copies(*m_mage, 0), before);
    EXPECT_EQ(Copies(*m_mage, 1), "SPWI201+");
    EXPECT_EQ(Wiz().m_bBookAccess, 0) << "no permission 6";
    EXPECT_EQ(Eval("mageBookEnabled"), "false");
    Network().m_bSessionActive = 0;
}

TEST_F(SpellBookTest, AContingencyOpensTheBookWithItsBoundsAndFillsFromMemorisedCopies) {
    // The opening effect of a contingency: level 12, count 5 and mode 1 packed in parameter 2.
    CEffectBlock record;
    InitEffectRecord(record, 234);
    record.m_nParam1 = 12;
    record.m_nParam2 = 0x00010005;
    CActiveEffect* opener = CActiveEffect::Create(record, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1);
    opener->m_body.m_nSourceType = 1;
    opener->m_body.m_sourceResource = CResourceName("VMCONTIN");
    opener->ApplyEffect(m_mage);
    EXPECT_EQ(opener->m_bDone, 1);
    delete opener;
    ASSERT_EQ(m_app->GetActiveEngine(), &Wiz());
    EXPECT_EQ(Wiz().m_nMaxSpellLevel, 9);
    EXPECT_EQ(Wiz().m_nMaxSpellCount, 3);
    EXPECT_EQ(Wiz().m_nSequencerMode, 1);
    EXPECT_EQ(Eval("bookMode") + " " + Eval("showContingency") + " " + Eval("maxMagePage"), "1 true 9");
    EXPECT_EQ(Eval("contingencyResRef"), "VMCONTIN");
    EXPECT_EQ(Eval("#contingencyTargets") + " " + Eval("contingencyTargets[1].strref"), "1 2220");
    // Every condition row, a cell's "*" through atoi as 0.
    EXPECT_EQ(Eval("#contingencyConditions") + " " + Eval("contingencyConditions[2].desc") + " " +
                  Eval("contingencyConditions[3].strref"),
              "3 2213 0");

    // Three picks spend three copies; a fourth is refused and spends nothing.
    for (const char* name : {"VMSELF1", "VMSELF1", "VMFOE"}) EXPECT_EQ(Eval(std::string("mageScreen:SequenceSpell('") + name + "')"), "true");
    EXPECT_EQ(Copies(*m_mage, 0), "SPWI101+ SPWI101+ VMSELF1- VMSELF1- VMFOE-");
    EXPECT_EQ(Eval("#sequencerSpells") + " " + Eval("sequencerSpells[3].resref"), "3 VMFOE");
    EXPECT_EQ(Eval("mageScreen:SequenceSpell('SPWI101')"), "false");
    EXPECT_EQ(Copies(*m_mage, 0), "SPWI101+ SPWI101+ VMSELF1- VMSELF1- VMFOE-");
    // Cancel gives all three back; an entry without a name is skipped.
    Run("sequencerSpells[4] = {resref = 7}");
    Run("mageScreen:CancelSequencingSpells()");
    EXPECT_EQ(Copies(*m_mage, 0), "SPWI101+ SPWI101+ VMSELF1+ VMSELF1+ VMFOE+");

    // The forbidden lists: true below the end mark, false above it, and a column outside the
    // table reads the default cell in every row.
    struct Case {
        int column;
        const char* name;
        bool allowed;
    };
    for (const Case& c : {Case{0, "vmfoe", false}, Case{0, "VMSELF1", true}, Case{1, "VMSELF2", false},
                          Case{1, "VMSELF3", true}, Case{5, "VMFOE", true}})
        EXPECT_EQ(Eval("mageScreen:SpellAllowedForContingency(" + std::to_string(c.column) + ", '" + c.name + "')"),
                  c.allowed ? "true" : "false")
            << c.column << " " << c.name;
    // Leaving the book closes it.
    Wiz().SelectEngine(&World());
    EXPECT_EQ(Wiz().m_bSequencerOpen, 0);

    // The sequencer's opening effect: mode 2 whatever its parameter's high word, no condition panel;
    // while the book is up it only marks the caster's effects changed and stays.
    InitEffectRecord(record, 257);
    record.m_nParam1 = 3;
    record.m_nParam2 = 0x00070002;
    std::unique_ptr<CActiveEffect> sequencer(
        CActiveEffect::Create(record, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1));
    sequencer->m_body.m_sourceResource = CResourceName("VMSEQ");
    sequencer->ApplyEffect(m_mage);
    EXPECT_EQ(sequencer->m_bDone, 1);
    EXPECT_EQ(Wiz().m_nSequencerMode, 2);
    EXPECT_EQ(Eval("bookMode") + " " + Eval("showContingency") + " " + Eval("maxMagePage") + " " +
                  Eval("contingencyMaxSpells") + " " + Eval("contingencyResRef"),
              "1 false 3 2 VMSEQ");
    sequencer->m_bDone = 0;
    m_mage->m_bEffectsChanged = 0;
    sequencer->ApplyEffect(m_mage);
    EXPECT_EQ(sequencer->m_bDone, 0);
    EXPECT_EQ(m_mage->m_bEffectsChanged, 1);
    // In a cutscene state the effect ends and opens nothing.
    Wiz().SelectEngine(&World());
    Game().m_nInterfaceState = 0x1016E;
    sequencer->ApplyEffect(m_mage);
    EXPECT_EQ(sequencer->m_bDone, 1);
    EXPECT_EQ(m_app->GetActiveEngine(), &World());
    Game().m_nInterfaceState = -1;
}

// The confirmed effects as bytes, decoded by an independent reader of the effect body.
class SpellBookEffectTest : public SpellBookTest {
protected:
    std::string Decode(const CActiveEffect& effect) {
        CByteWriter writer;
        effect.m_body.Write(writer);
        const std::string path = m_install.path() + "/body.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(writer.Data().data()), std::streamsize(writer.Data().size()));
        return RunOutput("python3 " + Quote(SourceDir() + "/tests/screens/panels/sequencer_body.py") + " " + Quote(path));
    }
    void Open(uint16_t mode, const char* name) {
        Wiz().OnPortraitLClick(0);
        Wiz().StartSequencer(12, 3, mode, CResourceName(name));
    }
};

TEST_F(SpellBookEffectTest, ConfirmingSendsTheStoredSpellsAndTheSequencersInnateAbility) {
    struct Case {
        uint16_t mode;
        const char* name;
        std::vector<const char*> picks;
        std::string first, innate;
    };
    const Case cases[] = {
        {1, "VMCONTIN", {"VMSELF1", "VMFOE"},
         "opcode=232 param1=1 param2=2 timing=1 resource=VMSELF1 param3=1 resource2=VMFOE resource3= source_type=1 "
         "source_resource=VMCONTIN",
         ""},
        {2, "VMSEQUE", {"VMSELF1", "VMSELF1", "SPWI101"},
         "opcode=256 param1=1 param2=2 timing=1 resource=VMSELF1 param3=1 resource2=VMSELF1 resource3=SPWI101 "
         "source_type=1 source_resource=VMSEQUE",
         "opcode=171 param1=0 param2=0 timing=1 resource=VMSEQUEP param3=0 resource2= resource3= source_type=0 source_resource="},
        // One spell aimed at another creature gives the other name; the name is cut to 8.
        {2, "VMSEQUEL", {"VMSELF1", "VMFOE"}, "", "opcode=171 param1=0 param2=0 timing=1 resource=VMSEQUEL param3=0 resource2= resource3= source_type=0 source_resource="},
        {2, "VMSEQUE", {"VMFOE"}, "", "opcode=171 param1=0 param2=0 timing=1 resource=VMSEQUED param3=0 resource2= resource3= source_type=0 source_resource="},
    };
    for (const Case& c : cases) {
        Open(c.mode, c.name);
        for (const char* pick : c.picks) ASSERT_EQ(Eval(std::string("mageScreen:SequenceSpell('") + pick + "')"), "true");
        Run("currentContingencyTarget = 2.7 currentContingencyCondition = 3");
        SentEffects();
        Run("mageScreen:DoneSequencingSpells()");
        EXPECT_EQ(Eval("sequencerSpells"), "nil");
        std::vector<SSent> sent = SentEffects();
        ASSERT_EQ(sent.size(), c.mode == 2 ? 2u : 1u) << c.name;
        EXPECT_EQ(sent[0].m_targetId, m_mage->m_id);
        if (!c.first.empty()) EXPECT_EQ(Decode(*sent[0].m_effect), c.first + "\n") << c.name;
        if (!c.innate.empty()) EXPECT_EQ(Decode(*sent[1].m_effect), c.innate + "\n") << c.name;
        Run("mageScreen:CancelSequencingSpells()");
        m_mage->RestoreMemorizedSpells();
    }
}

TEST_F(SpellBookEffectTest, TheStoredContingencyIsKeptAndTheFirstOfTwoDispelled) {
    Open(1, "VMCONTIN");
    for (const char* pick : {"VMSELF1", "VMFOE"}) {
        Run(std::string("sequencerSpells = {} mageScreen:SequenceSpell('") + pick + "')");
        Run("currentContingencyTarget = 1 currentContingencyCondition = 2");
        SentEffects();
        Run("mageScreen:DoneSequencingSpells()");
        for (SSent& sent : SentEffects()) {
            // Two effects that differ, as two contingencies' conditions would.
            sent.m_effect->m_body.m_nParam2 = pick[2] == 'S' ? 1 : 4;
            m_mage->AddEffect(sent.m_effect.release(), CGameSprite::kTimedEffects, 0, 1);
        }
    }
    m_mage->m_bEffectsChanged = 1;
    m_mage->RefreshState();
    CContingencyList& list = m_mage->m_derivedStats->m_contingencies;
    ASSERT_EQ(list.GetCount(), 2);
    const auto* first = static_cast<const CContingency*>(list.GetAt(list.FindIndex(0)));
    EXPECT_EQ(std::string(first->m_spells[0].View()), "VMSELF1");
    EXPECT_EQ(first->m_nConditionStrref, 2212) << "ContCond's row of condition 1";
    EXPECT_EQ(first->m_nTargetStrref, 2220);
    Calls();
    Run("mageScreen:OnDispellButtonClick(0) mageScreen:OnDispellButtonClick(3)");
    EXPECT_EQ(list.GetCount(), 2) << "0 and past the list do nothing";
    Run("mageScreen:OnDispellButtonClick(1)");
    EXPECT_EQ(Calls(), "refreshMageBook,refreshMageContingency");
    m_mage->m_bEffectsChanged = 1;
    m_mage->RefreshState();
    ASSERT_EQ(list.GetCount(), 1) << "the first one's effect went with it";
    EXPECT_EQ(std::string(static_cast<const CContingency*>(list.GetAt(list.FindIndex(0)))->m_spells[0].View()), "VMFOE");
}

}  // namespace test

namespace test {

// The spells the books gain: the learnt spell goes to the known list of its type and level, the
// sequencer's innate ability to the innate list; a missing spell teaches nothing.
TEST_F(SpellBookTest, TheLearntSpellAndTheSequencersAbilityJoinTheirLists) {
    struct Case {
        uint16_t opcode;
        const char* spell;
        bool known;
    };
    for (const Case& c : {Case{147, "SPPR101", true}, Case{147, "VMNONE", false}, Case{171, "VMNONE", false},
                          Case{171, "VMSEQUEP", true}}) {
        CEffectBlock record;
        InitEffectRecord(record, c.opcode);
        record.m_resource = CResourceName(c.spell);
        std::unique_ptr<CActiveEffect> effect(
            CActiveEffect::Create(record, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1));
        effect->ApplyEffect(m_fighter);
        EXPECT_EQ(effect->m_bDone, 1) << c.spell;
        const bool known = c.opcode == 147 ? m_fighter->FindKnownPriestSpell(CResourceName(c.spell), 0) >= 0
                                           : m_fighter->GetKnownInnateSpell(0, 0) != nullptr;
        EXPECT_EQ(known, c.known) << c.opcode << " " << c.spell;
    }
}

}  // namespace test

namespace test {

// The world screen's spell keys over the book's creatures: findKeyNameById names the spell by its
// text, the memorised copy that can be cast now decides, the creature uses the button.
class SpellKeyTest : public SpellBookTest {
protected:
    void InstallFiles() override {
        SpellBookTest::InstallFiles();
        // Names 1-4; the tables' strings 0-4: "", "Ember", "Frost", "Vigil", "Spent".
        const std::pair<const char*, std::pair<uint16_t, uint16_t>> spells[] = {
            {"SPWI301", {1, 3}}, {"SPWI105", {1, 1}}, {"SPPR102", {2, 1}}, {"SPWI106", {1, 1}}};
        uint32_t name = 1;
        for (const auto& [file, typeLevel] : spells) {
            SSpellFile spell;
            spell.m_header.m_nSpellType = typeLevel.first;
            spell.m_header.m_nLevel = typeLevel.second;
            spell.m_header.m_nName = name++;
            CSpellAbility ability;
            ability.m_nTargetType = kTargetSelf;
            ability.m_nLocation = 2;
            spell.m_abilities.push_back(ability);
            spell.m_abilityEffects.emplace_back();
            const std::vector<uint8_t> bytes = WriteSpellFile(spell);
            Install(std::string("override/") + file + ".spl", std::string(bytes.begin(), bytes.end()));
        }
        const std::vector<CStringTableSource> strings = {
            {"", "", 0, 0, false}, {"Ember", "", 0, 0, false}, {"Frost", "", 0, 0, false},
            {"Vigil", "", 0, 0, false}, {"Spent", "", 0, 0, false}};
        const std::vector<uint8_t> table = WriteStringTable(strings);
        Install("dialog.tlk", std::string(table.begin(), table.end()));
    }
    void SetUp() override {
        SpellBookTest::SetUp();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        SCreatureFile caster;
        caster.Identity(2, 1, 1, 1, 0, 1, 0x22).Level(9, 10).HitPoints(20, 20);
        caster.KnownSpell("SPWI301", 2, 1).KnownSpell("SPWI105", 0, 1).KnownSpell("SPWI106", 0, 1).KnownSpell("SPPR102", 0, 0);
        caster.Memorization(1, 2, 1, {"SPWI301"}).Memorization(1, 0, 2, {"SPWI105", "SPWI106"});
        caster.Memorization(0, 0, 1, {"SPPR102"});
        m_caster = Made(3, caster);
        m_caster->GetMemorizedWizardSpell(0, 1)->m_flags &= ~CCreatureMemorizedSpell::kReady;
        Run("keyNames = {[51] = 1, [52] = 2, [53] = 3, [54] = 4, [55] = 9} "
            "function findKeyNameById(id) if id == 56 then error('no name') end return keyNames[id] end");
        Game().m_nInterfaceState = -1;
        Game().m_selectedGroup.AddMember(*m_caster);
    }
    CGameSprite* m_caster = nullptr;
};

TEST_F(SpellKeyTest, ASpellKeyCastsTheMemorisedSpellOfItsName) {
    struct Case {
        int id;
        const char* cast;
    };
    for (const Case& c : {Case{51, "SPWI301"}, Case{52, "SPWI105"}, Case{53, "SPPR102"}, Case{54, ""}, Case{55, ""},
                          Case{56, ""}}) {
        m_caster->m_currentButton.Reset();
        World().RunKeyCommand(c.id, true);
        EXPECT_EQ(std::string(m_caster->m_currentButton.m_spellResRef.View()), c.cast) << c.id;
    }
    EXPECT_EQ(Eval("lastShownContextMenu"), "116");
}

}  // namespace test
