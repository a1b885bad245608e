// The layered monster types: their id tables, east files by "Sprite Mirror", the sequence tables
// of both types (file, group, reported id, start frame), the weapon matched by its two codes and
// its attack group, facings over eight cycles a group, walking sounds, colours, and the
// [monster_layered] and [monster_layered_spell] sections read and written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation_monster_layered.h"
#include "animation/animation_monster_layered_spell.h"
#include "animation/animation_types.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace {

using LayeredL = CAnimationMonsterLayered;
using LayeredSpell = CAnimationMonsterLayeredSpell;
using LayeredBase = CAnimationMonsterLayeredBase;
using LA = CCreatureAnimation;
using test::Lcg;

// Zero arrays handed to SetWeaponCode throughout, so between calls only the weapon code and the
// flag argument (0 or 0x80) differ.
constexpr uint8_t kLayeredNoColors[7] = {};
constexpr uint16_t kLayeredNoValues[6] = {};
// Every cell file built here has this many frames in each cycle, so the expected random starts can
// be computed as (roll * kLayeredFrames) >> 15. A roll of 16384 gives 81920 >> 15 = 2, and the
// largest 15-bit roll gives 4, the last frame.
constexpr int kLayeredFrames = 5;

// `cycles` cycles of kLayeredFrames frames each.
std::vector<uint8_t> LayeredCells(int cycles) {
    // The source is assembled in memory and serialised at the end. Each cycle gets frames of its
    // own instead of sharing them, so cycle c refers to frames 5c to 5c + 4.
    CCellAnimationSource s;
    // 1024 bytes are 256 palette entries of four bytes. They stay zero, which is why a body
    // palette entry that nothing has altered reads as 0 in the shadow tests.
    s.m_palette.assign(1024, 0);
    for (int c = 0; c < cycles; ++c) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < kLayeredFrames; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = 4;
            frame.m_nHeight = 6;
            frame.m_nCenterX = 2;
            frame.m_nCenterY = 5;
            // 24 is the 4 x 6 pixels of the frame. The fill index runs from 2 to 6, so every frame
            // of a cycle differs and none uses entry 0 or the shadow entry 1.
            frame.m_pixels.assign(24, uint8_t(2 + f));
            // The size is read before the push, so it is the index the frame is about to get.
            // Swapping these two lines would make every lookup point one frame too far.
            lookup.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

// Gives a readable answer for a null image, so a failed comparison prints a name instead of
// crashing. The text is copied into the returned string within the return expression, while any
// temporary from GetName or GetText is still alive.
std::string LayeredNameOf(const CCellImage* image) {
    return image != nullptr ? image->m_animation.GetName().GetText().c_str() : "(none)";
}

// Fixture for both layered types. It installs synthetic body and weapon files under the names the
// animations build, starts with "Sprite Mirror" off, and opens the protected surface the tests
// need: Make builds an animation from its id and Cycle reads what it shows. Tests that change the
// mirror flag can leave it changed, because TearDown puts the saved value back.
class LayeredMonsterTest : public test::CatalogTest {
protected:
    // The order matters: the base fixture comes first, then the options table and the mirror flag,
    // then the files, and dimmInit last, once they are all installed. A test that adds override
    // files of its own calls dimmInit again before it creates the animation.
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        // The flag is a global shared by the whole test program, so the value found here is kept
        // for TearDown.
        m_nOldMirror = g_nSpriteMirror;
        g_nSpriteMirror = 0;
        // G1 holds groups 0 to 5, G2 groups 0 to 2, eight cycles each.
        for (const std::string prefix : {"MGNL", "MGNLS", "MGNLH", "MSIR", "MSIRB", "MOGM", "MOGMS"})
            for (const char* east : {"", "E"}) {
                // 48 cycles are six groups of eight and 24 are three groups of eight. A weapon's
                // file name is the body prefix plus the first letter of its code, so "S1" on MGNL
                // needs MGNLS files, "HB" needs MGNLH and "BW" on MSIR needs MSIRB.
                Cell(prefix + "G1" + east, 48);
                Cell(prefix + "G2" + east, 24);
            }
        dimmInit();
    }
    // GoogleTest runs this even when an ASSERT ended the test early, so a mirror flag set to 1 in
    // the middle of a test does not leak into the next one.
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        CatalogTest::TearDown();
    }
    // The bytes are passed to Install as an iterator range, not as a C string, because cell data
    // contains zero bytes that would cut it short.
    void Cell(const std::string& name, int cycles) {
        const std::vector<uint8_t> bytes = LayeredCells(cycles);
        Install("override/" + name + ".bam", std::string(bytes.begin(), bytes.end()));
    }
    // Creates the animation through the same factory as the engine and narrows it to T, handing
    // ownership to the caller. An id that yields another type is deleted here and null comes back.
    // The tests use the result without checking it, so the id must belong to T.
    template <class T>
    static std::unique_ptr<T> Make(uint16_t id, int32_t facing = 0) {
        CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, nullptr, 0);
        auto* typed = dynamic_cast<T*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<T>(typed);
    }
    // Reads the cycle from the current image, not from the sequence's own image, because east
    // facings show a different image object. The number is the group times 8 plus the cycle of the
    // facing.
    static int Cycle(LayeredBase& a) { return a.m_pCurrentBodyImage->GetSequence(); }

    int m_nOldMirror = 0;
};

