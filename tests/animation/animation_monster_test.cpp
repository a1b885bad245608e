// The ordinary monster animations: the sequence tables of both types, split-file names, the
// FINALFIGHT die, the id tables and their "ARAB" fallback, file palettes, the weapon layer,
// facings and mirroring, walking sounds and the [monster] and [monster_old] sections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_monster.h"
#include "animation/animation_monster_old.h"
#include "animation/animation_types.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/area/game_area.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "writers/sample_monster_cells.h"
#include "animation/monster_animation_render.h"

namespace monster_animation_test {

using test::Lcg;
using A = CCreatureAnimation;

// `cycles` cycles of `frames` frames each; every frame 4 x 6 with its foot at (2, 5).
std::vector<uint8_t> Cycles(int cycles, int frames, int width = 4, int height = 6, int cx = 2, int cy = 5) {
    // Each frame gets an entry of its own in m_frames, and the cycle's lookup notes its index just
    // before the push, so frame f of cycle c is entry c * frames + f. With 72 cycles of 4 frames,
    // cycle 1 lists entries 4 to 7 and the cell holds 288 frames. Sizes and centres are narrowed
    // to the 16-bit fields of the source struct.
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int c = 0; c < cycles; ++c) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < frames; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = uint16_t(width);
            frame.m_nHeight = uint16_t(height);
            frame.m_nCenterX = int16_t(cx);
            frame.m_nCenterY = int16_t(cy);
            // The whole frame is filled with one palette index, 2 + f, so frames of a cycle differ
            // in their pixels while the same frame number looks alike in every cycle.
            frame.m_pixels.assign(size_t(width * height), uint8_t(2 + f));
            lookup.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

// Goes through the factory, so the result also tells which class the factory picked: it is null
// when the id belongs to the other type. The caller owns the animation. The two null arguments and
// the final 0 are the same for every animation made here, which leaves the id and the facing as
// the things a test varies.
template <class T>
std::unique_ptr<T> Make(uint16_t id, int facing = 0) {
    CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, nullptr, 0);
    auto* typed = dynamic_cast<T*>(made);
    // A failed cast leaves the object without an owner, so it is freed here. If the factory itself
    // returned null, the delete does nothing.
    if (typed == nullptr) delete made;
    return std::unique_ptr<T>(typed);
}

// A false result is recorded as a test failure but doesn't stop the helper, so the caller still
// compares the name it got.
std::string Body(CCreatureAnimation& a) {
    CTextString body, weapon, c, d;
    EXPECT_TRUE(a.GetCurrentResRefs(body, weapon, c, d));
    return body.c_str();
}

// The return value is not checked here, unlike in Body; a test that needs a weapon asserts
// HasWeapon itself.
std::string Weapon(CCreatureAnimation& a) {
    CTextString body, weapon, c, d;
    a.GetCurrentResRefs(body, weapon, c, d);
    return weapon.c_str();
}

// The cycle is an index into the whole cell file, not a group number: group times the cycles per
// group (9 in the new type, 8 in the old), plus the cycle of the facing.
int Cycle(CCreatureAnimation& a) {
    int32_t cycle = -1, frame = -1;
    a.GetSequenceAndFrame(cycle, frame);
    return cycle;
}

// A result of -1 is a real state, not just the preset value: a sequence that plays backwards
// stands at -1 right after it is set.
int Frame(CCreatureAnimation& a) {
    int32_t cycle = -1, frame = -1;
    a.GetSequenceAndFrame(cycle, frame);
    return frame;
}

constexpr uint16_t kNoValues[6] = {};
// Only the last of the six ability values is set. That one moves shooting from group 3 to group 4,
// as the split-file test shows.
constexpr uint16_t kAlternateShot[6] = {0, 0, 0, 0, 0, 1};

// Tests write their override files through Cell, Description or Install first and call dimmInit
// afterwards; one that adds files later calls dimmInit again before making the next animation. The
// base fixture must be set up before any of this and torn down last.
class MonsterTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        // The mirror switch is a global, so a test that turns it on would change the facings of
        // later tests. It is saved here, forced to 0 for a known start, and put back in TearDown.
        m_nOldMirror = g_nSpriteMirror;
        g_nSpriteMirror = 0;
    }
    void TearDown() override {
        // m_app is set only by ShownArea, so other tests skip this block. The game holds a plain
        // pointer to an area the fixture owns; the slot is cleared before the area is freed so
        // that the game is not destroyed with a dangling pointer in it.
        if (m_app) {
            m_app->GetGame()->m_apAreas[0] = nullptr;
            m_area.reset();
            m_app.reset();
        }
        g_nSpriteMirror = m_nOldMirror;
        CatalogTest::TearDown();
    }
    // Takes the name without its extension. The frames have the default size of 4 x 6, so a test
    // that needs another size builds its cell with Cycles and installs it directly.
    void Cell(const std::string& name, int cycles, int frames) {
        const std::vector<uint8_t> bytes = Cycles(cycles, frames);
        Install("override/" + name + ".bam", std::string(bytes.begin(), bytes.end()));
    }
    void Description(uint16_t id, const std::vector<std::pair<std::string, std::string>>& pairs,
                     const char* section = "monster") {
        // The id becomes four upper-case hex digits, so 0x7f50 is written to override/7F50.ini.
        // Every description also gets move_scale 5 in [general], which is the move value the tests
        // expect to read back.
        char name[32];
        std::snprintf(name, sizeof name, "override/%04X.ini", id);
        Install(name, WriteIniText({{"general", {{"move_scale", "5"}}}, {section, pairs}}));
    }
    // A game whose shown area is a fresh one, for the area variables.
    CGameArea& ShownArea() {
        // The application gets writable text and a null-terminated argument list, as a C main
        // would. The fixture keeps the area and the game only borrows it, in slot 0.
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_area = std::make_unique<CGameArea>();
        m_app->GetGame()->m_apAreas[0] = m_area.get();
        return *m_area;
    }

    // Stays null unless ShownArea was called; TearDown relies on that.
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameArea> m_area;
    int m_nOldMirror = 0;
};

