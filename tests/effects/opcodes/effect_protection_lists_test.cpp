// The protection-list effects: one table of the entries each apply files through AddEffect and a
// recompute on creatures made by the writer; the removals by school and type with their lines and
// the item drop they undo; the restored spell, the protection rows and the refused strings and
// visuals; then real landings in an area (a turned spell flying back, the pools wearing down, the
// trap giving a spell back, an intercepted spell refused by name) and the kind lookups the rolls
// and the save read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/deflected_effect_list.h"
#include "effects/effect_list.h"
#include "effects/effects_fixture.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/display/message_display.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "world/area/game_area.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

namespace test {
namespace protection_lists {
namespace {

// Gives the protection effects creatures made in memory and compares what they leave in the
// derived statistics, the effect lists and the message queue. The fixture below installs the small
// string and rule tables the expectations depend on, and its helpers build creatures and effects,
// force a recompute and read queued messages back. Table tests turn the derived block into one
// text through Entries, while the landing tests put two creatures in an area and pass effects
// between them. In those, deflected effects must be processed first, then the messages, then both
// creatures recomputed. The string numbers start at 1, so entry 0 of the string table stays blank.
enum : int32_t { kQuietLine = 1, kUnnamedLine, kNamedLine, kRingName, kStringCount };

class ProtectionLists : public EffectsTest {
protected:
    // The strings are stored by their enum number, so a text reference seen in a message can be
    // traced back to one of these constants. Two of them carry the RESOURCE token, which is filled
    // in when the line is shown.
    void InstallFiles() override {
        std::vector<CStringTableSource> strings(kStringCount);
        strings[kQuietLine] = {"<RESOURCE> keeps it quiet", "", 0, 0, true};
        strings[kUnnamedLine] = {"Something keeps it quiet", "", 0, 0, true};
        strings[kNamedLine] = {"<RESOURCE> holds", "", 0, 0, true};
        strings[kRingName] = {"Reed ring", "", 0, 0, false};
        Install("dialog.tlk", Text(WriteStringTable(strings)));
        // The OVERRIDE row is what the item-drop test relies on: group 13 starts at slot 14 and is
        // 1 long, so emptying group 13 must clear m_inventory[14] and nothing beside it.
        Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                                         "WEAPONS 14 3 4 3 3\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\n");
        SItemFile ring;
        // One ring has an identified name and the other is a default item without one. The lines
        // of effect 324 differ by exactly this, so VMNONAME must stay unnamed.
        ring.m_header.m_nIdentifiedName = kRingName;
        Install("override/VMRING.itm", Text(WriteItemFile(ring)));
        Install("override/VMNONAME.itm", Text(WriteItemFile(SItemFile())));
    }
    // The base set-up runs first because the game and the string table used here come from it. The
    // world timer is stopped so that time does not move under the tests; the interception test
    // turns it on for itself.
    void SetUp() override {
        EffectsTest::SetUp();
        m_nSavedMode = g_nEngineMode;
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        // The remap needs 0x81 entries for its highest index, 0x80, to fit. Entries not set here
        // point to string 0, which is blank.
        std::vector<int32_t> remap(0x81, 0);
        remap[0x73] = kUnnamedLine;
        remap[0x74] = kNamedLine;
        remap[0x80] = kQuietLine;
        table.SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
        CRuleBook& rules = Game().GetRuleBook();
        // The removal tests read their line numbers from here: school 2 gives -1, school 3 gives
        // 103, and a school past the last row, such as 7, gives the table's default of 0.
        rules.m_tabMSCHOOL.ParseText("2DA V1.0\n0\n    STRREF\n0 100\n1 101\n2 -1\n3 103\n");
        // Type 1 gives 201 and type 2 gives 202. These are kept apart from the school numbers
        // around 100, so a removal that read the wrong table would show a number from the other
        // range.
        rules.m_tabMSECTYPE.ParseText("2DA V1.0\n-1\n    STRREF\n0 200\n1 201\n2 202\n");
        // Rows: the race is the value; a party member (never here); the rogue's condition.
        rules.m_tabSPLPROT.ParseText("2DA V1.0\n0\n STAT VALUE RELATION\n0 268 -1 1\n1 266 1 1\n2 265 0 0\n");
    }
    // Restores the engine mode, which is a global and would otherwise carry over into later tests,
    // and drops queued messages while the application object still exists.
    void TearDown() override {
        g_nEngineMode = m_nSavedMode;
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    // A creature of the writer's: class 2 at level 3, race 1, every save 12, refreshed once.
    CGameSprite& Made(uint8_t race = 1, uint8_t cls = 2, uint8_t level = 3) {
        CGameSprite& c = *NewCreature();
        SCreatureFile file;
        file.HitPoints(30, 40).Identity(128, 1, race, cls, 0, 1, 0x11).Level(level, 20).Abilities(17, 12, 12, 12, 17, 12);
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        // Statistics 9 to 13 are the five saves. All are set to the same 12, so a save test can
        // work out its threshold without knowing the class tables.
        for (int32_t save = 9; save <= 13; ++save) EXPECT_TRUE(c.SetStoredStat(save, 12));
        Recompute(c);
        return c;
    }
    // Raises the changed flag first, so the refresh is asked for even when the test altered an
    // effect or a statistic by hand and nothing else raised the flag.
    static void Recompute(CGameSprite& c) {
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    }
    // Returns a raw pointer that the caller must place: either AddEffect or a list takes it, or
    // the test wraps it in a unique_ptr when it applies the effect directly. The default source of
    // -1 stands for no source creature.
    static CActiveEffect* Effect(uint16_t opcode, int32_t p1, int32_t p2, int32_t sourceId = -1) {
        CEffectBlock r = Record(opcode, 0, 600);
        r.m_nParam1 = p1;
        r.m_nParam2 = p2;
        return CActiveEffect::Create(r, kNone, sourceId, kNone, -1);
    }
    template <class T>
    std::vector<const T*> Queued() const {
        // The pointers are borrowed from the router's queue, in queue order. They must not be used
        // after Clear or ProcessMessages, so tests read them before either call.
        std::vector<const T*> found;
        const CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const T*>(router.GetQueued(i))) found.push_back(m);
        return found;
    }
    void Clear() { m_app->GetMessageRouter().DeleteQueuedMessages(); }
    // Counts over both the timed and the equipped list, since the item-drop test files its effect
    // in the equipped one. A count also shows a duplicate, which a plain search for the opcode
    // would hide.
    static int Held(const CGameSprite& c, int opcode) {
        int n = 0;
        for (const CEffectList* list : {&c.m_timedEffects, &c.m_equippedEffects})
            for (const CActiveEffect* e : list->GetEffects()) n += e->m_body.m_nOpcode == opcode;
        return n;
    }
    int m_nSavedMode = 1;
};

// What a derived block holds, read as one line for the table.
std::string Entries(const CCreatureStats& s) {
    // Parts are joined by one space and an empty block gives an empty string, so a row can expect
    // "" for nothing filed. The order follows the calls below, not the order in which effects were
    // applied.
    std::string out;
    const auto add = [&](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
    // Prints the seven specifier bytes and then the value. Kinds 2 to 8 fill the byte at position
    // kind minus 1: kind 3 with 115 gives 0,115,0,0,0,0,0 and kind 8 with 20 gives 0,0,0,0,0,0,20.
    const auto specifiers = [&](const char* name, const CStatSpecifierList<CSpecifierValueRecord>& list) {
        // Next returns the current record and moves the position on, so the loop header has no
        // step of its own. Adding one would skip every second record.
        for (CPointerList::Position p = list.GetHeadPosition(); p;) {
            const CSpecifierValueRecord* r = list.Next(p);
            const CObjectSpecifier& k = r->m_specifier;
            add(std::string(name) + "{" + std::to_string(k.m_EA) + "," + std::to_string(k.m_general) + "," +
                std::to_string(k.m_race) + "," + std::to_string(k.m_class) + "," + std::to_string(k.m_specific) + "," +
                std::to_string(k.m_gender) + "," + std::to_string(k.m_alignment) + ":" + std::to_string(r->m_nValue) +
                "}");
        }
    };
    specifiers("hit", s.m_toHitBonuses);
    specifiers("damage", s.m_damageBonuses);
    specifiers("protect", s.m_toHitProtections);
    // The four digits after the colon are the match flags in the order opcode, second parameter,
    // first parameter, resource. The two parameter flags are therefore swapped against the values
    // printed before them: 0100 matches on the second parameter and 0010 on the first.
    const auto effects = [&](const char* name, const CStatObjectList<CActiveEffect>& list) {
        for (CPointerList::Position p = list.GetHeadPosition(); p;) {
            const CActiveEffect* e = list.Next(p);
            const CEffectBody& b = e->m_body;
            add(std::string(name) + "{" + std::to_string(b.m_nOpcode) + "," + std::to_string(b.m_nParam1) + "," +
                std::to_string(b.m_nParam2) + "," + std::string(b.m_resource.View()) + ":" +
                std::to_string(e->m_nMatchOpcode) + std::to_string(e->m_nMatchParam2) +
                std::to_string(e->m_nMatchParam1) + std::to_string(e->m_nMatchResource) + "}");
        }
    };
    effects("immune", s.m_effects2);
    effects("turn", s.m_effects10);
    // Takes the list generically, so it serves any list whose records carry a resource and a
    // value.
    const auto resources = [&](const char* name, const auto& list) {
        for (CPointerList::Position p = list.GetHeadPosition(); p;) {
            const auto* r = list.Next(p);
            add(std::string(name) + "{" + std::string(r->m_resource.View()) + "," + std::to_string(r->m_nValue) + "}");
        }
    };
    resources("items", s.m_resourceEffects7);
    resources("items2", s.m_resourceEffects14);
    const auto keyed = [&](const char* name, const CStatRecordList<CKeyedEffectRecord>& list) {
        for (CPointerList::Position p = list.GetHeadPosition(); p;) {
            const CKeyedEffectRecord* r = list.Next(p);
            add(std::string(name) + "{" + std::to_string(r->m_nKey) + "," + std::to_string(r->m_nValue) + "}");
        }
    };
    keyed("types", s.m_keyedEffects8);
    keyed("types2", s.m_keyedEffects15);
    // These lists hold plain numbers in place of records, so the value is read at the position and
    // GetNext advances it in the loop header.
    const auto values = [&](const char* name, const CPointerList& list) {
        for (CPointerList::Position p = list.GetHeadPosition(); p; list.GetNext(p))
            add(std::string(name) + "{" + std::to_string(ValueAt(list, p)) + "}");
    };
    values("projectiles", s.m_list9);
    // The names follow the index of m_lists13, which effects 202, 203, 204 and 205 fill in that
    // order. Reordering them would make the table blame the wrong effect.
    const char* schoolLists[] = {"turnSchool", "turnType", "refuseSchool", "refuseType"};
    for (int i = 0; i < 4; ++i) values(schoolLists[i], s.m_lists13[i]);
    for (int level = 0; level < 10; ++level)
        if (s.m_nRecord10b[level]) add("turnLevel{" + std::to_string(level) + "}");
    // Each level owns two neighbouring numbers, at level * 2 and level * 2 + 1. For 200 with
    // amount 2 at level 1 these are 1 and 2, printed as turnPool{1:1,2}. A level is shown when
    // either number is set, so a half-written pair does not go unnoticed.
    const auto pools = [&](const char* name, const int32_t* pairs) {
        for (int level = 0; level < 10; ++level)
            if (pairs[level * 2] != 0 || pairs[level * 2 + 1] != 0)
                add(std::string(name) + "{" + std::to_string(level) + ":" + std::to_string(pairs[level * 2]) + "," +
                    std::to_string(pairs[level * 2 + 1]) + "}");
    };
    pools("turnPool", s.m_nRecord20a);
    pools("deflectPool", s.m_nRecord20b);
    pools("trapPool", s.m_nRecord20c);
    // Like the resource lists above, but with the record's flag as a third number. That flag
    // separates an entry of 206 or 207, which has 0, from one of 318 or 324, which has 1.
    const auto flagged = [&](const char* name, const CStatRecordList<CResourceValueRecord>& list) {
        for (CPointerList::Position p = list.GetHeadPosition(); p;) {
            const CResourceValueRecord* r = list.Next(p);
            add(std::string(name) + "{" + std::string(r->m_resource.View()) + "," + std::to_string(r->m_nValue) + "," +
                std::to_string(r->m_nFlag) + "}");
        }
    };
    flagged("refuseSpell", s.m_resourceLists[0]);
    flagged("turnSpell", s.m_resourceLists[1]);
    // The index order of m_pairLists matches effects 223, 226, 227 and 228.
    const char* pairLists[] = {"schoolDeflect", "typeDeflect", "schoolTurn", "typeTurn"};
    for (int i = 0; i < 4; ++i)
        for (CPointerList::Position p = s.m_pairLists[i].GetHeadPosition(); p;) {
            const CStatPair* r = s.m_pairLists[i].Next(p);
            add(std::string(pairLists[i]) + "{" + std::to_string(r->m_nFirst) + "," + std::to_string(r->m_nSecond) + "}");
        }
    return out;
}

// One row of the table: what goes into the effect and what must come out. The fields up to entries
// are given in every row; held is left out except where the effect must be gone.
struct SEntryCase {
    const char* name;
    uint16_t opcode;
    int32_t param1, param2, param3 = 0, special = 0;
    const char* resource = "";
    // The derived block's entries after one and after two recomputes ("" for none), and whether
    // the effect is still held then.
    const char* entries;
    bool held = true;
};

// Two rows need working out. For 198, 0x1000C keeps its low 16 bits, 0x000C, so the entry names
// opcode 12. For 318, the first parameter is compared with the creature's race through row 0: 1
// equals the race that Made gives by default and files the entry, while 2 does not and the effect
// ends.
TEST_F(ProtectionLists, EachApplyFilesItsEntryOnEveryPass) {
    const SEntryCase cases[] = {
        {"169 refuses the icon by its second parameter", 169, 0, 38, 0, 0, "", "immune{142,0,38,:0100}"},
        {"178 kind 3 value 115 with third parameter 2", 178, 115, 3, 2, 0, "", "hit{0,115,0,0,0,0,0:2}"},
        {"178 takes special for a zero third parameter", 178, 115, 3, 0, 4, "", "hit{0,115,0,0,0,0,0:4}"},
        {"178 kind 9: the empty specifier", 178, 7, 9, 3, 0, "", "hit{0,0,0,0,0,0,0:3}"},
        {"178 kind 2 to 8 set their own byte", 178, 20, 8, 1, 0, "", "hit{0,0,0,0,0,0,20:1}"},
        {"179 kind 4", 179, 4, 4, 6, 0, "", "damage{0,0,4,0,0,0,0:6}"},
        {"180 list 0", 180, 1234, 0, 0, 0, "VMRING", "items{VMRING,1234}"},
        {"180 list 1", 180, 1234, 1, 0, 0, "VMRING", "items2{VMRING,1234}"},
        {"181 list 0 keeps special", 181, 20, 0, 0, 55, "", "types{20,55}"},
        {"181 list 2", 181, 20, 2, 0, 55, "", "types2{20,55}"},
        {"197 files the projectile", 197, 0, 6, 0, 0, "", "projectiles{6}"},
        {"198 turns the opcode's low 16 bits", 198, 0, 0x1000C, 0, 0, "", "turn{12,0,0,:1000}"},
        {"199 level 3", 199, 3, 0, 0, 0, "", "turnLevel{3}"},
        {"199 level 10 files nothing", 199, 10, 0, 0, 0, "", ""},
        {"199 a negative level files nothing", 199, -1, 0, 0, 0, "", ""},
        {"200 two levels at level 1", 200, 2, 1, 0, 0, "", "turnPool{1:1,2}"},
        {"200 with 0 is gone at its first apply", 200, 0, 1, 0, 0, "", "", false},
        {"200 at level 10 stays and files nothing", 200, 2, 10, 0, 0, "", ""},
        {"201 at level 9", 201, 3, 9, 0, 0, "", "deflectPool{9:1,3}"},
        {"259 at level 2", 259, 4, 2, 0, 0, "", "trapPool{2:1,4}"},
        {"259 with 0 is gone", 259, 0, 2, 0, 0, "", "", false},
        {"202 school", 202, 0, 5, 0, 0, "", "turnSchool{5}"},
        {"203 type", 203, 0, 6, 0, 0, "", "turnType{6}"},
        {"204 school", 204, 0, 7, 0, 0, "", "refuseSchool{7}"},
        {"205 type", 205, 0, 8, 0, 0, "", "refuseType{8}"},
        {"206 with a string", 206, 99, 0, 0, 0, "VMBOLT", "refuseSpell{VMBOLT,99,0}"},
        {"206 with 0 files -1", 206, 0, 0, 0, 0, "VMBOLT", "refuseSpell{VMBOLT,-1,0}"},
        {"207", 207, 5, 5, 0, 0, "VMBOLT", "turnSpell{VMBOLT,-1,0}"},
        {"219 files value 2", 219, 4, 4, 9, 0, "", "protect{0,0,4,0,0,0,0:2}"},
        {"223 school 2 amount 3", 223, 3, 2, 0, 0, "", "schoolDeflect{2,3}"},
        {"226", 226, 3, 2, 0, 0, "", "typeDeflect{2,3}"},
        {"227", 227, 3, 2, 0, 0, "", "schoolTurn{2,3}"},
        {"228", 228, 3, 2, 0, 0, "", "typeTurn{2,3}"},
        {"228 with 0 is gone", 228, 0, 2, 0, 0, "", "", false},
        {"267 refuses the string", 267, 77, 0, 0, 0, "", "immune{139,77,0,:0010}"},
        {"296 refuses the visual", 296, 0, 0, 0, 0, "VMGLOW", "immune{215,0,0,VMGLOW:0001}"},
        {"318 on a row that holds", 318, 1, 0, 0, 0, "VMCONE", "refuseSpell{VMCONE,-1,1}"},
        {"318 on a row that fails is gone", 318, 2, 0, 0, 0, "VMCONE", "", false},
    };
    for (const SEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new creature for each row keeps entries of earlier rows out of the comparison, which
        // is of the whole text.
        CGameSprite& creature = Made();
        CEffectBlock r = Record(c.opcode, 0, 600);
        r.m_nParam1 = c.param1;
        r.m_nParam2 = c.param2;
        r.m_nSpecial = c.special;
        r.m_resource = CResourceName(c.resource);
        CActiveEffect* effect = Make(r);
        effect->m_body.m_nParam3 = c.param3;
        creature.AddEffect(effect, CGameSprite::kTimedEffects, 0, 0);
        // The second pass shows that the derived lists are rebuilt and not added to. If old
        // entries survived, the row for 197 would read projectiles{6} projectiles{6}; if the
        // effect filed its entry just once, the text would be empty.
        for (int pass = 0; pass < 2; ++pass) {
            Recompute(creature);
            EXPECT_EQ(Entries(creature.GetActiveStats()), c.entries) << "pass " << pass;
            EXPECT_EQ(Held(creature, c.opcode), c.held ? 1 : 0) << "pass " << pass;
        }
        // The special value is not merely used for the entry: it is written into the effect's own
        // third parameter, so the effect carries 4 from then on.
        if (c.opcode == 178 && c.special != 0) EXPECT_EQ(creature.m_timedEffects.FindByOpcode(178)->m_body.m_nParam3, 4);
        EXPECT_TRUE(Queued<CMessageDisplayText>().empty()) << "no unimplemented line";
        Clear();
    }
}

TEST_F(ProtectionLists, AKindNineEntryFitsACreatureOfEveryKind) {
    CGameSprite& holder = Made();
    holder.AddEffect(Effect(178, 0, 9), CGameSprite::kTimedEffects, 0, 0);
    // Effect fills just the first two parameters, so the third is set on the listed effect, before
    // the recompute that files the entry.
    holder.m_timedEffects.FindByOpcode(178)->m_body.m_nParam3 = 3;
    Recompute(holder);
    // Sixteen combinations of race and class are tried against one holder. A specifier whose bytes
    // are all 0 restricts nothing, so each lookup returns the value 3.
    for (const uint8_t race : {1, 2, 4, 7})
        for (const uint8_t cls : {1, 2, 5, 12}) {
            const CGameSprite& other = Made(race, cls);
            EXPECT_EQ(SpecifierValueListLookup(holder.GetActiveStats().m_toHitBonuses, other.m_objectSpecifier), 3)
                << int(race) << " " << int(cls);
        }
}

// The effects a removal finds, with what stays.
struct SRemovalCase {
    // The power and key become the removal's first and second parameters; the key is a school for
    // 220 and 229 and a type for 221 and 230. Each held effect states by itself whether it
    // survives.
    const char* name;
    uint16_t opcode;
    int32_t power, key;
    struct SHeld {
        uint8_t school, type, power;
        uint16_t timing;
        const char* source;
        bool stays;
    };
    std::vector<SHeld> held;
    int32_t line;  // the line's number, or 0 for none
};

// In the row for 229 the limit is power 3, so the VMB effect of power 4 is out of reach and the
// strongest one left is VMB at 3. All VMB effects of the school up to power 3 then go, including
// the one of power 1, while VMA at power 2 stays. By contrast, 220 takes every match up to the
// limit except those with timing 9.
TEST_F(ProtectionLists, RemovalsBySchoolAndTypeTakeWhatTheRowsSay) {
    const SRemovalCase cases[] = {
        {"220 school 2 power 3 spares timing 9 and power 4", 220, 3, 2,
         {{2, 0, 3, 0, "VMA", false}, {2, 0, 3, 9, "VMA", true}, {2, 0, 4, 0, "VMA", true}, {1, 0, 1, 0, "VMA", true}},
         -1},
        {"229 takes only the strongest spell's effects, timing 9 too", 229, 3, 2,
         {{2, 0, 2, 0, "VMA", true}, {2, 0, 3, 0, "VMB", false}, {2, 0, 3, 9, "VMB", false}, {2, 0, 4, 0, "VMB", true},
          {2, 0, 1, 0, "VMB", false}},
         -1},
        {"220 school 3 shows its row's number", 220, 5, 3, {{3, 0, 1, 0, "VMA", false}}, 103},
        {"221 with nothing of the type is silent", 221, 9, 1, {{0, 2, 1, 0, "VMA", true}}, 0},
        {"221 type 2 shows 202", 221, 9, 2, {{0, 2, 1, 0, "VMA", false}}, 202},
        {"230 takes the strongest of the type", 230, 9, 1,
         {{0, 1, 5, 0, "VMA", false}, {0, 1, 2, 0, "VMB", true}}, 201},
        {"220 past the table's rows reads its default", 220, 9, 7, {{7, 0, 1, 0, "VMA", false}}, 0},
    };
    for (const SRemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = Made();
        std::vector<CActiveEffect*> effects;
        for (const SRemovalCase::SHeld& h : c.held) {
            CActiveEffect* e = Effect(0, 1, 0);
            e->m_body.m_nSchool = h.school;
            e->m_body.m_nSecondaryType = h.type;
            e->m_body.m_nPower = h.power;
            e->m_body.m_nTiming = h.timing;
            e->m_body.m_nSourceType = 1;
            e->m_body.m_sourceResource = CResourceName(h.source);
            // The effect goes straight into the list without AddEffect, so it is not applied and
            // the removal is the one thing under test. The list takes ownership.
            creature.m_timedEffects.AddTail(e);
            // Kept for identity. After the removal some of these may point to deleted effects, so
            // they are compared with what is left and not dereferenced.
            effects.push_back(e);
        }
        Clear();
        // The removal is applied by hand and belongs to the test, not to a list, so its flags can
        // still be read after it has finished.
        std::unique_ptr<CActiveEffect> removal(Effect(c.opcode, c.power, c.key));
        EXPECT_EQ(removal->ApplyEffect(&creature), 1);
        EXPECT_EQ(removal->m_bDone, 1);
        EXPECT_EQ(removal->m_bRerun, 1);
        EXPECT_EQ(creature.m_bPartsChanged, 1);
        const auto left = creature.m_timedEffects.GetEffects();
        for (size_t i = 0; i < effects.size(); ++i)
            EXPECT_EQ(std::find(left.begin(), left.end(), effects[i]) != left.end(), c.held[i].stays) << "effect " << i;
        const auto lines = Queued<CMessageDisplayStringRef>();
        // An expected number of 0 covers two cases. For 221 it means that nothing was removed and
        // no line appears; for 220 with school 7 a line does appear, with reference 0 from the
        // table's default. The opcode tells them apart.
        if (c.line == 0 && c.opcode == 221) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0]->m_nTextRef, c.line);
            EXPECT_EQ(lines[0]->m_nTextColour, 0xBED7D7u);
        }
        Clear();
    }
}