TEST_F(LayeredMonsterTest, TheIdTablesOfBothTypes) {
    // Each row gives the values expected straight after construction, with no description file
    // installed for the id.
    struct Case {
        uint16_t id;
        bool spell;
        const char* prefix;
        uint8_t move;
        int32_t freq;
        const char* weapon1;
        const char* weapon2;
        const char* death;
        int32_t falseColor, invulnerable, dualAttack;
    };
    // The low byte differs between rows (F7, 03, 11, FF), so finding the entry must not depend on
    // an id ending in 00.
    const Case cases[] = {
        {0x8000, false, "MGNL", 5, 7, "S1", "HB", "FAL_03B", 1, 0, 0},
        {0x81F7, false, "MHOB", 5, 7, "S1", "BW", "FAL_02B", 1, 0, 0},
        {0x8203, false, "MKOB", 6, 9, "SS", "BW", "FAL_01B", 1, 0, 0},
        // Unlisted: no prefix, the construction's values.
        {0x8300, false, "", 0, -1, "", "", "FAL_02B", 1, 0, 0},
        {0x2000, true, "MSIR", 6, 5, "", "BW", "FAL_02B", 1, 0, 0},
        {0x2111, true, "UVOL", 6, 5, "MS", "", "FAL_02B", 0, 1, 0},
        {0x2200, true, "MOGM", 6, 7, "S1", "", "FAL_03B", 1, 0, 1},
        {0x23FF, true, "MDKN", 7, 7, "", "", "FAL_03B", 0, 0, 1},
        {0x2400, true, "", 0, -1, "", "", "FAL_02B", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        // Rows mix both types, so the object is held by its common base and reached through
        // LayeredBase. A failed ASSERT leaves the whole test, which means the rows after it are
        // not run.
        std::unique_ptr<CCreatureAnimation> made(CCreatureAnimation::Create(c.id, nullptr, 0, nullptr, 0));
        auto* a = dynamic_cast<LayeredBase*>(made.get());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(dynamic_cast<LayeredSpell*>(a) != nullptr, c.spell);
        EXPECT_STREQ(a->m_resRef.c_str(), c.prefix);
        EXPECT_EQ(a->m_nMoveScale, c.move);
        EXPECT_EQ(a->m_nCurrentMoveScale, c.move);
        EXPECT_EQ(a->m_nSoundFreq, c.freq);
        EXPECT_STREQ(a->m_pDeathSound, c.death);
        EXPECT_EQ(a->m_nPersonalSpace, 3);
        // The sound reference defaults to the prefix.
        EXPECT_STREQ(a->m_soundRef.GetText().c_str(), c.prefix);
        EXPECT_EQ(a->HasFalseColor(), c.spell ? c.falseColor : 1);
        EXPECT_EQ(a->IsInvulnerable(), c.invulnerable);
        // The starting group is the ready group of the type, 1 for the layered monster and 2 for
        // the spell type, as the READY rows of the sequence tables show.
        EXPECT_EQ(a->m_nCycleGroup, c.spell ? 2 : 1);
        // Only the names are compared. The fixture installs no files for prefixes such as MHOB or
        // MDKN, and the unlisted ids expect a bare "G1", so an image must carry its name even when
        // nothing was installed under it.
        EXPECT_EQ(LayeredNameOf(&a->m_bodyImageG1), std::string(c.prefix) + "G1");
        EXPECT_EQ(LayeredNameOf(&a->m_bodyImageG2E), std::string(c.prefix) + "G2E");
        EXPECT_EQ(a->m_pCurrentWeaponImage, nullptr);
        if (auto* l = dynamic_cast<LayeredL*>(a)) {
            EXPECT_STREQ(l->m_weapon1Code.c_str(), c.weapon1);
            EXPECT_STREQ(l->m_weapon2Code.c_str(), c.weapon2);
            // 9 is the last facing drawn from the ordinary files. Facings 10 to 15 take the east
            // images, or mirrored cycles under "Sprite Mirror", as the facing test checks row by
            // row.
            EXPECT_EQ(l->m_nLastUnmirroredFacing, 9);
        } else if (auto* s = dynamic_cast<LayeredSpell*>(a)) {
            EXPECT_STREQ(s->m_weapon1Code.c_str(), c.weapon1);
            EXPECT_STREQ(s->m_weapon2Code.c_str(), c.weapon2);
            EXPECT_EQ(s->m_bDualAttack, c.dualAttack);
            EXPECT_EQ(s->m_nLastUnmirroredFacing, 9);
        }
    }
}

// Builds the same id with the flag off and then on, since the choice of files is made during
// construction. The first animation keeps its east images; the second must have none for the body
// or for a weapon taken later.
TEST_F(LayeredMonsterTest, EastFilesOnlyWithoutSpriteMirrorAndTheMirroredShadowEntry) {
    std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000);
    EXPECT_EQ(LayeredNameOf(&a->m_bodyImageG1E), "MGNLG1E");
    EXPECT_EQ(a->m_pSequenceEastImage, &a->m_bodyImageG1E);
    EXPECT_EQ(a->m_bodyPalette.Entry(1)[1], 0);
    // Must be set before the next Make. Changing it afterwards would not remove east files that
    // are already assigned.
    g_nSpriteMirror = 1;
    std::unique_ptr<LayeredL> m = Make<LayeredL>(0x8000);
    EXPECT_EQ(LayeredNameOf(&m->m_bodyImageG1), "MGNLG1");
    EXPECT_EQ(LayeredNameOf(&m->m_bodyImageG1E), "");
    EXPECT_EQ(LayeredNameOf(&m->m_bodyImageG2E), "");
    // Entry 1 (blue, green, red) becomes pure green; without colour ranges the images drop it.
    EXPECT_EQ(PaletteEntryWord(m->m_bodyPalette.Entry(1)) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(m->m_bodyImageG1.m_bShadow, 1);
    // 0x2100 is a type without false colour. Its images expect no shadow flag and its palette
    // entry stays 0, even though the mirror flag is still on.
    std::unique_ptr<LayeredSpell> plain = Make<LayeredSpell>(0x2100);
    EXPECT_EQ(plain->m_bodyImageG1.m_bShadow, 0);
    EXPECT_EQ(plain->m_bodyImageG2.m_bShadow, 0);
    EXPECT_EQ(PaletteEntryWord(plain->m_bodyPalette.Entry(1)) & 0xFFFFFF, 0u);
    m->SetWeaponCode("S1", kLayeredNoColors, 0, kLayeredNoValues);
    EXPECT_EQ(LayeredNameOf(&m->m_weaponImageG1), "MGNLSG1");
    EXPECT_EQ(LayeredNameOf(&m->m_weaponImageG1E), "");
}

TEST_F(LayeredMonsterTest, TheSequenceTablesOfBothTypes) {
    // One row per requested sequence: the file and cycle group that must show, the id SetSequence
    // must return, and whether a random start and a visible weapon are expected. The returned id
    // can differ from the requested one: the attacks report 0, and emerge, hide and combat stance
    // report 7, the same as ready.
    struct Case {
        uint16_t id;
        const char* weapon;  // held before the sequence; null none
        uint16_t sequence;
        bool g2;
        int group;
        int reported;
        bool randomStart;
        bool weaponShown;
    };
    // L: 0x8000 (weapon 1 "S1", weapon 2 "HB"); S: 0x2000 (weapon 2 "BW"), 0x2200 (dual attack,
    // weapon 1 "S1").
    const Case cases[] = {
        {0x8000, "S1", LA::SEQ_AWAKE, false, 4, 1, false, false},
        {0x8000, "S1", LA::SEQ_CAST, false, 1, 2, true, true},
        {0x8000, "S1", LA::SEQ_CONJURE, false, 1, 3, true, true},
        {0x8000, "S1", LA::SEQ_DAMAGE, false, 3, 4, false, true},
        {0x8000, "S1", LA::SEQ_DIE, false, 4, 5, false, false},
        {0x8000, "S1", LA::SEQ_PAUSE, false, 2, 6, true, true},
        {0x8000, "S1", LA::SEQ_READY, false, 1, 7, true, true},
        {0x8000, "S1", LA::SEQ_SHOOT, true, 2, 8, false, true},
        {0x8000, "S1", LA::SEQ_TWITCH, false, 5, 9, false, false},
        {0x8000, "S1", LA::SEQ_WALK, false, 0, 10, false, true},
        {0x8000, "S1", LA::SEQ_ATTACK_SLASH, true, 0, 0, false, true},
        {0x8000, "S1", LA::SEQ_ATTACK_BACKSLASH, true, 1, 0, false, true},
        {0x8000, "S1", LA::SEQ_EMERGE, false, 1, 7, true, true},
        {0x8000, "S1", LA::SEQ_HIDE, false, 1, 7, true, true},
        {0x8000, "S1", LA::SEQ_SLEEP, false, 4, 16, false, false},
        {0x8000, "S1", LA::SEQ_COMBAT_STANCE, false, 1, 7, true, true},
        // Any other id keeps walking's file and group, restarted.
        {0x8000, "S1", 18, false, 0, 18, false, true},
        // The second weapon attacks from group 2 whatever the attack.
        {0x8000, "HB", LA::SEQ_ATTACK_SLASH, true, 2, 0, false, true},
        {0x8000, "HB", LA::SEQ_ATTACK_BACKSLASH, true, 2, 0, false, true},
        {0x8000, "HB", LA::SEQ_ATTACK_JAB, true, 2, 0, false, true},
        {0x8000, nullptr, LA::SEQ_ATTACK_SLASH, true, 0, 0, false, true},
        // The spell type: ready is group 2, pause group 1, casting from G2.
        {0x2000, "BW", LA::SEQ_AWAKE, false, 4, 1, false, false},
        {0x2000, "BW", LA::SEQ_CAST, true, 1, 2, false, true},
        {0x2000, "BW", LA::SEQ_CONJURE, false, 2, 3, true, true},
        {0x2000, "BW", LA::SEQ_DAMAGE, false, 3, 4, false, true},
        {0x2000, "BW", LA::SEQ_PAUSE, false, 1, 6, true, true},
        {0x2000, "BW", LA::SEQ_READY, false, 2, 7, true, true},
        {0x2000, "BW", LA::SEQ_SHOOT, true, 2, 8, false, true},
        {0x2000, "BW", LA::SEQ_TWITCH, false, 5, 9, false, false},
        {0x2000, "BW", LA::SEQ_ATTACK_SLASH, true, 0, 0, false, true},
        {0x2000, "BW", LA::SEQ_ATTACK_BACKSLASH, true, 0, 0, false, true},
        {0x2000, "BW", LA::SEQ_ATTACK_JAB, true, 0, 0, false, true},
        {0x2000, "BW", LA::SEQ_HIDE, false, 2, 7, true, true},
        {0x2000, "BW", LA::SEQ_COMBAT_STANCE, false, 2, 7, true, true},
        {0x2000, "BW", LA::SEQ_SLEEP, false, 4, 16, false, false},
        // The dual attack never shoots: it shows ready and says so.
        {0x2200, "S1", LA::SEQ_SHOOT, false, 2, 7, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " sequence " << c.sequence << " weapon "
                                        << (c.weapon ? c.weapon : "none"));
        std::unique_ptr<CCreatureAnimation> made(CCreatureAnimation::Create(c.id, nullptr, 3, nullptr, 0));
        // Facing 3 is not an east facing, so the plain images are expected below and the cycle
        // within the group is 1.
        auto* a = dynamic_cast<LayeredBase*>(made.get());
        ASSERT_NE(a, nullptr);
        if (c.weapon != nullptr) a->SetWeaponCode(c.weapon, kLayeredNoColors, 0, kLayeredNoValues);
        ASSERT_EQ(a->m_pCurrentWeaponImage != nullptr, c.weapon != nullptr);
        // Walking first moves the animation to group 0 of G1, away from the group it was built in,
        // so rows with a random start really draw. The two steps leave it at frame 2, so a row
        // expecting frame 0 proves the sequence was restarted.
        a->SetSequence(LA::SEQ_WALK);
        a->NextFrame();
        a->NextFrame();
        // The engine's generator and the local copy get the same seed after the setup calls, so
        // any draws made during setup do not disturb the comparison.
        EngineSeed(11);
        Lcg lcg(11);
        EXPECT_EQ(a->SetSequence(c.sequence), c.reported);
        EXPECT_EQ(a->m_pSequenceBodyImage, c.g2 ? &a->m_bodyImageG2 : &a->m_bodyImageG1);
        EXPECT_EQ(a->m_pCurrentBodyImage, a->m_pSequenceBodyImage);
        EXPECT_EQ(a->m_nCycleGroup, c.group);
        // Facing 3: cycle group x 8 + 1.
        EXPECT_EQ(Cycle(*a), c.group * 8 + 1);
        // The local generator is advanced only for rows that expect a draw. This keeps it level
        // with the engine for the last check of the loop, where one draw too many or too few would
        // make the next numbers differ.
        const int start = c.randomStart ? (lcg.Next() * kLayeredFrames) >> 15 : 0;
        // Awake is the one row kind whose expected frame is -1 instead of 0. The rest start at 0
        // or at the drawn frame.
        EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), c.sequence == LA::SEQ_AWAKE ? -1 : start);
        EXPECT_EQ(a->m_bShowWeapon, c.weaponShown ? 1 : 0);
        if (c.weapon != nullptr) {
            EXPECT_EQ(a->m_pCurrentWeaponImage, c.g2 ? &a->m_weaponImageG2 : &a->m_weaponImageG1);
            EXPECT_EQ(a->m_pCurrentWeaponImage->GetSequence(), Cycle(*a));
            // A hidden weapon keeps the frame it had; a shown one starts with the body.
            if (c.weaponShown) EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), a->m_pCurrentBodyImage->GetFrame());
        }
        // No other draw: the random rows draw once, the others never.
        EXPECT_EQ(EngineRand(), lcg.Next());
    }
}