TEST_F(MonsterTest, TheFactoryMakesBothTypesByTheNewStyleTest) {
    dimmInit();
    // Make returns null for the wrong class, so a non-null result is enough to show the choice.
    // The border runs between neighbouring ids: 0x7001 is old and 0x7002 new, 0x7A04 old and
    // 0x7A05 new, 0x7B06 old and 0x7B07 new.
    for (uint16_t id : {0x7002, 0x7300, 0x7F50, 0x7B07, 0x7A05})
        EXPECT_NE(Make<CAnimationMonster>(id), nullptr) << std::hex << id;
    for (uint16_t id : {0x7000, 0x7001, 0x7B06, 0x7800, 0x7A04, 0x7202})
        EXPECT_NE(Make<CAnimationMonsterOld>(id), nullptr) << std::hex << id;
}

// Sequence, file, group, reported id and first frame; the frame of the rows that start at random
// follows the seeded generator over the cycle's four frames.
struct SSequenceCase {
    uint16_t sequence;
    // The suffix that follows the prefix from the description, so "G2" under MTST means MTSTG2.
    const char* file;
    int group;
    // What SetSequence returns, which need not be the id passed in: the attacks come back as 0,
    // and emerge and hide as 7, the id of ready.
    int reported;
    bool randomStart;
};

TEST_F(MonsterTest, NewTypeSequenceTable) {
    Description(0x7f50, {{"resref", "MTST"}});
    // 72 cycles are eight groups of nine facings, enough for the highest group in the table, 6,
    // whose last cycle is 62. Four frames per cycle give the random start something to choose
    // from.
    Cell("MTSTG1", 9 * 8, 4);
    Cell("MTSTG2", 9 * 8, 4);
    dimmInit();
    // Awake, die and sleep all show group 4 of G1; awake is the one played in reverse. Ready,
    // emerge, hide and the combat stance share group 1 and are all reported as 7.
    const SSequenceCase cases[] = {
        {A::SEQ_AWAKE, "G1", 4, 1, false},       {A::SEQ_CAST, "G2", 6, 2, false},
        {A::SEQ_CONJURE, "G2", 5, 3, false},     {A::SEQ_DAMAGE, "G1", 3, 4, false},
        {A::SEQ_DIE, "G1", 4, 5, false},         {A::SEQ_PAUSE, "G1", 2, 6, true},
        {A::SEQ_READY, "G1", 1, 7, true},        {A::SEQ_SHOOT, "G2", 3, 8, false},
        {A::SEQ_TWITCH, "G1", 5, 9, false},      {A::SEQ_WALK, "G1", 0, 10, false},
        {A::SEQ_ATTACK_SLASH, "G2", 0, 0, false}, {A::SEQ_ATTACK_BACKSLASH, "G2", 1, 0, false},
        {A::SEQ_ATTACK_JAB, "G2", 2, 0, false},  {A::SEQ_EMERGE, "G1", 1, 7, true},
        {A::SEQ_HIDE, "G1", 1, 7, true},         {A::SEQ_SLEEP, "G1", 4, 16, false},
        {A::SEQ_COMBAT_STANCE, "G1", 1, 7, true},
    };
    for (const SSequenceCase& c : cases) {
        SCOPED_TRACE(c.sequence);
        std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f50, 2);
        ASSERT_NE(a, nullptr);
        // Walking first and stepping once gives each row the same past: the group on show is not
        // the ready one, so a random start can happen, and the frame has moved on, so a sequence
        // that must begin at 0 has to reset it.
        a->SetSequence(A::SEQ_WALK);
        a->NextFrame();
        // The seed is set after the walk setup, so that nothing drawn there shifts the number that
        // picks the start frame.
        EngineSeed(11);
        EXPECT_EQ(a->SetSequence(c.sequence), c.reported);
        EXPECT_EQ(Body(*a), std::string("MTST") + c.file);
        // Facing 2 is in the half that is not mirrored, so it is added as it stands: cast in group
        // 6 gives 6 * 9 + 2 = 56.
        EXPECT_EQ(Cycle(*a), c.group * 9 + 2);
        // Awake is stepped backwards from its first frame.
        const int first = c.randomStart ? (Lcg(11).Next() * 4) >> 15 : c.sequence == A::SEQ_AWAKE ? -1 : 0;
        EXPECT_EQ(Frame(*a), first);
    }
    // An id outside the table keeps the file and group, restarts the cycle and is reported as is.
    std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f50, 2);
    // Jab leaves the animation in G2 at cycle 20 and the step moves it off frame 0, so the unknown
    // id 40 can be seen to keep the first two and reset the last.
    a->SetSequence(A::SEQ_ATTACK_JAB);
    a->NextFrame();
    EXPECT_EQ(a->SetSequence(40), 40);
    EXPECT_EQ(Body(*a), "MTSTG2");
    EXPECT_EQ(Cycle(*a), 2 * 9 + 2);
    EXPECT_EQ(Frame(*a), 0);
    // Ready again from ready starts at frame 0: the group was already showing from G1.
    a->SetSequence(A::SEQ_READY);
    a->NextFrame();
    EXPECT_EQ(a->SetSequence(A::SEQ_READY), A::SEQ_READY);
    EXPECT_EQ(Frame(*a), 0);
}

