// Status triggers of the party, the area and the world: counts and sums over the character list
// with its members that cannot be looked up, items in slots and bags, spells, the area's name,
// flags, countdowns and allegiances, the conversation, the travel destination and the party AI,
// asked by hand-made records and by conditions compiled from source with the sample's lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "world/scripting/status_trigger_fixture.h"
#include "core/settings/script_state.h"
#include "creature/casting/creature_spells.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "script/script_compiler.h"
#include "support/test_paths.h"
#include "writers/item_writer.h"

namespace {

using test::IdOf;
using test::Nobody;
using test::Trigger;

// Builds a party, an area and two screens in memory, then puts numbered triggers to scripted
// objects and compares each answer with a table row. The fixture writes its item, bag, spell and
// slot files first, indexes them and sets up the rule book, so the tests just change party ids,
// stats, inventories or timers before asking. Rows hold a label, a trigger record and the expected
// answer, and go through one helper that asks the fixture's creature s unless another object is
// given. The last fixture adds identifier lists, compiles conditions from source and checks them
// against hand-made records.
constexpr const char* kPartyRowSlots = "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\nPACK 12 20 3 20 20\n";
// Matches SLOT in the PACK row above, whose LENGTH is 3, so the tests' slots 20 and 21 both lie
// inside that group. Change the two together.
constexpr int kPartyPackSlot = 20;

// Built from an iterator range, so zero bytes inside the binary records are kept; a construction
// from a C string would stop at the first one.
std::string PartyRowBytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One expectation. The label is printed when the row fails, and the compiled-source test also uses
// it as the condition text to compile, so there it must be valid script.
struct SPartyCase {
    const char* what;
    CScriptTrigger trigger;
    bool holds;
};

// The character list is s, oneCell and twoCells; the world screen and the world map exist.
class PartyTriggerTest : public test::StatusTriggerTest {
protected:
    // Order matters: the files are installed before dimmInit, and the rule book is made after it.
    // The rule book also has to exist before it is made active, and the screens before World() or
    // WorldMap() is used.
    void SetUp() override {
        StatusTriggerTest::SetUp();
        WriteItem("SWORD", 20, 0, 0);
        WriteItem("KEYSTONE", 34, 0, 10);  // unidentified unless the record says so
        WriteItem("BAG", CCreatureInventory::kItemTypeBag, 0, 0);
        WriteItem("POUCH", CCreatureInventory::kItemTypeBag, 0, 0);
        // The bag holds two unidentified keystones and the pouch one identified keystone. The item
        // tests rely on both numbers: one keystone in a slot plus the bag's two gives the 3 they
        // expect during a conversation.
        WriteBag("BAG", "KEYSTONE", 2, 0);
        WriteBag("POUCH", "KEYSTONE", 1, CItemInstance::kIdentified);
        SSpellFile spell;
        spell.m_header.m_nSpellType = 2;
        spell.m_header.m_nLevel = 2;
        spell.m_abilities.push_back(CSpellAbility());
        Install("override/SPPR201.spl", PartyRowBytes(WriteSpellFile(spell)));
        Install("override/ITMSLOTS.2da", kPartyRowSlots);
        dimmInit();
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        // The active rule book is a plain pointer to an object that Game() owns, so it has to be
        // withdrawn again in TearDown.
        SetActiveRuleBook(Game().m_ruleTables.get());
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
        // The name is chosen to begin with AR30, which 0x40DB looks for, and to be a full name for
        // 0x407E.
        m_area->m_resName = CResourceName("AR3012");
        Party({s->m_id, oneCell->m_id, twoCells->m_id});
    }
    void TearDown() override {
        // Withdrawn before the base fixture is torn down, so that the global pointer does not
        // outlast the rule book it refers to.
        SetActiveRuleBook(nullptr);
        StatusTriggerTest::TearDown();
    }