TEST_F(ProtectionLists, ARemovedItemDropGivesTheOverrideSlotBack) {
    CGameSprite& creature = Made();
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(CResourceName("VMRING"), 1, 1, 1, 0, 0);
    // Slot 14 is the one that the OVERRIDE row of the installed ITMSLOTS table assigns to group
    // 13.
    creature.m_inventory[14] = std::move(item);
    CActiveEffect* drop = Effect(112, 0, 0);
    drop->m_body.m_nSchool = 4;
    drop->m_body.m_nPower = 1;
    // Filed in the equipped list, so the test also proves that a removal by school searches there
    // and not just among the timed effects.
    creature.m_equippedEffects.AddTail(drop);
    std::unique_ptr<CActiveEffect> removal(Effect(220, 1, 4));
    removal->ApplyEffect(&creature);
    EXPECT_EQ(Held(creature, 112), 0);
    EXPECT_EQ(creature.m_inventory[14], nullptr) << "group 13 emptied";

    // Nothing of the school: no line, only the flags.
    Clear();
    // A second, identical removal finds nothing. The queue was cleared before it because the first
    // removal had queued a line of its own.
    std::unique_ptr<CActiveEffect> again(Effect(220, 1, 4));
    again->ApplyEffect(&creature);
    EXPECT_TRUE(Queued<CMessageDisplayStringRef>().empty());
    EXPECT_EQ(again->m_bDone, 1);
}