TEST_F(MonsterTest, OldTypeSequenceTable) {
    Description(0x7000, {{"resref", "MOLD"}}, "monster_old");
    // The old type has eight cycles per group, so 64 cycles are again eight groups. The files
    // ending in E hold the eastern facings.
    for (const char* file : {"MOLDG1", "MOLDG2", "MOLDG1E", "MOLDG2E"}) Cell(file, 8 * 8, 4);
    dimmInit();
    // Unlike in the new type, cast and conjure have no group of their own and borrow the ready
    // group of G1, random start included. Jab shares group 0 of G2 with slash, and shoot takes
    // group 2.
    const SSequenceCase cases[] = {
        {A::SEQ_AWAKE, "G1", 4, 1, false},       {A::SEQ_CAST, "G1", 1, 2, true},
        {A::SEQ_CONJURE, "G1", 1, 3, true},      {A::SEQ_DAMAGE, "G1", 3, 4, false},
        {A::SEQ_DIE, "G1", 4, 5, false},         {A::SEQ_PAUSE, "G1", 2, 6, true},
        {A::SEQ_READY, "G1", 1, 7, true},        {A::SEQ_SHOOT, "G2", 2, 8, false},
        {A::SEQ_TWITCH, "G1", 5, 9, false},      {A::SEQ_WALK, "G1", 0, 10, false},
        {A::SEQ_ATTACK_SLASH, "G2", 0, 0, false}, {A::SEQ_ATTACK_BACKSLASH, "G2", 1, 0, false},
        {A::SEQ_ATTACK_JAB, "G2", 0, 0, false},  {A::SEQ_EMERGE, "G1", 1, 7, true},
        {A::SEQ_HIDE, "G1", 1, 7, true},         {A::SEQ_SLEEP, "G1", 4, 16, false},
    };
    for (const SSequenceCase& c : cases) {
        SCOPED_TRACE(c.sequence);
        std::unique_ptr<CAnimationMonsterOld> a = Make<CAnimationMonsterOld>(0x7000, 5);
        ASSERT_NE(a, nullptr);
        a->SetSequence(A::SEQ_WALK);
        a->NextFrame();
        EngineSeed(12);
        EXPECT_EQ(a->SetSequence(c.sequence), c.reported);
        EXPECT_EQ(Body(*a), std::string("MOLD") + c.file);
        // Sixteen facings share eight cycles, two to a cycle: facing 5 gives 5 / 2 = 2, so damage
        // in group 3 is cycle 26.
        EXPECT_EQ(Cycle(*a), c.group * 8 + 2);
        // Multiplying a draw below 32768 by the frame count and shifting right by 15 spreads it
        // evenly over 0 to 3: a draw of 20000 gives 80000 >> 15 = 2. The test's own generator is
        // seeded like the engine's, so both must reach the same frame.
        const int first = c.randomStart ? (Lcg(12).Next() * 4) >> 15 : c.sequence == A::SEQ_AWAKE ? -1 : 0;
        EXPECT_EQ(Frame(*a), first);
    }
    // The combat stance is an unknown id here: reported as 17, the walk cycle restarted.
    std::unique_ptr<CAnimationMonsterOld> a = Make<CAnimationMonsterOld>(0x7000, 5);
    a->SetSequence(A::SEQ_WALK);
    a->NextFrame();
    EXPECT_EQ(a->SetSequence(A::SEQ_COMBAT_STANCE), A::SEQ_COMBAT_STANCE);
    EXPECT_EQ(Cycle(*a), 2);
    EXPECT_EQ(Frame(*a), 0);
}

TEST_F(MonsterTest, SplitFilesNameTheGroupsFileAndTheGlowFollows) {
    Description(0x7f50, {{"resref", "MSPL"}, {"split_bams", "1"}, {"glow", "MGLW"}});
    // Only the weapon's G1 file is installed. The body and glow names below are reported although
    // no such cells exist.
    Cell("MSPLG1SP", 9 * 8, 1);
    dimmInit();
    std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f50);
    ASSERT_NE(a, nullptr);
    struct Case {
        uint16_t sequence;
        const char* body;
        const char* glow;
    };
    // The digit after G1 or G2 is the group number: pause in group 2 is G12, cast in group 6 is
    // G26. Ready, group 1 of G1, and slash, group 0 of G2, keep the bare name, and walk, group 0
    // of G1, takes the digit 1 that ready leaves free. The glow has its own prefix but the same
    // suffix as the body.
    for (const Case& c : {Case{A::SEQ_READY, "MSPLG1", "MGLWG1"}, Case{A::SEQ_ATTACK_SLASH, "MSPLG2", "MGLWG2"},
                          Case{A::SEQ_WALK, "MSPLG11", "MGLWG11"}, Case{A::SEQ_ATTACK_BACKSLASH, "MSPLG21", "MGLWG21"},
                          Case{A::SEQ_ATTACK_JAB, "MSPLG22", "MGLWG22"}, Case{A::SEQ_SHOOT, "MSPLG23", "MGLWG23"},
                          Case{A::SEQ_PAUSE, "MSPLG12", "MGLWG12"}, Case{A::SEQ_DAMAGE, "MSPLG13", "MGLWG13"},
                          Case{A::SEQ_DIE, "MSPLG14", "MGLWG14"}, Case{A::SEQ_TWITCH, "MSPLG15", "MGLWG15"},
                          Case{A::SEQ_CONJURE, "MSPLG25", "MGLWG25"}, Case{A::SEQ_CAST, "MSPLG26", "MGLWG26"}}) {
        SCOPED_TRACE(c.body);
        a->SetSequence(c.sequence);
        EXPECT_EQ(Body(*a), c.body);
        ASSERT_NE(a->m_pCurrentGlowImage, nullptr);
        EXPECT_STREQ(a->m_pCurrentGlowImage->m_animation.GetName().GetText().c_str(), c.glow);
    }
    // A weapon whose ability field at 0x36 is set shoots from group 4 and its split file.
    a->SetWeaponCode("SP", nullptr, 0, kAlternateShot);
    ASSERT_TRUE(a->HasWeapon());
    EXPECT_EQ(a->SetSequence(A::SEQ_SHOOT), A::SEQ_SHOOT);
    EXPECT_EQ(Body(*a), "MSPLG24");
    EXPECT_EQ(Cycle(*a), 4 * 9);
    // The weapon is never split.
    EXPECT_EQ(Weapon(*a), "MSPLG2SP");
    a->SetWeaponCode("SP", nullptr, 0, kNoValues);
    // The sequence is set again after the change of weapon, and with all six values at 0 shooting
    // is back in group 3: cycle 27 where it was 36.
    a->SetSequence(A::SEQ_SHOOT);
    EXPECT_EQ(Body(*a), "MSPLG23");
    EXPECT_EQ(Cycle(*a), 3 * 9);
}