    void WriteItem(const char* name, uint16_t type, uint32_t flags, uint16_t lore) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_nMaxStack = 1;
        item.m_header.m_nLoreToIdentify = lore;
        Install(std::string("override/") + name + ".itm", PartyRowBytes(WriteItemFile(item)));
    }
    // Writes a container-type store with a single stock line under the same name as the bag's item
    // file. The shared name ties the held item to its contents, so each bag needs both a WriteItem
    // and a WriteBag call.
    void WriteBag(const char* name, const char* item, uint32_t count, uint32_t flags) {
        CStoreFileContents bag = MakeStore(CShop::kContainerType, 100, 100, 0);
        CStoreStockEntry entry;
        entry.m_name = CResourceName(item);
        entry.m_nCount = count;
        entry.m_dwFlags = flags;
        bag.m_stock = {entry};
        Install(std::string("override/") + name + ".sto", PartyRowBytes(WriteStoreFile(bag)));
    }
    // Fills all portrait places, with -1 in the unused ones, so a shorter list leaves nothing
    // behind from an earlier one. The count is the length of the given list and therefore includes
    // ids that can no longer be looked up.
    void Party(const std::vector<int32_t>& ids) {
        for (int i = 0; i < CVelGame::kPortraitPlaces; ++i)
            Game().m_aPortraitIds[i] = size_t(i) < ids.size() ? ids[size_t(i)] : -1;
        Game().m_nCharacterCount = int16_t(ids.size());
    }
    // An id the object-id table no longer knows.
    static int32_t GoneId() {
        CGameSprite gone;
        int32_t id = -1;
        // Add hands out the id through its reference argument. The entry is removed before the
        // local sprite is destroyed, so the table is not left pointing at it.
        GetObjectIdTable().Add(id, &gone);
        GetObjectIdTable().Remove(id);
        return id;
    }
    // Replaces whatever the slot held, and the inventory takes ownership. With the default flags
    // of 0 a keystone counts as unidentified; pass kIdentified for the opposite.
    static void Hold(CGameSprite& c, int slot, const char* name, uint32_t flags = 0) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, flags);
        c.m_inventory[slot] = std::move(item);
    }
    // Adds a ready copy at the tail of memorised list 1. The list receives the raw pointer, and
    // nothing here keeps another one to release it.
    static void Memorize(CGameSprite& c, const char* spell) {
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = CResourceName(spell);
        copy->m_flags = CCreatureMemorizedSpell::kReady;
        c.GetMemorizedList(1).AddTail(copy);
    }
    // A null object means s. The answer is narrowed to bool, so 0x0401 and 1 look the same here; a
    // test that cares about the exact bits has to call EvaluateStatusTrigger itself.
    bool Asks(const CScriptTrigger& trigger, CGameScriptedObject* object = nullptr) {
        return (object != nullptr ? *object : *s).EvaluateStatusTrigger(trigger);
    }
    // Uses EXPECT, so a failing row does not stop the ones after it. All rows share the state set
    // before the call, and a trigger that changes that state would affect later rows.
    void ExpectCases(std::initializer_list<SPartyCase> cases, CGameScriptedObject* object = nullptr) {
        for (const SPartyCase& c : cases) EXPECT_EQ(Asks(c.trigger, object), c.holds) << c.what;
    }
    CScreenWorld& World() { return *m_app->GetEngineWorld(); }
    CScreenWorldMap& WorldMap() { return *m_app->GetEngineWorldMap(); }
};

// Shorthand for triggers that need no object: the specifier is Nobody, so the answer has to come
// from P1, the text and the game's state.
CScriptTrigger PartyAsked(int16_t id, int32_t p1, const char* text = "") { return Trigger(id, p1, Nobody(), 0, 0, text); }