// Checks both halves of the condition. A request for the group already showing from G1 must not
// use up a random number, while the same group number coming from G2 counts as a change.
TEST_F(LayeredMonsterTest, RandomStartsOnlyWhenTheGroupWasNotShowingFromG1) {
    std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000);
    // Constructed in group 1 of G1: ready starts at frame 0 without drawing.
    EngineSeed(5);
    EXPECT_EQ(a->SetSequence(LA::SEQ_READY), 7);
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), 0);
    // The next engine number still equals the first one after the seed, which proves SetSequence
    // took none.
    EXPECT_EQ(EngineRand(), Lcg(5).Next());
    // From group 1 of G2 (backslash) ready draws again.
    a->SetSequence(LA::SEQ_ATTACK_BACKSLASH);
    // Seeded again after the attack, so the expected frame comes from the first number whatever
    // the attack itself used.
    EngineSeed(5);
    a->SetSequence(LA::SEQ_READY);
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), (Lcg(5).Next() * kLayeredFrames) >> 15);
}

// Repeats the choice for eight seeds and derives the expected group from the same roll. (roll * 2)
// >> 15 is 0 for rolls below 16384 and 1 from there on, which splits the range in half.
TEST_F(LayeredMonsterTest, AttacksDrawTheirRandomGroupWithEvenOdds) {
    // L with the first weapon: jab is group 0 or 1; S with the dual attack: group 2 or 0 for every
    // attack (0 from the roll gives 2).
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        std::unique_ptr<LayeredL> l = Make<LayeredL>(0x8000);
        l->SetWeaponCode("S1", kLayeredNoColors, 0, kLayeredNoValues);
        EngineSeed(seed);
        EXPECT_EQ(l->SetSequence(LA::SEQ_ATTACK_JAB), 0);
        EXPECT_EQ(l->m_nCycleGroup, (Lcg(seed).Next() * 2) >> 15);
        std::unique_ptr<LayeredSpell> s = Make<LayeredSpell>(0x2200);
        for (uint16_t attack : {LA::SEQ_ATTACK_SLASH, LA::SEQ_ATTACK_BACKSLASH, LA::SEQ_ATTACK_JAB}) {
            // The one spell animation is used for all three attacks, so the generator is seeded
            // before each. Every attack then sees the same first roll and must choose the same
            // group.
            EngineSeed(seed);
            EXPECT_EQ(s->SetSequence(attack), 0);
            EXPECT_EQ(s->m_nCycleGroup, ((Lcg(seed).Next() * 2) >> 15) == 0 ? 2 : 0);
            EXPECT_EQ(s->m_pSequenceBodyImage, &s->m_bodyImageG2);
        }
    }
}