TEST_F(MonsterTest, TheFinalFoeWakesFromGroupSevenAndDiesByFinalFight) {
    Description(0x7f3d, {{"resref", "MFIN"}, {"split_bams", "1"}});
    dimmInit();
    // The game has to exist before the animation is made, because the move scale checked below is
    // settled at creation. The same area later holds the variable that decides how this monster
    // dies.
    CGameArea& area = ShownArea();
    std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f3d);
    ASSERT_NE(a, nullptr);
    // With a game the rule tables are asked; without an EXTSPEED row the description's move stays.
    EXPECT_EQ(a->m_nMoveScale, 5);
    EXPECT_EQ(a->m_nCurrentMoveScale, 5);
    EXPECT_EQ(a->IsAwakeReversed(), 0);
    EXPECT_EQ(a->SetSequence(A::SEQ_AWAKE), A::SEQ_AWAKE);
    EXPECT_EQ(Cycle(*a), 7 * 9);
    EXPECT_EQ(Frame(*a), 0);  // not stepped backwards
    EXPECT_EQ(Body(*a), "MFING17");
    a->SetSequence(A::SEQ_SLEEP);
    // Sleep uses group 6 here, while the ordinary monster sleeps in group 4.
    EXPECT_EQ(Cycle(*a), 6 * 9);
    EXPECT_EQ(Body(*a), "MFING16");
    struct Case {
        int value;  // -1: no variable
        int group;
    };
    // The border lies between 7 and 8: from 8 upwards the monster dies in group 4, below that in
    // group 6. A missing variable counts as a low value.
    for (const Case& c : {Case{-1, 6}, Case{7, 6}, Case{8, 4}, Case{12, 4}}) {
        SCOPED_TRACE(c.value);
        // The table is emptied for each case, so a value from the case before can't answer for
        // this one.
        area.m_cVariables.ClearAll();
        if (c.value >= 0) {
            CVariableRecord record;
            record.SetName("FINALFIGHT");
            record.m_nInteger = c.value;
            ASSERT_TRUE(area.m_cVariables.Add(record));
        }
        EXPECT_EQ(a->SetSequence(A::SEQ_DIE), A::SEQ_DIE);
        EXPECT_EQ(Cycle(*a), c.group * 9);
        // In a split file the name must move with the group, so the expected digit is built from
        // it: MFING16 or MFING14.
        EXPECT_EQ(Body(*a), std::string("MFING1") + char('0' + c.group));
    }
    // Every other monster wakes backwards.
    std::unique_ptr<CAnimationMonster> other = Make<CAnimationMonster>(0x7f3c);
    EXPECT_EQ(other->IsAwakeReversed(), 1);
}

TEST_F(MonsterTest, IdTablesAndTheArabFallback) {
    // No description is written for these ids, so the values come from the built-in tables. An id
    // is read as a group, its third hex digit from the right, and a low byte b: 0x7312 is group
    // 0x3 with b = 0x12.
    dimmInit();
    struct Case {
        uint16_t id;
        const char* prefix;
        int move, freq;
        const char* death;
        int space, blood, chunks;
        bool falseColor, split, pathSmooth, translucent, detected;
        const char* sound;
    };
    // The fallback replaces the prefix, the move and the sound, but what the group has set before
    // stays. So 0x7350 shows move 9 where 0x7312 has 10, yet keeps the blood colour 50 of its
    // group; 0x7002 has the fallback's 47.
    const Case cases[] = {
        // Group 0x0 lists only b = 0 and 1: 0x7002 falls back to "ARAB".
        {0x7002, "ARAB", 9, -1, "FAL_01B", 3, 47, 255, false, true, false, false, true, "ARAB"},
        {0x7102, "MBAS", 6, 70, "FAL_03B", 5, 47, 255, false, false, false, false, true, "MBAS"},
        {0x7703, "MSHD", 9, 8, "FAL_02B", 3, 66, 0, false, true, true, true, false, "MSHD"},
        {0x7A05, "MSPI", 5, 20, "FAL_02B", 3, 51, 255, false, false, false, false, true, "MSPI"},
        {0x7312, "MFIE", 10, 8, "FAL_03B", 3, 50, 255, false, true, true, false, true, "MFIE"},
        {0x7F2B, "MMAX", 12, 6, "FAL_02B", 3, 47, 0, false, false, true, false, true, "MMAX"},
        {0x7F35, "MMIS", 9, 6, "FAL_02B", 3, 47, 0, false, true, true, true, true, "MMIS"},
        // Partly matching: group 0x3's own settings stay under the fallback.
        {0x7350, "ARAB", 9, -1, "FAL_01B", 3, 50, 255, false, true, true, false, true, "ARAB"},
        {0x7F42, "ARAB", 9, -1, "FAL_01B", 3, 47, 255, false, true, true, false, true, "ARAB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id));
        std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(c.id);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->m_resRef.c_str(), c.prefix);
        EXPECT_EQ(a->m_nMoveScale, c.move);
        EXPECT_EQ(a->m_nCurrentMoveScale, c.move);
        EXPECT_EQ(a->m_nSoundFreq, c.freq);
        EXPECT_STREQ(a->GetDeathSound(), c.death);
        EXPECT_EQ(a->m_nPersonalSpace, c.space);
        EXPECT_EQ(a->m_nColorBlood, c.blood);
        EXPECT_EQ(a->m_nColorChunks, c.chunks);
        EXPECT_EQ(a->m_bFalseColor, c.falseColor);
        EXPECT_EQ(a->m_bSplitBams, c.split);
        EXPECT_EQ(a->m_bPathSmooth, c.pathSmooth);
        EXPECT_EQ(a->m_bTranslucent, c.translucent);
        EXPECT_EQ(a->IsDetectedByInfravision(), c.detected);
        // The expected text goes through CResourceName too, so both sides get the same treatment
        // of letter case.
        EXPECT_STREQ(a->m_soundRef.GetText().c_str(), CResourceName(c.sound).GetText().c_str());
    }
    // The ellipse value 12 of the fallback, scaled.
    EXPECT_EQ(Make<CAnimationMonster>(0x7002)->m_rEllipse.right, 13);
    // Palettes and glow.
    std::unique_ptr<CAnimationMonster> sun = Make<CAnimationMonster>(0x7F3B);
    EXPECT_EQ(sun->m_bGlow, 1);
    EXPECT_STREQ(sun->m_glowResRef.c_str(), "MSOG");
    EXPECT_EQ(sun->m_bBrightest, 1);
    EXPECT_EQ(sun->m_bLightSource, 1);
    std::unique_ptr<CAnimationMonster> ember = Make<CAnimationMonster>(0x7312);
    // File palettes can come from the id table alone, without palette keys in a description.
    EXPECT_EQ(ember->m_bFilePalettes, 1);
    EXPECT_STREQ(ember->m_palette2.GetText().c_str(), "MFIEG2B");
    // The old type: no prefix for group 0x3 or unlisted ids, the death sound of group 0x0.
    std::unique_ptr<CAnimationMonsterOld> ogre = Make<CAnimationMonsterOld>(0x7001);
    EXPECT_STREQ(ogre->m_resRef.c_str(), "MOGN");
    EXPECT_EQ(Body(*ogre), "MOGNG1");
    std::unique_ptr<CAnimationMonsterOld> wolf = Make<CAnimationMonsterOld>(0x7B06);
    EXPECT_STREQ(wolf->m_resRef.c_str(), "MWLS");
    EXPECT_STREQ(wolf->m_soundRef.GetText().c_str(), "MWLS");
    // Group 0x9, b = 4: no replacement palette, but its blood and sound.
    std::unique_ptr<CAnimationMonsterOld> slime = Make<CAnimationMonsterOld>(0x7904);
    EXPECT_EQ(slime->m_bNewPalette, 0);
    EXPECT_EQ(slime->m_nColorBlood, 27);
    EXPECT_STREQ(slime->m_soundRef.GetText().c_str(), "MSLM");
    EXPECT_STREQ(slime->GetDeathSound(), "");
    // The neighbouring id 0x7903 does get a replacement palette, which shows that b = 4 is the
    // exception within the group.
    EXPECT_EQ(Make<CAnimationMonsterOld>(0x7903)->m_bNewPalette, 1);
    // The factory never hands the old type a group 0xF id; made directly, it has no prefix.
    CAnimationMonsterOld beast(0x7F05, nullptr, 0);
    EXPECT_STREQ(beast.m_resRef.c_str(), "");
    // With no prefix the body name is just the suffix of the ready file.
    EXPECT_EQ(Body(beast), "G1");
}