TEST_F(PartyTriggerTest, CountsAndSumsOverTheCharacterList) {
    // A member the table lost stands second; the third is dead.
    Party({s->m_id, GoneId(), oneCell->m_id, twoCells->m_id});
    // Adds the dead bit and leaves the other state bits alone. The dead member drops out of the
    // living count, 2 of 4, but its level and kills still go into the sums below.
    oneCell->GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
    s->GetActiveStats().m_nLevel1 = 6;
    oneCell->GetActiveStats().m_nLevel1 = 9;
    // Levels are 6 for s, 0 for the lost member, 9 for the dead one and max(3, 9) = 9 for this
    // one. That makes 24, and 24 / 4 = 6; dividing by the three members found would give 8, which
    // a row below rules out.
    twoCells->m_objectSpecifier.m_class = 7;  // two classes: the higher level counts
    twoCells->GetActiveStats().m_nLevel1 = 3;
    twoCells->GetActiveStats().m_nLevel2 = 9;
    // Stored as -1, the gold reads as 0xFFFFFFFF when unsigned. A signed comparison would make it
    // less than 100 and turn the answers of 0x404F and 0x4050 around.
    Game().m_nPartyGold = -1;
    // The largest signed value plus the other member's 1 gives 0x80000000. Read as signed that is
    // negative, so "above 5" holds just for an unsigned comparison.
    s->m_partyStatistics.m_nGameKills = 0x7FFFFFFF;
    oneCell->m_partyStatistics.m_nGameKills = 1;
    EXPECT_EQ(Game().GetPartyGameKills(), 0x80000000u);
    ExpectCases({
        {"0x406A the size counts the lost member", PartyAsked(0x406A, 4), true},
        {"0x406B size above 3", PartyAsked(0x406B, 3), true},
        {"0x406C size below 4", PartyAsked(0x406C, 4), false},
        {"0x40B8 the dead and the lost do not live", PartyAsked(0x40B8, 2), true},
        {"0x40B9 living above 2", PartyAsked(0x40B9, 2), false},
        {"0x40BA living below 3", PartyAsked(0x40BA, 3), true},
        {"0x404E gold is every bit set", PartyAsked(0x404E, -1), true},
        {"0x404F gold unsigned above 100", PartyAsked(0x404F, 100), true},
        {"0x4050 gold unsigned not below 100", PartyAsked(0x4050, 100), false},
        {"0x40D7 24 levels over 4 members", PartyAsked(0x40D7, 6), true},
        {"0x40D7 not over the 3 found", PartyAsked(0x40D7, 8), false},
        {"0x40D8 average above 5", PartyAsked(0x40D8, 5), true},
        {"0x40D9 average below 7", PartyAsked(0x40D9, 7), true},
        {"0x40F3 the kills", PartyAsked(0x40F3, int32_t(0x80000000u)), true},
        {"0x40F4 unsigned: above 5", PartyAsked(0x40F4, 5), true},
        {"0x40F5 unsigned: not below 5", PartyAsked(0x40F5, 5), false},
        {"0x40F5 unsigned: below -1", PartyAsked(0x40F5, -1), true},
    });

    // With no members the sums are 0, but an average has no divisor. Both average rows therefore
    // expect false, even for "equals 0" and "below 100", where an average taken as 0 would answer
    // true.
    Party({});
    ExpectCases({
        {"0x406A an empty list has 0", PartyAsked(0x406A, 0), true},
        {"0x40B8 nobody lives", PartyAsked(0x40B8, 0), true},
        {"0x40D7 no average of nobody", PartyAsked(0x40D7, 0), false},
        {"0x40D9 nor below anything", PartyAsked(0x40D9, 100), false},
        {"0x40F3 no kills", PartyAsked(0x40F3, 0), true},
        {"0x4042 nobody holds anything", PartyAsked(0x4042, 0, "SWORD"), false},
    });
}