TEST_F(LayeredMonsterTest, WeaponCodesMatchExactly) {
    // The rows that expect no weapon cover wrong case, a code cut short, a code with an extra
    // letter, an empty code, another id's code and a matching code while weapons are hidden.
    struct Case {
        uint16_t id;
        const char* code;
        int index;  // -1: no weapon
        const char* g1;
        bool hide;
    };
    const Case cases[] = {
        {0x8000, "S1", 0, "MGNLSG1", false}, {0x8000, "HB", 1, "MGNLHG1", false},
        {0x8000, "hb", -1, "", false},       {0x8000, "H", -1, "", false},
        {0x8000, "HBX", -1, "", false},      {0x8000, "", -1, "", false},
        {0x8000, "SS", -1, "", false},       {0x8000, "HB", -1, "", true},
        {0x2000, "BW", 1, "MSIRBG1", false}, {0x2000, "S1", -1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.code);
        std::unique_ptr<CCreatureAnimation> made(CCreatureAnimation::Create(c.id, nullptr, 0, nullptr, 0));
        auto* a = dynamic_cast<LayeredBase*>(made.get());
        ASSERT_NE(a, nullptr);
        // Has to be set before SetWeaponCode, which is the call that must refuse the weapon.
        a->m_bHideWeapons = c.hide ? 1 : 0;
        // 0x80 is the flag that asks for the swapped weapon layer. It may only take effect
        // together with a matched weapon, so the rows without one expect m_bSwapWeaponLayer to
        // stay 0.
        a->SetWeaponCode(c.code, kLayeredNoColors, 0x80, kLayeredNoValues);
        auto* l = dynamic_cast<LayeredL*>(a);
        if (c.index < 0) {
            EXPECT_EQ(a->m_pCurrentWeaponImage, nullptr);
            EXPECT_EQ(a->m_pSequenceWeaponImage, nullptr);
            EXPECT_EQ(a->m_bSwapWeaponLayer, 0);
            // Index 0 also stands for the first weapon, so it cannot tell whether one is held. The
            // null weapon image is what says there is none.
            if (l != nullptr) EXPECT_EQ(l->m_nWeaponIndex, 0);
            CTextString first, second, third, fourth;
            if (l != nullptr) {
                // The call succeeds without a weapon as well; only the second name is then empty.
                EXPECT_TRUE(l->GetCurrentResRefs(first, second, third, fourth));
                EXPECT_STREQ(second.c_str(), "");
            }
            continue;
        }
        EXPECT_EQ(a->m_pCurrentWeaponImage, &a->m_weaponImageG1);
        EXPECT_EQ(LayeredNameOf(&a->m_weaponImageG1), c.g1);
        // The first five characters are the prefix and the weapon letter, so "MGNLSG1" becomes
        // "MGNLS" and the expected name is "MGNLSG2E".
        EXPECT_EQ(LayeredNameOf(&a->m_weaponImageG2E), std::string(c.g1).substr(0, 5) + "G2E");
        EXPECT_EQ(a->m_bSwapWeaponLayer, 1);
        if (l != nullptr) {
            EXPECT_EQ(l->m_nWeaponIndex, c.index);
            EXPECT_EQ(l->GetPartPalette(LayeredBase::kPartWeapon), &l->m_weaponPalette);
            CTextString first, second, third, fourth;
            EXPECT_TRUE(l->GetCurrentResRefs(first, second, third, fourth));
            EXPECT_STREQ(first.c_str(), "MGNLG1");
            EXPECT_STREQ(second.c_str(), c.g1);
        }
    }
    // A weapon taken while an attack plays joins its G2 file at the body's cycle and frame; a
    // following call without the flag draws it in its usual order again.
    std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000, 12);
    a->SetSequence(LA::SEQ_ATTACK_BACKSLASH);
    a->NextFrame();
    a->SetWeaponCode("S1", kLayeredNoColors, 0x80, kLayeredNoValues);
    EXPECT_EQ(a->m_pCurrentWeaponImage, &a->m_weaponImageG2E);
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetSequence(), 1 * 8 + 6);
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), 1);
    a->SetWeaponCode("S1", kLayeredNoColors, 0, kLayeredNoValues);
    EXPECT_EQ(a->m_bSwapWeaponLayer, 0);
    // Dropped: the second code's index goes back to 0.
    a->SetWeaponCode("HB", kLayeredNoColors, 0, kLayeredNoValues);
    a->SetWeaponCode("", kLayeredNoColors, 0, kLayeredNoValues);
    EXPECT_EQ(a->m_nWeaponIndex, 0);
    EXPECT_EQ(a->GetPartPalette(LayeredBase::kPartWeapon), nullptr);
}