TEST_F(ProtectionLists, TheRestoredSpellIsTheHighestUsedOneAndOnlyOne) {
    struct SCase {
        const char* name;
        int32_t param1, param2;
        std::vector<int> usedLevels;  // one used copy at each
        std::vector<int> restored;    // the levels restored
    };
    // The search starts at the first parameter, capped at 9 for wizards and 7 for priests, goes
    // down and stops at the first used copy. Wizard 12 with used copies at 9 and 2 restores 9
    // alone; wizard 3 with copies at 5 and 1 never reaches 5 and restores 1.
    const SCase cases[] = {
        {"wizard 12 searches from level 9", 12, 0, {9, 2}, {9}},
        {"wizard 3 takes level 3 before level 2", 3, 0, {2, 3}, {3}},
        {"wizard 3 passes by level 5", 3, 0, {5, 1}, {1}},
        {"priest 9 searches from level 7", 9, 1, {7}, {7}},
        {"kind 2 restores nothing", 9, 2, {1}, {}},
        {"level 0 restores nothing", 0, 0, {1}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& creature = Made();
        const bool priest = c.param2 == 1;
        std::vector<CCreatureMemorizedSpell*> copies;
        for (int level : c.usedLevels) {
            // A new copy does not have its ready flag set, which is what makes it count as used.
            // The creature's list holds it, and the test keeps the pointer to read the flag
            // afterwards.
            auto* copy = new CCreatureMemorizedSpell;
            copy->m_resRef = CResourceName(("VMSPL" + std::to_string(level)).c_str());
            (priest ? creature.m_memorizedPriestSpells : creature.m_memorizedWizardSpells)[level - 1].AddTail(copy);
            copies.push_back(copy);
            (priest ? creature.m_derivedStats->m_spellTable7 : creature.m_derivedStats->m_spellTable9)[level - 1].m_nValue = 1;
        }
        // Applied directly, with no recompute in between, so the slot counts written by hand into
        // the derived tables above are still there when the effect reads them.
        std::unique_ptr<CActiveEffect> restore(Effect(261, c.param1, c.param2));
        EXPECT_EQ(restore->ApplyEffect(&creature), 1);
        EXPECT_EQ(restore->m_bDone, 1);
        // Every copy is checked, not just the expected one, so restoring a second spell or the
        // wrong level fails the test.
        for (size_t i = 0; i < copies.size(); ++i) {
            const bool expected = std::find(c.restored.begin(), c.restored.end(), c.usedLevels[i]) != c.restored.end();
            EXPECT_EQ((copies[i]->m_flags & CCreatureMemorizedSpell::kReady) != 0, expected) << "level " << c.usedLevels[i];
        }
    }
}

TEST_F(ProtectionLists, TheProtectionRowSpeaksOncePerEffectAndOnlyAs324) {
    struct SCase {
        const char* name;
        uint16_t opcode;
        int32_t row;
        int32_t sourceType;
        const char* source;
        const char* line;  // null: none
    };
    const SCase cases[] = {
        {"318 never speaks", 318, 0, 2, "VMRING", nullptr},
        {"324 names the item", 324, 0, 2, "VMRING", "Reed ring keeps it quiet"},
        {"324 without a name shows nothing on another row", 324, 0, 2, "VMNONAME", nullptr},
        {"324 without a source: the plain line", 324, 0, 0, "", "<RESOURCE> keeps it quiet"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The token is kept in the game and not in the creature. Without this reset, the name from
        // an earlier case could appear in the line of a case that has no source.
        Game().SetToken("RESOURCE", "");
        CGameSprite& creature = Made();
        CEffectBlock r = Record(c.opcode, 0, 600);
        r.m_nParam1 = 1;  // the race the row asks
        r.m_nParam2 = c.row;
        r.m_resource = CResourceName("VMCONE");
        CActiveEffect* effect = Make(r);
        effect->m_body.m_nSourceType = c.sourceType;
        effect->m_body.m_sourceResource = CResourceName(c.source);
        Clear();
        // The last argument of 1 applies the effect at once, and the two recomputes apply it twice
        // more. One line after three applies shows that the effect remembers having spoken.
        creature.AddEffect(effect, CGameSprite::kTimedEffects, 0, 1);
        Recompute(creature);
        Recompute(creature);
        EXPECT_EQ(Entries(creature.GetActiveStats()), "refuseSpell{VMCONE,-1,1}");
        const auto lines = Queued<CMessageDisplayText>();
        if (c.line == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u) << "once, though applied three times";
            EXPECT_EQ(std::string(lines[0]->m_text.c_str()).find("keeps it quiet") != std::string::npos, true);
            // The full text is compared for item sources, where the token has a known name. For
            // the case without a source, the check above looks at the fixed part of the line
            // alone.
            if (c.sourceType == 2) EXPECT_STREQ(lines[0]->m_text.c_str(), c.line);
            EXPECT_EQ(lines[0]->m_nTextColour, 0xBED7D7u);
        }
    }
    // The rogue's row: a named source holds, an unnamed one gets its own line.
    CGameSprite& rogue = Made(1, 4, 9);
    rogue.m_nCreatureByte = 20;
    Recompute(rogue);
    // Confirms first that row 2 holds for this creature. Otherwise a missing line below could come
    // from a failed condition and say nothing about the naming.
    ASSERT_TRUE(Game().GetRuleBook().CheckSpellProtection(2, &rogue, nullptr, 0));
    // Row 2 uses other strings than row 0: a named item gives the "holds" line, and an unnamed one
    // gives the plain line where row 0 stays silent.
    for (const char* source : {"VMRING", "VMNONAME"}) {
        Clear();
        CEffectBlock r = Record(324, 0, 600);
        r.m_nParam2 = 2;
        CActiveEffect* effect = Make(r);
        effect->m_body.m_nSourceType = 2;
        effect->m_body.m_sourceResource = CResourceName(source);
        rogue.AddEffect(effect, CGameSprite::kTimedEffects, 0, 1);
        const auto lines = Queued<CMessageDisplayText>();
        ASSERT_EQ(lines.size(), 1u) << source;
        // The source is compared through std::string because comparing two character pointers
        // would test addresses and not text.
        EXPECT_STREQ(lines[0]->m_text.c_str(), source == std::string("VMRING") ? "Reed ring holds" : "Something keeps it quiet");
    }
}

TEST_F(ProtectionLists, RefusedStringsAndVisualsStopTheirEffectsOnly) {
    CGameSprite& creature = Made();
    creature.AddEffect(Effect(267, 77, 0), CGameSprite::kTimedEffects, 0, 0);
    CEffectBlock visual = Record(296, 0, 600);
    visual.m_resource = CResourceName("VMGLOW");
    creature.AddEffect(Make(visual), CGameSprite::kTimedEffects, 0, 0);
    Recompute(creature);
    // Arrivals that last: an all-zero arrival would equal the pattern itself.
    const auto lands = [&](uint16_t opcode, int32_t p1, const char* resource) {
        CEffectBlock r = Record(opcode, 0, 6);
        r.m_nParam1 = p1;
        r.m_resource = CResourceName(resource);
        // The arriving effect is only asked whether it would be refused and is then destroyed. It
        // does not join the creature's lists, so the calls do not influence one another.
        std::unique_ptr<CActiveEffect> e(Make(r));
        uint8_t rolls[6] = {10, 10, 10, 10, 10, 50};
        return e->CheckImmunity(&creature, std::span<uint8_t, 6>(rolls, 6), 50, 1);
    };
    // A result of 0 means refused and 1 means the effect may land. String 77 is refused for opcode
    // 139 and visual VMGLOW for 215, while 138 carrying both passes, so each refusal is bound to
    // its opcode.
    EXPECT_EQ(lands(139, 77, ""), 0);
    EXPECT_EQ(lands(139, 78, ""), 1);
    EXPECT_EQ(lands(215, 0, "VMGLOW"), 0);
    EXPECT_EQ(lands(215, 0, "VMOTHER"), 1);
    EXPECT_EQ(lands(138, 77, "VMGLOW"), 1);
    Clear();
}

// ---- real landings in an area ----

class ProtectionLandings : public ProtectionLists {
protected:
    // The two creatures stand 200 apart in the same area, which gives a turned spell a target to
    // fly back to.
    void SetUp() override {
        ProtectionLists::SetUp();
        m_area = NewArea(0, "VMAREA");
        m_member = &Place(Made(), {100, 100});
        m_caster = &Place(Made(), {300, 100});
    }
    void TearDown() override {
        // Both creatures let go of the area before the base class tears down the objects, so
        // neither still points to it at that time.
        for (CGameSprite* c : {m_member, m_caster}) c->m_pArea = nullptr;
        ProtectionLists::TearDown();
    }
    // Sets the area pointer and the position and also enters the creature's id in the area's first
    // layer, so that the area and the creature agree. It returns the same creature, which lets
    // set-up keep its address.
    CGameSprite& Place(CGameSprite& c, CPosition at) {
        c.m_pArea = m_area;
        c.m_pos = at;
        m_area->m_lLayer[0].AddTail(LayerEntry(c.m_id));
        return c;
    }
    // One effect of the caster's level-1 spell "VMBOLT": damage of 5 on the instant projectile.
    CActiveEffect* Bolt(int32_t school = 0) {
        CEffectBlock r = Record(12, 0, 0);
        r.m_nParam1 = 5;
        r.m_nPower = 1;
        // The caster's id is stored as the source, and that is where a turned effect is sent. The
        // shared source name VMBOLT, set below, marks several of these effects as one spell.
        CActiveEffect* e = CActiveEffect::Create(r, m_caster->m_pos, m_caster->m_id, m_member->m_pos, -1);
        e->m_body.m_nSchool = school;
        e->m_body.m_nSourceType = 1;
        e->m_body.m_sourceResource = CResourceName("VMBOLT");
        return e;
    }
    // The recompute is part of the protection: it files the pool in the derived statistics, where
    // an arriving spell is checked against it.
    void Protect(uint16_t opcode, int32_t p1, int32_t p2) {
        m_member->AddEffect(Effect(opcode, p1, p2), CGameSprite::kTimedEffects, 0, 0);
        Recompute(*m_member);
    }
    // Reads what is left from the effect's first parameter, not from the derived pool. It gives -1
    // when the effect is gone, so that an ended pool is not confused with one holding 0.
    int32_t PoolOf(uint16_t opcode) const {
        const CActiveEffect* e = m_member->m_timedEffects.FindByOpcode(opcode);
        return e != nullptr ? e->m_body.m_nParam1 : -1;
    }
    // The member works its deflected list off; what flies back arrives and is run.
    void WorkOff() {
        // The order matters: processing the list queues the returning effects, the router then
        // delivers them, and the recomputes let both creatures act on what arrived.
        m_member->m_deflectedEffects.Process(*m_member);
        m_app->GetMessageRouter().ProcessMessages();
        Recompute(*m_member);
        Recompute(*m_caster);
    }
    CGameArea* m_area = nullptr;
    CGameSprite* m_member = nullptr;
    CGameSprite* m_caster = nullptr;
};

// The pool of 2 covers two level-1 spells, although each spell has two effects, so it is charged
// once per spell. Each returned spell costs the caster 2 times 5 points: 10 after the first and 20
// after the second, out of the 30 it starts with.
TEST_F(ProtectionLandings, ATurnedSpellFliesBackOnOneProjectileUntilThePoolIsSpent) {
    Protect(200, 2, 1);
    const int32_t casterHp = m_caster->GetStoredHitPoints();
    const int32_t memberHp = m_member->GetStoredHitPoints();
    for (int spell = 1; spell <= 2; ++spell) {
        SCOPED_TRACE(spell);
        m_member->AddEffect(Bolt(), CGameSprite::kTimedEffects, 0, 1);
        m_member->AddEffect(Bolt(), CGameSprite::kTimedEffects, 0, 1);
        ASSERT_EQ(m_member->m_deflectedEffects.GetCount(), 1) << "both effects ride one projectile";
        Clear();
        // The steps of WorkOff are written out here so that the queued messages can be examined
        // before the router delivers and discards them.
        m_member->m_deflectedEffects.Process(*m_member);
        std::vector<const CMessageAddEffect*> back = Queued<CMessageAddEffect>();
        ASSERT_EQ(back.size(), 2u);
        for (const CMessageAddEffect* m : back) EXPECT_EQ(m->m_targetId, m_caster->m_id);
        m_app->GetMessageRouter().ProcessMessages();
        Recompute(*m_member);
        Recompute(*m_caster);
        EXPECT_EQ(m_caster->GetStoredHitPoints(), casterHp - 10 * spell);
        EXPECT_EQ(m_member->GetStoredHitPoints(), memberHp);
    }
    EXPECT_EQ(Held(*m_member, 200), 0) << "the spent pool ended itself";
    // With the pool gone a single effect reaches the member and costs 5 points, which also proves
    // that the earlier ones were stopped by the pool.
    m_member->AddEffect(Bolt(), CGameSprite::kTimedEffects, 0, 1);
    Recompute(*m_member);
    EXPECT_EQ(m_member->GetStoredHitPoints(), memberHp - 5) << "the third spell lands";
}

TEST_F(ProtectionLandings, TheTurningAndAbsorbingPoolsPayForWhatTheyStop) {
    struct SCase {
        const char* name;
        uint16_t opcode;
        int32_t p2;
        bool turned;
    };
    const SCase cases[] = {
        {"201 absorbs at level 1", 201, 1, false},
        {"227 turns school 3", 227, 3, true},
        {"223 absorbs school 3", 223, 3, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The amount is 2 in every case; the last value is a level for 201 and a school for 223
        // and 227.
        Protect(c.opcode, 2, c.p2);
        // A 223 beside a 227 keeps its pool: the turning pays from its own.
        if (c.opcode == 227) Protect(223, 5, 3);
        // Read again for each case, because the caster keeps the damage that the turned spells of
        // an earlier case did.
        const int32_t casterHp = m_caster->GetStoredHitPoints();
        m_member->AddEffect(Bolt(3), CGameSprite::kTimedEffects, 0, 1);
        // Absorbed spells enter the deflected list as well. What sets turning apart shows up
        // later, in whether the caster loses points.
        EXPECT_EQ(m_member->m_deflectedEffects.GetCount(), 1);
        WorkOff();
        // A bolt has power 1, so the pool falls from 2 to 1. The second bolt below takes the last
        // point and the effect ends.
        EXPECT_EQ(PoolOf(c.opcode), 1);
        if (c.opcode == 227) EXPECT_EQ(PoolOf(223), 5);
        EXPECT_EQ(m_caster->GetStoredHitPoints(), casterHp - (c.turned ? 5 : 0));
        m_member->AddEffect(Bolt(3), CGameSprite::kTimedEffects, 0, 1);
        WorkOff();
        EXPECT_EQ(Held(*m_member, c.opcode), 0) << "spent";
        // Takes away the 223 that was added beside 227. Left in place, its 5 points would mix with
        // the pool of the next case, which tests 223 itself.
        m_member->m_timedEffects.RemoveMatching(m_member, 223, nullptr, -1, CResourceName());
        Recompute(*m_member);
        Clear();
    }
}

TEST_F(ProtectionLandings, TheTrapGivesAUsedSpellBack) {
    Protect(259, 3, 1);
    auto* copy = new CCreatureMemorizedSpell;
    // A used level-1 wizard copy, the one spell that the trap can give back.
    copy->m_resRef = CResourceName("VMSPL1");
    m_member->m_memorizedWizardSpells[0].AddTail(copy);
    m_member->AddEffect(Bolt(), CGameSprite::kTimedEffects, 0, 1);
    ASSERT_EQ(m_member->m_deflectedEffects.GetCount(), 1);
    // The derived slot count is written by hand just before processing, with no recompute between
    // the two that could replace it.
    m_member->m_derivedStats->m_spellTable9[0].m_nValue = 1;
    m_member->m_deflectedEffects.Process(*m_member);
    EXPECT_NE(copy->m_flags & CCreatureMemorizedSpell::kReady, 0u) << "given back through 261";
    // The restoring effect has done its work during processing and must not stay listed. The pool
    // then reads 3 minus 1, so 2, after the recompute.
    EXPECT_EQ(Held(*m_member, 261), 0);
    Recompute(*m_member);
    EXPECT_EQ(PoolOf(259), 2);
    EXPECT_TRUE(Queued<CMessageDisplayText>().empty());
}

TEST_F(ProtectionLandings, AnInterceptedSpellIsRefusedByNameSilently) {
    // The one row ties state bit 50 to the spell VMBOLT, so the bit set on the next line is what
    // makes the first bolt intercepted.
    Game().GetRuleBook().m_tab7EYES.ParseText("2DA V1.0\n0\n BIT TEXT A B\n0 50 -1 VMBOLT *\n");
    m_member->GetActiveStats().SetStateBit(50);
    // Time runs: the spell's effects arrive within one tick, before the next recompute.
    Game().m_worldTimer.m_bActive = 1;
    const int32_t memberHp = m_member->GetStoredHitPoints();
    Clear();
    // The first bolt is stopped and leaves a 206 for its spell name on the member. The second bolt
    // is then refused by that entry, without any recompute in between.
    m_member->AddEffect(Bolt(), CGameSprite::kTimedEffects, 0, 1);
    EXPECT_EQ(Held(*m_member, 206), 1);
    m_member->AddEffect(Bolt(), CGameSprite::kTimedEffects, 0, 1);
    EXPECT_EQ(Held(*m_member, 12), 0) << "the spell's next effect refused by name";
    EXPECT_EQ(m_member->GetStoredHitPoints(), memberHp);
    Game().m_worldTimer.m_bActive = 0;
    for (const CMessageDisplayText* line : Queued<CMessageDisplayText>())
        EXPECT_EQ(std::string(line->m_text.c_str()).find("unimplemented"), std::string::npos);
}

// ---- the kind lookups ----

TEST_F(ProtectionLists, AProtectionFromAKindChangesTheSaveAgainstIt) {
    CGameSprite& target = Made();
    CGameSprite& orc = Made(4);
    CGameSprite& human = Made(1);
    // Kind 4 is the race byte, so the protection covers sources of race 4. Its entry has value 2,
    // which is the bonus to the save.
    target.AddEffect(Effect(219, 4, 4), CGameSprite::kTimedEffects, 0, 0);
    Recompute(target);
    // Save 13 is 12: a roll of 10 saves with the bonus of 2 only.
    const auto saves = [&](const CGameSprite& source) {
        CEffectBlock r = Record(12, 0, 0);
        r.m_nSaveType = 0x1;
        std::unique_ptr<CActiveEffect> e(CActiveEffect::Create(r, kNone, source.m_id, kNone, -1));
        uint8_t rolls[6] = {10, 10, 10, 10, 10, 99};
        // CheckSavingThrow gives 0 when the target saves. Against race 4 the roll of 10 plus 2
        // reaches the needed 12; against race 1 it stays at 10 and fails.
        return e->CActiveEffect::CheckSavingThrow(&target, std::span<uint8_t, 6>(rolls, 6)) == 0;
    };
    EXPECT_TRUE(saves(orc));
    EXPECT_FALSE(saves(human));
    Clear();
}

}  // namespace
}  // namespace protection_lists
}  // namespace test