TEST_F(MonsterTest, FilePalettesSwitchOnlyWithSplitFiles) {
    // The two descriptions differ only in split_bams, so any difference in the palette shown comes
    // from that key.
    for (uint16_t id : {0x7f50, 0x7f51}) {
        Description(id, {{"resref", "MPAL"}, {"split_bams", id == 0x7f51 ? "1" : "0"}, {"palette1", "PALONE"},
                         {"palette2", "PALTWO"}, {"new_palette", "PALSTART"}});
    }
    // One pixel with a blank palette is enough, since the checks read the name of the bitmap in
    // use and not its colours.
    CBitmapSource bitmap;
    bitmap.m_nWidth = bitmap.m_nHeight = 1;
    bitmap.m_palette.assign(1024, 0);
    bitmap.m_pixels = {0};
    const std::vector<uint8_t> bytes = WriteBitmap(bitmap);
    for (const char* name : {"PALONE", "PALTWO", "PALSTART"})
        Install(std::string("override/") + name + ".bmp", std::string(bytes.begin(), bytes.end()));
    dimmInit();
    std::unique_ptr<CAnimationMonster> plain = Make<CAnimationMonster>(0x7f50);
    // The flag is set even without split files; it is the switch between the two palettes that
    // then does not happen, and the palette from new_palette stays through G1 and G2 sequences
    // alike.
    ASSERT_EQ(plain->m_bFilePalettes, 1);
    for (uint16_t sequence : {A::SEQ_WALK, A::SEQ_ATTACK_SLASH, A::SEQ_READY}) {
        plain->SetSequence(sequence);
        EXPECT_STREQ(plain->m_newPalette.m_bitmap.GetName().GetText().c_str(), "PALSTART") << sequence;
    }
    std::unique_ptr<CAnimationMonster> split = Make<CAnimationMonster>(0x7f51);
    // Slash lives in a G2 file and takes palette2; walk lives in a G1 file and brings palette1
    // back.
    split->SetSequence(A::SEQ_ATTACK_SLASH);
    EXPECT_STREQ(split->m_newPalette.m_bitmap.GetName().GetText().c_str(), "PALTWO");
    split->SetSequence(A::SEQ_WALK);
    EXPECT_STREQ(split->m_newPalette.m_bitmap.GetName().GetText().c_str(), "PALONE");
}

TEST_F(MonsterTest, TheWeaponLayerNeedsItsG1FileAndFollowsTheSequencesFile) {
    Description(0x7f50, {{"resref", "MWPN"}});
    Description(0x7f51, {{"resref", "MWPN"}, {"hide_weapons", "1"}});
    // Only the G1 file exists for AX. It alone decides whether there is a weapon: the layer later
    // names MWPNG2AX although no such cell is installed.
    Cell("MWPNG1AX", 9 * 8, 1);
    dimmInit();
    std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f50, 11);
    a->SetWeaponCode("SW", nullptr, 0, kNoValues);  // no G1 file: no weapon at all
    EXPECT_FALSE(a->HasWeapon());
    EXPECT_EQ(a->GetPartPalette(CAnimationMonster::kPartWeapon), nullptr);
    a->SetWeaponCode("AX", nullptr, 0, kNoValues);
    ASSERT_TRUE(a->HasWeapon());
    EXPECT_EQ(Weapon(*a), "MWPNG1AX");
    // Facing 11 is mirrored to 16 - 11 = 5, and the weapon uses the same cycle as the body: ready,
    // group 1, gives 9 + 5 = 14. Backslash is also group 1, in G2, so the cycle stays 14 while the
    // file changes.
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetSequence(), 9 + 5);
    a->SetSequence(A::SEQ_ATTACK_BACKSLASH);
    EXPECT_EQ(Weapon(*a), "MWPNG2AX");
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetSequence(), 9 + 5);
    // Casting hides it; the next sequence shows it again.
    a->SetSequence(A::SEQ_CAST);
    EXPECT_EQ(a->m_bShowWeapon, 0);
    a->SetSequence(A::SEQ_WALK);
    EXPECT_EQ(a->m_bShowWeapon, 1);
    EXPECT_EQ(Weapon(*a), "MWPNG1AX");
    a->SetWeaponCode("", nullptr, 0, kNoValues);
    EXPECT_FALSE(a->HasWeapon());
    // The AX file that worked above is still there, so the refusal here is due to hide_weapons.
    std::unique_ptr<CAnimationMonster> hidden = Make<CAnimationMonster>(0x7f51);
    hidden->SetWeaponCode("AX", nullptr, 0, kNoValues);
    EXPECT_FALSE(hidden->HasWeapon());
}