TEST_F(LayeredMonsterTest, FacingsWithAndWithoutSpriteMirror) {
    // facingClass is the facing itself, or 16 minus the facing when the picture is mirrored: 12
    // becomes 4. The cycle is half the facing rounded down, and a mirrored facing takes 8 minus
    // that, so 12 gives 8 - 6 = 2 and 15 gives 8 - 7 = 1.
    struct Case {
        int mirror;
        int16_t facing;
        bool east;
        int c;  // the cycle within the group
        int mirrored;
        int facingClass;
    };
    const Case cases[] = {
        {0, 0, false, 0, 0, 0},  {0, 9, false, 4, 0, 9},   {0, 10, true, 5, 0, 10}, {0, 12, true, 6, 0, 12},
        {0, 15, true, 7, 0, 15}, {1, 9, false, 4, 0, 9},   {1, 10, false, 3, 1, 6}, {1, 12, false, 2, 1, 4},
        {1, 15, false, 1, 1, 1}, {1, 8, false, 4, 0, 8},   {1, 3, false, 1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " facing " << c.facing);
        // Set for each row before Make, because the animation settles at construction whether it
        // has east files.
        g_nSpriteMirror = c.mirror;
        std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000);
        a->SetWeaponCode("HB", kLayeredNoColors, 0, kLayeredNoValues);
        // Damage is group 3 of G1, so the cycles expected below start at 24. Using a group other
        // than 0 shows that a change of direction keeps the group.
        a->SetSequence(LA::SEQ_DAMAGE);
        a->SetDirection(c.facing);
        EXPECT_EQ(a->m_pCurrentBodyImage, c.east ? &a->m_bodyImageG1E : &a->m_bodyImageG1);
        EXPECT_EQ(a->m_pCurrentWeaponImage, c.east ? &a->m_weaponImageG1E : &a->m_weaponImageG1);
        EXPECT_EQ(Cycle(*a), 3 * 8 + c.c);
        EXPECT_EQ(a->m_pCurrentWeaponImage->GetSequence(), 3 * 8 + c.c);
        EXPECT_EQ(a->IsMirroredDirection(), c.mirrored);
        EXPECT_EQ(a->FacingClass(), c.facingClass);
    }
    // The bounds of a mirrored facing are measured from the right.
    g_nSpriteMirror = 1;
    std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000, 12);
    CRectangle rect;
    // The expected left edge agrees with 100 - (20 - 3) = 83, the offset 3 being taken from the
    // right side of the width 20. The top agrees with 50 - 10 + 2 = 42.
    a->GetBoundingRect(rect, CPosition{100, 50}, CPosition{3, 10}, 2, 20, 30);
    EXPECT_EQ(rect.left, 83);
    EXPECT_EQ(rect.top, 42);
    // The same animation is asked again with only the flag changed. Left becomes 100 - 3 = 97, so
    // the mirroring is decided at the time of the call.
    g_nSpriteMirror = 0;
    a->GetBoundingRect(rect, CPosition{100, 50}, CPosition{3, 10}, 2, 20, 30);
    EXPECT_EQ(rect.left, 97);
}