// The members are searched in list order, so who holds what matters: s has nothing, oneCell a
// loose unidentified keystone, and twoCells the bag and the sword.
TEST_F(PartyTriggerTest, ItemsInSlotsAndBags) {
    Hold(*oneCell, kPartyPackSlot, "KEYSTONE");
    Hold(*twoCells, kPartyPackSlot, "BAG");
    Hold(*twoCells, kPartyPackSlot + 1, "SWORD", CItemInstance::kIdentified);
    ExpectCases({
        {"0x4042 in a slot", PartyAsked(0x4042, 0, "sword"), true},
        {"0x4042 inside a bag", PartyAsked(0x4042, 0, "KEYSTONE"), true},
        {"0x4042 nobody has it", PartyAsked(0x4042, 0, "POUCH"), false},
        {"0x40A9 the first holder's keystone is unidentified", PartyAsked(0x40A9, 0, "KEYSTONE"), false},
        {"0x40A9 the sword is identified", PartyAsked(0x40A9, 0, "SWORD"), true},
        {"0x407A one keystone outside a conversation", PartyAsked(0x407A, 1, "KEYSTONE"), true},
        {"0x407B not above one", PartyAsked(0x407B, 1, "KEYSTONE"), false},
    });
    // The bags are counted while a conversation runs, in either of its states.
    for (int32_t state : {386, 1282}) {
        // Now the bag's two keystones join the one in the slot: 1 + 2 = 3, so "equals 3" and
        // "below 4" hold. Outside a conversation the same inventory counted 1.
        Game().m_nInterfaceState = state;
        EXPECT_TRUE(Asks(PartyAsked(0x407A, 3, "KEYSTONE"))) << state;
        EXPECT_TRUE(Asks(PartyAsked(0x407C, 4, "KEYSTONE"))) << state;
    }
    // This state stays set for the rest of the test, so the later rows also run outside a
    // conversation.
    Game().m_nInterfaceState = 0x1016E;
    EXPECT_TRUE(Asks(PartyAsked(0x407A, 1, "KEYSTONE"))) << "a cutscene is no conversation";

    // A bag with identified ones counts for 0x40A9 when no slot holds the item first.
    oneCell->m_inventory[kPartyPackSlot].reset();
    EXPECT_FALSE(Asks(PartyAsked(0x40A9, 0, "KEYSTONE"))) << "the bag's keystones are not identified";
    // oneCell comes before twoCells in the list, so its pouch is reached before the bag with the
    // unidentified keystones.
    Hold(*oneCell, kPartyPackSlot, "POUCH");
    EXPECT_TRUE(Asks(PartyAsked(0x40A9, 0, "KEYSTONE"))) << "the pouch's keystone is";

    // A member the table lost: before the holder it ends 0x4042 and the count; 0x40A9 skips it.
    const int32_t gone = GoneId();
    // The lost member makes the count fail outright and does not yield 0: "equals 0" and "below 5"
    // are both expected false, though a count of 0 would satisfy both.
    Party({s->m_id, gone, twoCells->m_id});
    ExpectCases({
        {"0x4042 lost before the holder", PartyAsked(0x4042, 0, "SWORD"), false},
        {"0x407A lost before the holder", PartyAsked(0x407A, 0, "SWORD"), false},
        {"0x407C lost before the holder", PartyAsked(0x407C, 5, "SWORD"), false},
        {"0x40A9 skips the lost member", PartyAsked(0x40A9, 0, "SWORD"), true},
    });
    // With the holder first, the search succeeds before it gets to the lost id. Together with the
    // rows above this pins down that the order of the list decides.
    Party({twoCells->m_id, gone});
    EXPECT_TRUE(Asks(PartyAsked(0x4042, 0, "SWORD"))) << "lost after the holder";
}

TEST_F(PartyTriggerTest, ASpellSomeMemberCanCast) {
    const CScriptTrigger priestSpell = PartyAsked(0x40DA, 1201);  // "SPPR201"
    EXPECT_FALSE(Asks(priestSpell)) << "nobody memorised it";
    // The caster is the last of the three members, so the search has to go past two who have not
    // memorised the spell.
    Memorize(*twoCells, "SPPR201");
    EXPECT_TRUE(Asks(priestSpell));
    EXPECT_FALSE(Asks(PartyAsked(0x40DA, 2201))) << "another spell";
    // The caster still has the spell memorised, so the false answer comes from the lost id in
    // front of it, as with 0x4042.
    Party({s->m_id, GoneId(), twoCells->m_id});
    EXPECT_FALSE(Asks(priestSpell)) << "a member lost before the caster";
}