TEST_F(MonsterTest, FacingsAndMirroring) {
    Description(0x7f50, {{"resref", "MDIR"}});
    Description(0x7000, {{"resref", "MODR"}}, "monster_old");
    dimmInit();
    struct Case {
        int facing;
        int cycle;
        bool mirrored;
    };
    // A new animation stands in ready, group 1, so the new type's cycles start from 9 and the old
    // type's from 8. Facings 0 to 8 have a cycle each; above that the cycle is 16 - f, drawn
    // mirrored: facing 12 gives 9 + 4 = 13.
    std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f50);
    for (const Case& c : {Case{0, 9, false}, Case{8, 17, false}, Case{9, 16, true}, Case{12, 13, true}, Case{15, 10, true}}) {
        a->SetDirection(int16_t(c.facing));
        EXPECT_EQ(Cycle(*a), c.cycle) << c.facing;
        EXPECT_EQ(a->IsMirroredDirection(), c.mirrored) << c.facing;
    }
    // Old type without "Sprite Mirror": the east file above 9, c = f.
    std::unique_ptr<CAnimationMonsterOld> old = Make<CAnimationMonsterOld>(0x7000);
    // The cycle is c / 2 rounded down: 10 gives 5 and 15 gives 7. Facing 9 is still in the west
    // file and shares cycle 4 with facing 8.
    for (const Case& c : {Case{9, 8 + 4, false}, Case{10, 8 + 5, false}, Case{15, 8 + 7, false}}) {
        old->SetDirection(int16_t(c.facing));
        EXPECT_EQ(Cycle(*old), c.cycle) << c.facing;
        EXPECT_EQ(Body(*old), c.facing > 9 ? "MODRG1E" : "MODRG1") << c.facing;
        EXPECT_EQ(old->IsMirroredDirection(), 0);
    }
    // With it: always the west file, c = (17 - f) mod 16 above 9, mirrored.
    g_nSpriteMirror = 1;
    std::unique_ptr<CAnimationMonsterOld> mirrored = Make<CAnimationMonsterOld>(0x7000);
    EXPECT_STREQ(mirrored->m_bodyImageG1E.m_animation.GetName().GetText().c_str(), "");
    // Halving after the mirroring gives (17 - 10) / 2 = 3 and (17 - 15) / 2 = 1. Facing 9 is not
    // changed by the switch.
    for (const Case& c : {Case{9, 8 + 4, false}, Case{10, 8 + 3, true}, Case{15, 8 + 1, true}}) {
        mirrored->SetDirection(int16_t(c.facing));
        EXPECT_EQ(Cycle(*mirrored), c.cycle) << c.facing;
        EXPECT_EQ(Body(*mirrored), "MODRG1") << c.facing;
        EXPECT_EQ(mirrored->IsMirroredDirection(), c.mirrored) << c.facing;
    }
}

TEST_F(MonsterTest, TheFrameExtentUnitesBodyAndWeapon) {
    Description(0x7f50, {{"resref", "MEXT"}});
    Cell("MEXTG1", 9 * 8, 1);  // 4 x 6, centre (2, 5)
    {
        // The weapon is wider but lower than the body, with its centre at (6, 9), so neither
        // picture contains the other until they are lined up.
        const std::vector<uint8_t> bytes = Cycles(9 * 8, 1, 10, 3, 6, 9);
        Install("override/MEXTG1AX.bam", std::string(bytes.begin(), bytes.end()));
    }
    dimmInit();
    std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f50);
    CRectangle rect;
    CPosition centre;
    a->GetFrameExtent(rect, centre, 0);
    // The extent has a border of one pixel on every side: 4 x 6 grows to 6 x 8 and the centre (2,
    // 5) moves to (3, 6). GetHeight below gives the bare 6.
    EXPECT_EQ((std::vector<int>{rect.right, rect.bottom, centre.x, centre.y}), (std::vector<int>{4 + 2, 6 + 2, 3, 6}));
    EXPECT_EQ(a->GetHeight(), 6);
    a->SetWeaponCode("AX", nullptr, 0, kNoValues);
    // The common centre takes the larger value on each axis, and each picture is shifted by the
    // difference so that the centres coincide; the border is added to the union last.
    a->GetFrameExtent(rect, centre, 0);
    // Centre (6, 9); the body grows by the move (4, 4) to 8 x 10, the weapon 10 x 3 stays inside.
    EXPECT_EQ((std::vector<int>{rect.right, rect.bottom, centre.x, centre.y}),
              (std::vector<int>{10 + 2, 10 + 2, 7, 10}));
}

TEST_F(MonsterTest, WalkingSounds) {
    dimmInit();
    CResourceName name;
    // The seed is set right before the call, so the first draw picks the variant. The same name
    // object serves every call, so an empty result shows that the old name was cleared and not
    // merely left alone.
    auto walk = [&](CCreatureAnimation& a, int terrain, uint32_t seed) {
        EngineSeed(seed);
        a.GetWalkSound(name, terrain);
        return std::string(name.GetText().c_str());
    };
    // One variant never gets a letter.
    std::unique_ptr<CAnimationMonster> basilisk = Make<CAnimationMonster>(0x7102);
    for (uint32_t seed = 1; seed <= 8; ++seed) EXPECT_EQ(walk(*basilisk, 1, seed), "WAL_16") << seed;
    // Two give "A" (upper-cased as a resource name) or nothing.
    std::unique_ptr<CAnimationMonster> crawler = Make<CAnimationMonster>(0x7C02);
    bool letter = false, none = false;
    // The sixteen seeds lie far apart so that both outcomes turn up; the two flags make sure the
    // loop has really met each of them.
    for (uint32_t seed = 1; seed <= 16 * 40009; seed += 40009) {
        const std::string got = walk(*crawler, 1, seed);
        const int k = (Lcg(seed).Next() * 2) >> 15;
        EXPECT_EQ(got, k == 0 ? "WAL_26A" : "WAL_26") << seed;
        (k == 0 ? letter : none) = true;
    }
    EXPECT_TRUE(letter && none);
    // The terrain table: terrain 8 gives no sound at all.
    std::unique_ptr<CAnimationMonster> doppel = Make<CAnimationMonster>(0x7502);
    EXPECT_EQ(walk(*doppel, 8, 3), "");
    // With n variants the draw gives k from 0 to n - 1, and the last one stands for the bare name:
    // of four, 0 to 2 add A to C and 3 adds nothing. With a single variant k is 0, which is
    // already the last, hence no letter above.
    const int k = (Lcg(3).Next() * 4) >> 15;
    EXPECT_EQ(walk(*doppel, 1, 3), k == 3 ? std::string("WAL_04") : std::string("WAL_04") + char('A' + k));
    // An id without a row walks silently; "-" silences any.
    EXPECT_EQ(walk(*Make<CAnimationMonster>(0x7F02), 1, 3), "");
    basilisk->m_walkSound = "-";
    EXPECT_EQ(walk(*basilisk, 1, 3), "");
    // A description's prefix without variants: the new type walks by the terrain, the old type
    // keeps the name with 'a'.
    basilisk->m_walkSound = "WAL_77 ";
    // A count of 0 marks a prefix without variants, and here the new type passes over WAL_77
    // altogether: terrain 8 is silent in its terrain table.
    basilisk->m_nWalkSoundCount = 0;
    EXPECT_EQ(walk(*basilisk, 8, 3), "");
    std::unique_ptr<CAnimationMonsterOld> ogre = Make<CAnimationMonsterOld>(0x7000);
    ogre->m_walkSound = "WAL_77 ";
    ogre->m_nWalkSoundCount = 0;
    // The trailing space of the prefix does not reach the result: the letter follows 77 directly.
    EXPECT_EQ(walk(*ogre, 8, 3), "WAL_77A");
    ogre->m_walkSound = "";
    // Four variants are drawn from again although m_nWalkSoundCount is still 0, so that field
    // doesn't limit the prefix used here.
    const int k4 = (Lcg(5).Next() * 4) >> 15;
    EXPECT_EQ(walk(*ogre, 8, 5), k4 == 3 ? std::string("WAL_30") : std::string("WAL_30") + char('A' + k4));
    EXPECT_STREQ(Make<CAnimationMonster>(0x7F03)->GetWalkSoundPrefix(), "WAL_PS");
    // The prefix set above has no variants, and the getter reports it as empty, in line with the
    // walk by terrain.
    EXPECT_STREQ(basilisk->GetWalkSoundPrefix(), "");
}