// Two steps forward and one back must leave body and weapon together at frame 1. The second half
// makes the same queries on the spell type, which answers false, empty or null.
TEST_F(LayeredMonsterTest, FramesStepBodyAndWeaponAndOnlyTheLayeredTypeReportsThem) {
    std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000);
    a->SetWeaponCode("S1", kLayeredNoColors, 0, kLayeredNoValues);
    a->SetSequence(LA::SEQ_WALK);
    a->NextFrame();
    a->NextFrame();
    a->PreviousFrame();
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), 1);
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), 1);
    int32_t cycle = -1, frame = -1;
    EXPECT_TRUE(a->GetSequenceAndFrame(cycle, frame));
    EXPECT_EQ(cycle, 0);
    EXPECT_EQ(frame, 1);
    CTextString name;
    a->GetPartResRef(name, 0);
    EXPECT_STREQ(name.c_str(), "MGNL");
    // The string still holds "MGNL" from the call before, so the expected empty text shows that
    // the call clears its output instead of leaving it alone.
    a->GetPartResRef(name, 0x10);
    EXPECT_STREQ(name.c_str(), "");
    std::unique_ptr<LayeredSpell> s = Make<LayeredSpell>(0x2000);
    EXPECT_FALSE(s->GetSequenceAndFrame(cycle, frame));
    CTextString first, second, third, fourth;
    EXPECT_FALSE(s->GetCurrentResRefs(first, second, third, fourth));
    s->GetPartResRef(name, 0);
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_EQ(s->GetPartPalette(0), nullptr);
}

TEST_F(LayeredMonsterTest, WalkingSounds) {
    // variants is the number of sounds the roll chooses between. The last choice is the bare name
    // and the earlier ones add a letter: with four, rolls give A, B, C or no letter; with two, A
    // or no letter.
    struct Case {
        uint16_t id;
        const char* walk;  // the description's setting; null none
        int32_t terrain;
        const char* base;  // null: no sound
        int variants;
    };
    const Case cases[] = {
        {0x8000, nullptr, 1, "WAL_28", 4}, {0x8100, nullptr, 1, "WAL_29", 4}, {0x8200, nullptr, 1, "WAL_26", 2},
        {0x8300, nullptr, 1, nullptr, 0},  {0x2000, nullptr, 1, "WAL_24", 4}, {0x2100, nullptr, 2, "WAL_MT", 4},
        {0x2100, nullptr, 8, nullptr, 0},  {0x2200, nullptr, 1, "WAL_30", 4}, {0x2300, nullptr, 1, "WAL_30", 4},
        {0x2500, nullptr, 1, nullptr, 0},  {0x8000, "-", 1, nullptr, 0},      {0x8000, "*", 7, "WAL_03", 4},
        {0x8000, "*", 8, nullptr, 0},      {0x2000, "*", 6, "WAL_01", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << (c.walk ? c.walk : "") << std::dec << " terrain "
                                        << c.terrain);
        std::unique_ptr<CCreatureAnimation> a(CCreatureAnimation::Create(c.id, nullptr, 0, nullptr, 0));
        ASSERT_NE(a, nullptr);
        // Overrides the setting on the finished object. "-" silences the walk even where the id
        // has a sound, and "*" makes the choice follow the terrain: 7 gives WAL_03, 6 gives WAL_01
        // and 8 gives nothing.
        if (c.walk != nullptr) a->m_walkSound = c.walk;
        for (uint32_t seed : {1u, 2u, 3u, 9u}) {
            EngineSeed(seed);
            // A fresh name for every seed, so IsSet can only be true if this call filled it in.
            CResourceName name;
            a->GetWalkSound(name, c.terrain);
            if (c.base == nullptr) {
                EXPECT_FALSE(name.IsSet());
                continue;
            }
            // The engine's roll scaled to the number of variants. With four, a roll of 20000 gives
            // 80000 >> 15 = 2, so the letter C is added.
            const int k = (Lcg(seed).Next() * c.variants) >> 15;
            std::string expected = c.base;
            if (k != c.variants - 1) expected += char('A' + k);
            EXPECT_STREQ(name.GetText().c_str(), expected.c_str()) << seed;
        }
    }
    // A named sound with no variants found keeps its name: the roll always adds 'a'.
    std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000);
    // The setting ends in a blank which must not appear in the result.
    a->m_walkSound = "WAL_77 ";
    a->m_nWalkSoundCount = 0;
    CResourceName name;
    a->GetWalkSound(name, 1);
    EXPECT_STREQ(name.GetText().c_str(), "WAL_77A");
    // With a count of one the only roll is 0, which is also the last variant, so the bare name
    // comes back.
    a->m_nWalkSoundCount = 1;
    a->GetWalkSound(name, 1);
    EXPECT_STREQ(name.GetText().c_str(), "WAL_77");
}