TEST_F(PartyTriggerTest, TheAreaAskedOfObjectsOfTheGameRunnerAndOfNoArea) {
    // The area type is stored low byte first, so 0x01 followed by 0x04 reads as 0x0401.
    m_area->m_header[CGameArea::kAreaTypeField] = 0x01;
    m_area->m_header[CGameArea::kAreaTypeField + 1] = 0x04;  // 0x0401
    CGameArea elsewhere;
    elsewhere.m_resName = CResourceName("AR0900");
    CGameScriptedObject& gameRunner = Scripted(ObjectKind::kGameScriptRunner, 0, 0, 1);
    // Standing area and visible area differ on purpose: names and type bits are expected from the
    // visible one, while the allegiance search 0x40DC is expected to use the area the runner
    // stands in, which is empty.
    gameRunner.m_pArea = &elsewhere;  // the runner stands in an area that is not on screen
    CGameSprite& adrift = Creature(200, 200, 3);
    adrift.m_pArea = nullptr;
    Creature(50, 50, 128, 2, 1);  // a neutral on the back layer
    // Asked of s. For the low byte, 0x180 & 0xFF = 0x80 = 128, so that row finds the same neutral
    // as the plain 128.
    ExpectCases({
        {"0x407E its own area, any case", PartyAsked(0x407E, 0, "ar3012"), true},
        {"0x407E a longer text is no area name", PartyAsked(0x407E, 0, "AR3012X"), false},
        {"0x407E another name", PartyAsked(0x407E, 0, "AR0900"), false},
        {"0x40DB AR30 begins the name", PartyAsked(0x40DB, 0), true},
        {"0x4086 the masked bits", PartyAsked(0x4086, 0x10400), true},
        {"0x4086 no bit in common", PartyAsked(0x4086, 0x0002), false},
        {"0x40DC a neutral on the back layer", PartyAsked(0x40DC, 128), true},
        {"0x40DC only P1's low byte", PartyAsked(0x40DC, 0x180), true},
        {"0x40DC a hostile on the main layer", PartyAsked(0x40DC, 255), true},
        {"0x40DC no such allegiance", PartyAsked(0x40DC, 127), false},
    });
    ExpectCases({
        {"0x407E the game runner asks the visible area", PartyAsked(0x407E, 0, "AR3012"), true},
        {"0x407E not the area it stands in", PartyAsked(0x407E, 0, "AR0900"), false},
        {"0x40DB the visible area", PartyAsked(0x40DB, 0), true},
        {"0x4086 the visible area", PartyAsked(0x4086, 0x1), true},
        {"0x40DC its own area: nobody there", PartyAsked(0x40DC, 128), false},
    },
                &gameRunner);
    ExpectCases({
        {"0x407E no area compares the empty name", PartyAsked(0x407E, 0, ""), true},
        {"0x407E no area is no named area", PartyAsked(0x407E, 0, "AR3012"), false},
        {"0x40DB no area", PartyAsked(0x40DB, 0), false},
        {"0x4086 no area", PartyAsked(0x4086, 0xFFFF), false},
        {"0x40DC no area", PartyAsked(0x40DC, 0), false},
        {"0x4083 no area", PartyAsked(0x4083, 0), false},
        {"0x40D5 no area", PartyAsked(0x40D5, 0), false},
    },
                &adrift);
    // 0x4086 answers the masked bits themselves, not 1.
    const struct {
        const char* what;
        CGameScriptedObject* object;
        int32_t p1, bits;
    } masked[] = {
        {"both bits", s, 0x0401, 0x0401},
        {"the low 16 bits of P1", s, 0x10400, 0x0400},
        {"no bit in common", s, 0x0002, 0},
        {"the game runner's visible area", &gameRunner, 0xFFFF, 0x0401},
        {"no area", &adrift, 0xFFFF, 0},
    };
    // Calls EvaluateStatusTrigger directly, since Asks would reduce the bits to true or false. For
    // example 0x10400 keeps 0x0400 of its low 16 bits, and 0x0401 & 0x0400 = 0x0400.
    for (const auto& m : masked) EXPECT_EQ(m.object->EvaluateStatusTrigger(PartyAsked(0x4086, m.p1)), m.bits) << m.what;
    Game().SetVisibleArea(5);  // an empty slot
    EXPECT_TRUE(Asks(PartyAsked(0x407E, 0, ""), &gameRunner)) << "no visible area: the empty name";
    EXPECT_FALSE(Asks(PartyAsked(0x40DB, 0), &gameRunner));
    // The runner belongs to the fixture and outlives this test body, whereas elsewhere is a local.
    // Clearing the pointer keeps the runner from referring to a destroyed area during teardown.
    gameRunner.m_pArea = nullptr;
}