TEST_F(MonsterTest, PartNames) {
    dimmInit();
    struct Case {
        uint16_t id;
        bool newType;
        const char* name;
    };
    // Made directly: some rows belong to ids the factory gives the other type.
    for (const Case& c : {Case{0x7A03, true, "MSPI3"}, Case{0x7201, true, "MBER1"}, Case{0x7204, true, "MBER"},
                          Case{0x7302, true, ""}, Case{0x7310, true, "MFIE"}, Case{0x7E05, true, "MGWE"},
                          Case{0x7F0F, true, "MTRO"}, Case{0x7F10, true, "MRAK"}, Case{0x7202, false, "MBER2"},
                          Case{0x7A04, false, "MSPI4"}, Case{0x7E00, false, "MGWE"}, Case{0x7000, false, "MOGH"}}) {
        SCOPED_TRACE(std::to_string(c.id));
        // Held through the base class so that one loop can make either type; the class comes from
        // the row and not from the id.
        std::unique_ptr<CCreatureAnimation> a;
        if (c.newType) a = std::make_unique<CAnimationMonster>(c.id, nullptr, 0);
        else a = std::make_unique<CAnimationMonsterOld>(c.id, nullptr, 0);
        CTextString name;
        a->GetPartResRef(name, 0);
        EXPECT_STREQ(name.c_str(), c.name);
        // Part 0 is the body prefix; 0x10 names no part. The string still holds the first name at
        // this point, so the call has to clear it.
        a->GetPartResRef(name, 0x10);
        EXPECT_STREQ(name.c_str(), "");
    }
}