// The first half follows glow masks on the layered type, where the part number chooses body or
// weapon and each colour range is one bit. The second half uses a spell type without colour
// ranges, where the range makes no difference.
TEST_F(LayeredMonsterTest, ColourOperationsByPart) {
    std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000);
    // No weapon yet: weapon effects reach nothing, but clearing serves both parts.
    a->SetColorEffect(1, 0x12, 0x112233, 0);
    EXPECT_EQ(a->m_weaponImageG1.m_nGlowMask, 0);
    a->SetWeaponCode("S1", kLayeredNoColors, 0, kLayeredNoValues);
    // 0x12 is the weapon part 0x10 with range 2, hence the bit 1 << 2 on the weapon's four images
    // and nothing on the body.
    a->SetColorEffect(1, 0x12, 0x112233, 0);
    for (CCellImage* image : {&a->m_weaponImageG1, &a->m_weaponImageG1E, &a->m_weaponImageG2, &a->m_weaponImageG2E})
        EXPECT_EQ(image->m_nGlowMask, 1 << 2);
    EXPECT_EQ(a->m_bodyImageG1.m_nGlowMask, 0);
    // Reaches both parts at once. 0x7F is one bit for each of the seven ranges.
    a->SetColorEffectAll(1, 0x112233, 0);
    EXPECT_EQ(a->m_bodyImageG2E.m_nGlowMask, 0x7F);
    EXPECT_EQ(a->m_weaponImageG2.m_nGlowMask, 0x7F);
    // Taking a weapon clears the weapon's ranges 5, 4 and 0.
    a->SetWeaponCode("S1", kLayeredNoColors, 0, kLayeredNoValues);
    // Ranges 5, 4 and 0 are the bits 0x20, 0x10 and 0x01, together 0x31, so 0x4E is left.
    EXPECT_EQ(a->m_weaponImageG2.m_nGlowMask, 0x7F & ~0x31);
    a->ClearAllColorEffects();
    EXPECT_EQ(a->m_bodyImageG2E.m_nGlowMask, 0);
    EXPECT_EQ(a->m_weaponImageG2.m_nGlowMask, 0);
    // Under "Sprite Mirror" the east images are left alone.
    g_nSpriteMirror = 1;
    a->SetColorEffect(1, 0x03, 0x112233, 0);
    EXPECT_EQ(a->m_bodyImageG1.m_nGlowMask, 1 << 3);
    EXPECT_EQ(a->m_bodyImageG1E.m_nGlowMask, 0);
    // Back to off before the spell animation is made, so that it gets its east images for the loop
    // below.
    g_nSpriteMirror = 0;

    // The spell type without colour ranges works on whole images.
    std::unique_ptr<LayeredSpell> s = Make<LayeredSpell>(0x2100);
    s->SetColorEffect(0, 0x03, 0x334455, 0);
    for (CCellImage* image : {&s->m_bodyImageG1, &s->m_bodyImageG1E, &s->m_bodyImageG2, &s->m_bodyImageG2E})
        EXPECT_EQ(image->GetTintColor(), 0x334455u);
    s->SetColorEffect(2, 0x03, 0x334455, 9);
    // The mask is 1 although range 3 was named, since the whole image counts as a single range
    // here.
    EXPECT_EQ(s->m_bodyImageG2.m_nGlowMask, 1);
    // Clears with range 5 although the effects were set with range 3. Both the tint and the glow
    // must go, and 0xFFFFFF is the tint that remains.
    s->ClearColorEffect(0x05);
    EXPECT_EQ(s->m_bodyImageG2.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(s->m_bodyImageG2.m_nGlowMask, 0);
    const uint8_t before = s->m_bodyPalette.m_rangeValues[2];
    // A type without colour ranges ignores the request, so the stored value must be the one read
    // just before.
    s->SetColorRange(0x02, 77);
    EXPECT_EQ(s->m_bodyPalette.m_rangeValues[2], before);
}

// Reads a description, writes it out, has an independent script parse the text, and loads that
// text again under another id. A key that is written but not read back, or the reverse, shows up
// in one of these steps.
TEST_F(LayeredMonsterTest, MonsterLayeredSectionReadAndWritten) {
    // The description is found by a file name made of the id in hex. Key names match in any letter
    // case, while resref_weaponX and resr are near misses that must be ignored: their value BAD
    // may not turn up in any field.
    Install("override/8000.ini", WriteIniText({{"general", {{"move_scale", "4"}}},
                                               {"monster_layered",
                                                {{"RESREF_WEAPON1", "QA"},
                                                 {"resref_weapon2", "QB"},
                                                 {"resref_weaponX", "BAD"},
                                                 {"resr", "BAD"},
                                                 {"resref", "MQLA"},
                                                 {"hide_weapons", "1"}}}}));
    // Without its section a description counts as missing: the id table applies.
    Install("override/8001.ini", WriteIniText({{"general", {{"move_scale", "4"}}}, {"monster", {{"resref", "X"}}}}));
    dimmInit();
    std::unique_ptr<LayeredL> a = Make<LayeredL>(0x8000);
    EXPECT_STREQ(a->m_resRef.c_str(), "MQLA");
    EXPECT_STREQ(a->m_weapon1Code.c_str(), "QA");
    EXPECT_STREQ(a->m_weapon2Code.c_str(), "QB");
    EXPECT_EQ(a->m_bHideWeapons, 1);
    EXPECT_EQ(a->m_nMoveScale, 4);
    // The id table would give 7 for 0x8000. A description replaces the table instead of adding to
    // it, so a setting it leaves out falls back to the construction's value.
    EXPECT_EQ(a->m_nSoundFreq, -1);
    EXPECT_STREQ(a->m_soundRef.GetText().c_str(), "MQLA");
    EXPECT_EQ(LayeredNameOf(a->m_pCurrentBodyImage), "MQLAG1");
    std::unique_ptr<LayeredL> fallback = Make<LayeredL>(0x8001);
    EXPECT_STREQ(fallback->m_resRef.c_str(), "MGNL");

    std::unique_ptr<char[]> text;
    size_t length = 0;
    a->WriteIniDescription(text, length);
    // Built from the returned length, so the test does not rely on the text ending in a zero byte.
    const std::string written(text.get(), length);
    const std::string general =
        "[general]\nanimation_type=8000\nmove_scale=4\nellipse=17\ncolor_blood=47\ncolor_chunks=0\nsound_freq=-1\n"
        "sound_death=FAL_02B\npersonal_space=3\ncast_frame=4\nbrightest=0\nmultiply_blend=0\nlight_source=0\n"
        "sound_ref=MQLA\n\n";
    EXPECT_EQ(written, general + "\n[monster_layered]\nresref=MQLA\nresref_weapon1=QA\nresref_weapon2=QB\n");
    // This copy lies outside override and serves only the script, so dimmInit is not needed before
    // it is read.
    Install("written.ini", written);
    const std::string parsed = test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) +
                                               " " + test::Quote(InstallPath("written.ini")));
    EXPECT_EQ(parsed.find("error"), std::string::npos) << parsed;
    for (const char* line : {"monster_layered.resref=MQLA", "monster_layered.resref_weapon1=QA",
                             "monster_layered.resref_weapon2=QB", "general.sound_ref=MQLA"})
        EXPECT_NE(parsed.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << parsed;
    // Stored under a different id while the text still says animation_type=8000. The values must
    // come from the file named after the id being created.
    Install("override/8002.ini", written);
    dimmInit();
    std::unique_ptr<LayeredL> back = Make<LayeredL>(0x8002);
    EXPECT_STREQ(back->m_resRef.c_str(), "MQLA");
    EXPECT_STREQ(back->m_weapon1Code.c_str(), "QA");
    EXPECT_STREQ(back->m_weapon2Code.c_str(), "QB");
    EXPECT_EQ(back->m_nMoveScale, 4);
    // hide_weapons is not written.
    EXPECT_EQ(back->m_bHideWeapons, 0);
}