TEST_F(PartyTriggerTest, EachCountdownHasItsPartInCombatAtRest) {
    // These two are not opposites. A finished cutscene or the dialogue cool-down prevents rest
    // without meaning combat, so both can be false at once.
    const CScriptTrigger atRest = PartyAsked(0x4083, 0), underway = PartyAsked(0x40D5, 0);
    EXPECT_EQ(m_area->m_nBattleTimer, -45) << "an area starts at rest";
    EXPECT_TRUE(Asks(atRest));
    EXPECT_FALSE(Asks(underway));
    struct Case {
        const char* what;
        int32_t battle, hold, cutsceneEnd, dialogCooldown;
        bool atRest, underway;
    };
    // Rest is a threshold and not an exact value: the last row has all four countdowns below their
    // resting values and still counts as at rest. The battle timer rests at -45, the other three
    // at 0.
    const Case cases[] = {
        {"the battle timer above -45", -44, 0, 0, 0, false, true},
        {"the second combat countdown running", -45, 1, 0, 0, false, true},
        {"the short countdown after a cutscene", -45, 0, 15, 0, false, false},
        {"the dialogue cool-down", -45, 0, 0, 6, false, false},
        {"everything run down below rest", -90, -3, -1, -1, true, false},
    };
    // Each row writes all four countdowns, so no row depends on what the one before it left.
    for (const Case& c : cases) {
        m_area->m_nBattleTimer = c.battle;
        m_area->m_nBattleHold = c.hold;
        World().m_aCounters[CScreenWorld::kCutsceneEndCounter] = c.cutsceneEnd;
        World().m_nDialogCooldown = c.dialogCooldown;
        EXPECT_EQ(Asks(atRest), c.atRest) << c.what;
        EXPECT_EQ(Asks(underway), c.underway) << c.what;
    }
    World().m_aCounters[CScreenWorld::kCutsceneEndCounter] = World().m_nDialogCooldown = 0;

    // The battle song starts the timer at 150; a P1 asks both of the area's countdowns.
    m_area->m_nBattleTimer = -45;
    m_area->PlaySong(CGameArea::kSongBattle, 3, 0);
    EXPECT_TRUE(Asks(underway));
    // PlaySong is expected to have brought the battle timer to 150; the second countdown is set by
    // hand to match, because the comparisons with a non-zero P1 need both to satisfy them.
    m_area->m_nBattleHold = 150;
    World().m_nDialogCooldown = 6;  // the world screen's part is only asked by P1 = 0
    ExpectCases({
        {"0x4083 both are 150", PartyAsked(0x4083, 150), true},
        {"0x4084 both below 151", PartyAsked(0x4084, 151), true},
        {"0x4085 both above 149", PartyAsked(0x4085, 149), true},
        {"0x4085 not above 150", PartyAsked(0x4085, 150), false},
    });
    // The battle timer is still 150 and the second countdown is now 20. "Below 100" fails on the
    // 150, "above 19" passes for both, and "above 20" fails on the 20.
    m_area->m_nBattleHold = 20;
    ExpectCases({
        {"0x4083 the second countdown differs", PartyAsked(0x4083, 150), false},
        {"0x4084 only one below 100", PartyAsked(0x4084, 100), false},
        {"0x4085 both above 19", PartyAsked(0x4085, 19), true},
        {"0x4085 only one above 20", PartyAsked(0x4085, 20), false},
    });
}