TEST_F(MonsterTest, SectionsWrittenAndReadBack) {
    // The key RESREF is found in spite of its upper case; the written text has it in lower case.
    Description(0x7f50, {{"RESREF", "MRND"}, {"can_lie_down", "0"}, {"detected_by_infravision", "0"},
                         {"false_color", "0"}, {"path_smooth", "1"}, {"split_bams", "1"}, {"translucent", "1"},
                         {"palette1", "MRNDP1"}, {"palette2", "MRNDP2"}, {"glow", "MRNG"}, {"hide_weapons", "1"}});
    Description(0x7000, {{"resref", "MROL"}, {"detected_by_infravision", "0"}, {"translucent", "1"},
                         {"false_color", "0"}}, "monster_old");
    dimmInit();
    std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f50);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_bGlow, 1);
    EXPECT_EQ(a->m_bHideWeapons, 1);
    std::unique_ptr<char[]> text;
    size_t length = 0;
    a->WriteIniDescription(text, length);
    // The writer hands over the buffer and its length separately. The copy is made by length and
    // outlives the buffer, which a later write replaces.
    const std::string written(text.get(), length);
    EXPECT_NE(written.find("\n\n\n[monster]\ncan_lie_down=0\ndetected_by_infravision=0\nfalse_color=0\npath_smooth=1\n"
                           "resref=MRND\nsplit_bams=1\ntranslucent=1\npalette1=MRNDP1\npalette2=MRNDP2\n"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("glow"), std::string::npos);
    // "palette2=MRNDP2" and its line end are exactly 16 characters, so nothing follows the
    // palettes: hide_weapons is not written either.
    EXPECT_EQ(written.substr(written.size() - 16), "palette2=MRNDP2\n");

    std::unique_ptr<CAnimationMonsterOld> old = Make<CAnimationMonsterOld>(0x7000);
    std::unique_ptr<char[]> oldText;
    size_t oldLength = 0;
    old->WriteIniDescription(oldText, oldLength);
    const std::string oldWritten(oldText.get(), oldLength);
    EXPECT_NE(oldWritten.find("\n[monster_old]\ndetected_by_infravision=0\nfalse_color=0\nresref=MROL\ntranslucent=1\n"),
              std::string::npos)
        << oldWritten;

    // Python's INI reader sees the same pairs.
    Install("new.ini", written);
    Install("old.ini", oldWritten);
    const std::string script = "python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) + " ";
    const std::string parsed = test::RunOutput(script + test::Quote(InstallPath("new.ini")));
    // animation_type is in the written [general] section although the description gave only
    // move_scale; the writer adds it.
    for (const char* line : {"monster.resref=MRND", "monster.split_bams=1", "monster.palette2=MRNDP2",
                             "general.move_scale=5", "general.animation_type=7000"})
        EXPECT_NE(parsed.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << parsed;
    const std::string parsedOld = test::RunOutput(script + test::Quote(InstallPath("old.ini")));
    EXPECT_NE(parsedOld.find("monster_old.resref=MROL\n"), std::string::npos) << parsedOld;
    EXPECT_EQ(parsed.find("error"), std::string::npos) << parsed;
    EXPECT_EQ(parsedOld.find("error"), std::string::npos) << parsedOld;
    // The reader's own check of the section: a missing key is reported.
    Install("broken.ini", "[general]\n[monster]\nresref=MX\ntranslucent=1\n");
    // The exit status matters here, not the output, so the script is run directly and its normal
    // output dropped.
    EXPECT_NE(std::system((script + test::Quote(InstallPath("broken.ini")) + " >/dev/null").c_str()), 0);

    // And the engine reads the written texts back to the same fields.
    Install("override/7f52.ini", written);
    Install("override/7001.ini", oldWritten);
    dimmInit();
    std::unique_ptr<CAnimationMonster> back = Make<CAnimationMonster>(0x7f52);
    EXPECT_STREQ(back->m_resRef.c_str(), "MRND");
    // The last value is the file palette flag, which has no key of its own in the section; it
    // follows from the palette names read back.
    EXPECT_EQ((std::vector<int>{back->m_bCanLieDown, back->m_bDetectedByInfravision, back->m_bFalseColor,
                                back->m_bPathSmooth, back->m_bSplitBams, back->m_bTranslucent, back->m_bFilePalettes}),
              (std::vector<int>{0, 0, 0, 1, 1, 1, 1}));
    EXPECT_STREQ(back->m_palette1.GetText().c_str(), "MRNDP1");
    EXPECT_EQ(back->m_nMoveScale, 5);
    EXPECT_EQ(back->m_bGlow, 0);  // not written
    std::unique_ptr<CAnimationMonsterOld> oldBack = Make<CAnimationMonsterOld>(0x7001);
    EXPECT_STREQ(oldBack->m_resRef.c_str(), "MROL");
    EXPECT_EQ((std::vector<int>{oldBack->m_bDetectedByInfravision, oldBack->m_bFalseColor, oldBack->m_bTranslucent}),
              (std::vector<int>{0, 0, 1}));
    // Without file palettes none are written.
    Description(0x7f53, {{"resref", "MNOP"}});
    dimmInit();
    // The temporary animation is gone after this statement, but the text belongs to the caller and
    // can still be read.
    Make<CAnimationMonster>(0x7f53)->WriteIniDescription(text, length);
    EXPECT_EQ(std::string(text.get(), length).find("palette"), std::string::npos);
}

TEST_F(MonsterTest, TheSampleHoundsCellsHoldEverySequenceItPlays) {
    // The sample names already carry their extension, unlike those passed to Cell.
    for (const auto& [name, bytes] : MakeSampleMonsterCells())
        Install("override/" + name, std::string(bytes.begin(), bytes.end()));
    dimmInit();
    std::unique_ptr<CAnimationMonster> hound = Make<CAnimationMonster>(SampleMonsterCells::kHoundAnimation);
    ASSERT_NE(hound, nullptr);
    EXPECT_STREQ(hound->m_resRef.c_str(), "MHND");
    EXPECT_EQ(hound->m_bSplitBams, 1);
    EXPECT_EQ(hound->m_bFalseColor, 1);
    for (uint16_t sequence : {A::SEQ_READY, A::SEQ_WALK, A::SEQ_PAUSE, A::SEQ_DAMAGE, A::SEQ_DIE, A::SEQ_SLEEP,
                              A::SEQ_AWAKE, A::SEQ_TWITCH, A::SEQ_ATTACK_SLASH, A::SEQ_ATTACK_BACKSLASH,
                              A::SEQ_ATTACK_JAB, A::SEQ_EMERGE, A::SEQ_COMBAT_STANCE}) {
        hound->SetSequence(sequence);
        for (int facing = 0; facing < 16; ++facing) {
            SCOPED_TRACE(std::to_string(sequence) + " facing " + std::to_string(facing));
            hound->SetDirection(int16_t(facing));
            // With split files a change of sequence can change the image, so the pointer is
            // fetched again after every change and not kept across the loop.
            CCellImage& body = *hound->m_pCurrentBodyImage;
            // A cycle without frames would leave the hound invisible in this facing. The check
            // stops the test before a size is asked for and prints the file concerned.
            ASSERT_GT(body.GetSequenceFrameCount(body.GetSequence()), 0) << Body(*hound);
            int w = 0, h = 0;
            ASSERT_TRUE(body.GetFrameSize(w, h));
            EXPECT_EQ(w, SampleMonsterCells::kFrameWidth);
            EXPECT_EQ(h, SampleMonsterCells::kFrameHeight);
        }
    }
    // Walking steps through frames that differ.
    hound->SetSequence(A::SEQ_WALK);
    hound->SetDirection(4);
    // G11 is the split file of walking. The first pair differs in the frame, the second in the
    // facing.
    EXPECT_NE(SampleMonsterCells::HoundPixels("G11", 4, 0), SampleMonsterCells::HoundPixels("G11", 4, 1));
    EXPECT_NE(SampleMonsterCells::HoundPixels("G11", 4, 0), SampleMonsterCells::HoundPixels("G11", 0, 0));
}

TEST_F(MonsterTest, TheTintRuleAndTheOldTypesMirroredShadowEntry) {
    using monsterrender::STintScope;
    // The channels are added and 0xFF is taken off, with 0 as the floor: 0x80 + 0x80 - 0xFF = 1,
    // while 0x10 + 0x10 falls below and gives 0. White therefore leaves the other colour
    // unchanged.
    EXPECT_EQ(STintScope::Combine(0xFFFFFF, 0x3366CC), 0x3366CCu);
    EXPECT_EQ(STintScope::Combine(0x808080, 0x808080), 0x010101u);
    EXPECT_EQ(STintScope::Combine(0x10FF20, 0x10FF20), 0x00FF00u);
    // The result is 0x80 plus half the value, rounded down: 0x80 gives 0x80 + 0x40 = 0xC0. Because
    // of the rounding 0xFE and 0xFF both end at 0xFF, and no input gives less than 0x80.
    EXPECT_EQ(monsterrender::TranslucentAlpha(0), 0x80);
    EXPECT_EQ(monsterrender::TranslucentAlpha(0x80), 0xC0);
    EXPECT_EQ(monsterrender::TranslucentAlpha(0xFF), 0xFF);
    EXPECT_EQ(monsterrender::TranslucentAlpha(0xFE), 0xFF);
    // Under "Sprite Mirror" an old type without false colours draws its shadow entry like any other.
    Description(0x7000, {{"resref", "MSHW"}, {"false_color", "0"}}, "monster_old");
    dimmInit();
    // Set before the animation is made, since the shadow flags of its images are fixed at that
    // point.
    g_nSpriteMirror = 1;
    std::unique_ptr<CAnimationMonsterOld> a = Make<CAnimationMonsterOld>(0x7000);
    EXPECT_EQ(a->m_bodyImageG1.m_bShadow, 0);
    EXPECT_EQ(a->m_bodyImageG2.m_bShadow, 0);
    g_nSpriteMirror = 0;
    // The same description with the switch off gives the flag 1, so the switch alone makes the
    // difference.
    EXPECT_EQ(Make<CAnimationMonsterOld>(0x7000)->m_bodyImageG1.m_bShadow, 1);
}

}  // namespace monster_animation_test