// The same round trip for the spell type, with keys listed out of order and in mixed case to show
// that neither matters.
TEST_F(LayeredMonsterTest, MonsterLayeredSpellSectionReadAndWritten) {
    Install("override/2000.ini", WriteIniText({{"general", {{"personal_space", "5"}}},
                                               {"monster_layered_spell",
                                                {{"dualXX", "1"},
                                                 {"FALSE_COLOR", "0"},
                                                 {"invulnerable", "257"},
                                                 {"hide", "1"},
                                                 {"resr", "BAD"},
                                                 {"resref_weapon2", "WB"},
                                                 {"resref_weapon1", "WA"},
                                                 {"resrefX", "BAD"},
                                                 {"Resref", "MQSP"}}}}));
    dimmInit();
    std::unique_ptr<LayeredSpell> a = Make<LayeredSpell>(0x2000);
    // Set through the key "dualXX", so this setting is recognised by the beginning of its name.
    // resref is stricter: "resr" and "resrefX" in the same section are both ignored.
    EXPECT_EQ(a->m_bDualAttack, 1);
    EXPECT_EQ(a->m_bFalseColor, 0);
    EXPECT_EQ(a->m_bInvulnerable, 1);  // a byte
    EXPECT_EQ(a->m_bHideWeapons, 1);
    EXPECT_STREQ(a->m_resRef.c_str(), "MQSP");
    EXPECT_STREQ(a->m_weapon1Code.c_str(), "WA");
    EXPECT_STREQ(a->m_weapon2Code.c_str(), "WB");
    EXPECT_EQ(a->m_nPersonalSpace, 5);
    std::unique_ptr<char[]> text;
    size_t length = 0;
    a->WriteIniDescription(text, length);
    const std::string written(text.get(), length);
    const size_t section = written.find("\n\n[monster_layered_spell]\n");
    ASSERT_NE(section, std::string::npos) << written;
    // Compares everything from the section heading to the end of the text, so any additional key
    // or section after it would fail. The dual attack is written under its full name and
    // invulnerable as the stored 1, not the 257 that was read.
    EXPECT_EQ(written.substr(section),
              "\n\n[monster_layered_spell]\ndual_attack=1\nfalse_color=0\ninvulnerable=1\nresref=MQSP\n"
              "resref_weapon1=WA\nresref_weapon2=WB\n");
    Install("written.ini", written);
    const std::string parsed = test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) +
                                               " " + test::Quote(InstallPath("written.ini")));
    EXPECT_EQ(parsed.find("error"), std::string::npos) << parsed;
    for (const char* line : {"monster_layered_spell.dual_attack=1", "monster_layered_spell.false_color=0",
                             "monster_layered_spell.invulnerable=1", "monster_layered_spell.resref=MQSP",
                             "monster_layered_spell.resref_weapon1=WA", "monster_layered_spell.resref_weapon2=WB",
                             "general.personal_space=5"})
        EXPECT_NE(parsed.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << parsed;
    Install("override/2001.ini", written);
    dimmInit();
    std::unique_ptr<LayeredSpell> back = Make<LayeredSpell>(0x2001);
    EXPECT_EQ(back->m_bDualAttack, 1);
    EXPECT_EQ(back->m_bFalseColor, 0);
    EXPECT_EQ(back->m_bInvulnerable, 1);
    EXPECT_STREQ(back->m_resRef.c_str(), "MQSP");
    EXPECT_STREQ(back->m_weapon1Code.c_str(), "WA");
    EXPECT_STREQ(back->m_weapon2Code.c_str(), "WB");
    EXPECT_EQ(back->m_nPersonalSpace, 5);
    // The first animation had this set to 1. It is missing from the written section, so the copy
    // returns to 0.
    EXPECT_EQ(back->m_bHideWeapons, 0);
}

}  // namespace