TEST_F(PartyTriggerTest, TheConversationTheTravelDestinationAndThePartyAI) {
    CDialogue& conversation = *World().m_pConversation;
    // The speaker is set while the conversation is still hidden, which shows that a matching id is
    // not enough until the shown flag is set as well.
    conversation.m_nSpeakerId = oneCell->m_id;
    const CScriptTrigger speaker = Trigger(0x40BC, 0, IdOf(*oneCell)), listener = Trigger(0x40BC, 0, IdOf(*twoCells));
    EXPECT_FALSE(Asks(speaker)) << "no conversation is shown";
    World().m_bConversationShown = 1;
    EXPECT_TRUE(Asks(speaker));
    EXPECT_FALSE(Asks(listener));
    EXPECT_FALSE(Asks(Trigger(0x40BC, 0, Nobody()))) << "no object";

    // An empty text accepts any destination but still needs one to be set. A given name is
    // compared without regard to case: "ar0200" matches AR0200.
    const CScriptTrigger anywhere = PartyAsked(0x40FB, 0), toGlade = PartyAsked(0x40FB, 0, "ar0200");
    EXPECT_FALSE(Asks(anywhere)) << "no destination";
    EXPECT_FALSE(Asks(toGlade));
    WorldMap().m_forcedDestination = CResourceName("AR0200");
    EXPECT_TRUE(Asks(anywhere));
    EXPECT_TRUE(Asks(toGlade));
    EXPECT_FALSE(Asks(PartyAsked(0x40FB, 0, "AR0201")));

    // The flag follows the toggle, which the interface's button reads back.
    lua_State* L = CreateScriptState();
    ASSERT_NE(L, nullptr);
    const CScriptTrigger ai = PartyAsked(0x40FC, 0);
    EXPECT_FALSE(Asks(ai));
    // ToggleAI returns the new value, 1 here and 0 on the second call, and the Lua global is
    // expected to hold the same number.
    EXPECT_EQ(Game().ToggleAI(), 1);
    EXPECT_TRUE(Asks(ai));
    lua_getglobal(L, "aiButtonToggle");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    EXPECT_EQ(Game().ToggleAI(), 0);
    EXPECT_FALSE(Asks(ai));
    lua_close(L);
    // lua_close has freed the state, so the global pointer is cleared to keep later code from
    // using it.
    g_pScriptState = nullptr;
}

// Conditions as a modder writes them, compiled with the sample's identifier lists.
class PartyTriggerSourceTest : public PartyTriggerTest {
protected:
    // The base SetUp has already run dimmInit, but the identifier lists are installed after that,
    // so it is run again to take them in.
    void SetUp() override {
        PartyTriggerTest::SetUp();
        InstallSampleIdentifierLists();
        dimmInit();
    }
};

TEST_F(PartyTriggerSourceTest, CompiledConditionsAnswerAsTheirRecords) {
    // The state is set so that each condition below has a definite answer: 250 gold is above 200,
    // three members of level 4 average 12 / 3 = 4, and 12 kills are above 11.
    Game().m_nPartyGold = 250;
    for (CGameSprite* member : {s, oneCell, twoCells}) member->GetActiveStats().m_nLevel1 = 4;
    Hold(*oneCell, kPartyPackSlot, "SWORD", CItemInstance::kIdentified);
    Memorize(*twoCells, "SPPR201");
    oneCell->m_partyStatistics.m_nGameKills = 12;
    m_area->m_header[CGameArea::kAreaTypeField] = 0x01;
    Creature(50, 50, 128, 2, 1);
    World().m_bConversationShown = 1;
    World().m_pConversation->m_nSpeakerId = oneCell->m_id;
    WorldMap().m_forcedDestination = CResourceName("AR0200");
    Game().m_bPartyAI = 1;
    // The first column is compiled as source, and the second is the record it should become. Rows
    // expected false are included so that an evaluator answering true to everything would fail.
    const SPartyCase statements[] = {
        {"PartySizeIs(3)", PartyAsked(0x406A, 3), true},
        {"PartySizeAbove(3)", PartyAsked(0x406B, 3), false},
        {"LivingPartySizeBelow(4)", PartyAsked(0x40BA, 4), true},
        {"PartyGoldAbove(200)", PartyAsked(0x404F, 200), true},
        {"PartyGoldBelow(200)", PartyAsked(0x4050, 200), false},
        {"PartyLevelIs(4)", PartyAsked(0x40D7, 4), true},
        {"PartyKillsAbove(11)", PartyAsked(0x40F4, 11), true},
        {"PartyHoldsItem(\"SWORD\")", PartyAsked(0x4042, 0, "SWORD"), true},
        {"PartyItemIdentified(\"SWORD\")", PartyAsked(0x40A9, 0, "SWORD"), true},
        {"PartyItemCountIs(\"SWORD\",1)", PartyAsked(0x407A, 1, "SWORD"), true},
        {"PartyItemCountAbove(\"SWORD\",1)", PartyAsked(0x407B, 1, "SWORD"), false},
        {"PartyCanCast(1201)", PartyAsked(0x40DA, 1201), true},
        {"AreaIs(\"AR3012\")", PartyAsked(0x407E, 0, "AR3012"), true},
        {"InSeriesThirtyArea()", PartyAsked(0x40DB, 0), true},
        {"AreaTypeHas(1)", PartyAsked(0x4086, 1), true},
        {"CombatCountdownIs(0)", PartyAsked(0x4083, 0), true},
        {"CombatUnderway()", PartyAsked(0x40D5, 0), false},
        {"AreaHoldsAllegiance(NEUTRAL)", PartyAsked(0x40DC, 128), true},
        {"IsSpeaking([COMPANION])", Trigger(0x40BC, 0, CObjectSpecifier(3, 0, 0, 0, 0, 0, 0, -1)), true},
        {"TravellingTo(\"AR0200\")", PartyAsked(0x40FB, 0, "AR0200"), true},
        {"PartyAIOn()", PartyAsked(0x40FC, 0), true},
    };
    for (const SPartyCase& statement : statements) {
        CScriptCompiler compiler;
        // Wraps the condition in the smallest full script, one block with one response, which is
        // why exactly one block and one trigger are expected afterwards.
        compiler.CompileScriptText(std::string("IF\n") + statement.what + "\nTHEN\nRESPONSE #100\nEmptyAction()\nEND\n");
        const CTextString& errors = compiler.m_errors;
        // These checks are ASSERTs because the lines after them index the first block and take its
        // front trigger. The first statement that fails to compile therefore ends the whole test.
        ASSERT_TRUE(errors.IsEmpty()) << statement.what << ": " << errors.c_str();
        ASSERT_EQ(compiler.m_script->m_blocks.size(), 1u) << statement.what;
        const CScriptCondition& condition = compiler.m_script->m_blocks[0]->m_condition;
        ASSERT_EQ(condition.m_triggers.size(), 1u) << statement.what;
        const CScriptTrigger& compiled = *condition.m_triggers.front();
        EXPECT_EQ(compiled.m_triggerID, statement.trigger.m_triggerID) << statement.what;
        EXPECT_EQ(compiled.m_parameter1, statement.trigger.m_parameter1) << statement.what;
        // Just the id and P1 are compared field by field. Text and object specifier are checked
        // through the answer, such as "SWORD" being found or [COMPANION] matching the speaker, and
        // the hand-made record must give the same answer.
        EXPECT_EQ(Asks(compiled), statement.holds) << statement.what;
        EXPECT_EQ(Asks(statement.trigger), statement.holds) << statement.what;
    }
}

}  // namespace
