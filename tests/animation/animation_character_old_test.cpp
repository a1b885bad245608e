// The old-style character animations: the class-group-4 rows and the fallback, east and shadow
// files by "Sprite Mirror", facings over eight cycles a group with walking spread over G1 and W2,
// the sequences at even facings, frames stepping image by image, the attack styles of the
// equipment, the sounds, the paper-doll names and the [character_old] section.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation_character_old.h"
#include "animation/animation_types.h"
#include "animation/character_fixture.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/tool_run.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "support/test_paths.h"

namespace {

using Old = CAnimationCharacterOld;
using Names = std::vector<std::string>;
using test::kColors;
using test::Lcg;
using test::NamesOf;

// `cycles` cycles of `frames` frames each.
std::vector<uint8_t> Cells(int cycles, int frames) {
    // Frames go into one shared list and cycles refer to them by index, so with 8 frames a cycle,
    // cycle 0 looks up frames 0 to 7 and cycle 1 frames 8 to 15. No two cycles share a frame.
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int c = 0; c < cycles; ++c) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < frames; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = 4;
            frame.m_nHeight = 6;
            frame.m_nCenterX = 2;
            frame.m_nCenterY = 5;
            // The 24 bytes must match width times height, 4 x 6. The fill value 2 + f differs from
            // frame to frame within a cycle.
            frame.m_pixels.assign(24, uint8_t(2 + f));
            // The index is taken before the push, while the list size still equals the position
            // the new frame will get.
            lookup.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

// A null pointer gives "(none)", while an image slot without a file gives an empty string, so the
// tests can tell a layer that is not attached from an unnamed slot. The result is copied into the
// returned string before any temporary text ends.
std::string NameOf(const CCellImage* image) {
    return image != nullptr ? image->m_animation.GetName().GetText().c_str() : "(none)";
}

// Fixture for tests that change the global g_nSpriteMirror. Each test starts with it at 0 and sets
// it itself where needed. dimmInit is left to the tests, because some must install override files
// first.
class OldCharacterTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        // Saved before it is overwritten. The global outlives the test, so without the restore in
        // TearDown a test ending with the mirror on would change those run after it in the same
        // process.
        m_nOldMirror = g_nSpriteMirror;
        g_nSpriteMirror = 0;
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        CatalogTest::TearDown();
    }
    // Builds a cell animation and installs it as an override file. Call it before dimmInit, as the
    // stepping test does.
    void Cell(const std::string& name, int cycles, int frames) {
        const std::vector<uint8_t> bytes = Cells(cycles, frames);
        Install("override/" + name + ".bam", std::string(bytes.begin(), bytes.end()));
    }
    // The factory returns the base type and decides the class from the id. An id that makes
    // another class is deleted here and gives null, so the caller gets either an owned old-style
    // character or nothing.
    static std::unique_ptr<Old> Make(uint16_t id, int32_t facing = 0) {
        CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, nullptr, 0);
        auto* typed = dynamic_cast<Old*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<Old>(typed);
    }
    // Gives the cycle being drawn and drops the frame. If the character cannot report one, the
    // expectation fails and the result stays 0.
    static int Cycle(Old& a) {
        int32_t cycle = 0, frame = 0;
        EXPECT_TRUE(a.GetSequenceAndFrame(cycle, frame));
        return cycle;
    }

    int m_nOldMirror = 0;
};

TEST_F(OldCharacterTest, TheClassGroupFourRowsAndTheFallback) {
    dimmInit();
    struct Case {
        uint16_t id;
        const char* body;
        const char* height;
        const char* shadow;
        int32_t soundFreq;
        const char* deathSound;
        const char* soundRef;
        uint8_t blood, chunks, infravision, personalSpace;
        int32_t falseColor, equipHelmet;
        bool canLieDown;
    };
    // 0x6414 and 0x6407 expect the same values except for the sound reference: the first has a row
    // of its own, the second reaches the fallback and leaves the reference empty. 0x5900 also
    // falls back, but with the other death sound.
    const Case cases[] = {
        {0x6400, "UKRV", "WPM", "CSHD", 5, "FAL_02B", "UKRV", 47, 0, 1, 3, 1, 1, true},
        {0x6401, "UMGR", "WPL", "CSHD", 4, "FAL_02B", "UMGR", 47, 0, 1, 3, 0, 0, true},
        {0x6402, "CMNK", "WPM", "CSHD", 5, "FAL_01B", "CMNK", 47, 0, 1, 3, 1, 0, true},
        // Race code 3 is not 0, 1 or 5: the death sound stays, the row's frequency wins.
        {0x5403, "MSKL", "WPM", "CSHD", 5, "FAL_01B", "MSKL", 37, 255, 0, 3, 1, 1, true},
        {0x6414, "UTRX", "WPL", "TSHD", 5, "FAL_01B", "UTRX", 47, 255, 1, 3, 0, 0, false},
        {0x6405, "MDGU", "WPL", "CSHD", 5, "FAL_02B", "MDGU", 34, 255, 0, 3, 1, 1, true},
        {0x6406, "MDGU", "WPL", "CSHD", 5, "FAL_01B", "MDGU", 34, 255, 0, 7, 1, 1, true},
        // No row: the fallback, whose sound reference was completed while the prefix was empty.
        {0x5900, "UTRX", "WPL", "TSHD", 5, "FAL_02B", "", 47, 255, 1, 3, 0, 0, false},
        {0x6407, "UTRX", "WPL", "TSHD", 5, "FAL_01B", "", 47, 255, 1, 3, 0, 0, false},
        {0x6F13, "UTRX", "WPL", "TSHD", 5, "FAL_01B", "", 47, 255, 1, 3, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        std::unique_ptr<Old> a = Make(c.id);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->m_resRef.c_str(), c.body);
        EXPECT_STREQ(a->m_heightCode.c_str(), c.height);
        EXPECT_STREQ(a->m_heightCodeHelmet.c_str(), c.height);
        EXPECT_STREQ(a->m_shadowResRef.c_str(), c.shadow);
        // The maximum is a character code, not a number, because it is compared with the armour
        // digit used in the file names.
        EXPECT_EQ(a->m_nArmorMaxCode, '1');
        EXPECT_EQ(a->m_nSoundFreq, c.soundFreq);
        EXPECT_STREQ(a->m_pDeathSound, c.deathSound);
        EXPECT_STREQ(a->m_soundRef.GetText().c_str(), c.soundRef);
        EXPECT_EQ(a->m_nColorBlood, c.blood);
        EXPECT_EQ(a->m_nColorChunks, c.chunks);
        EXPECT_EQ(a->m_bDetectedByInfravision, c.infravision);
        EXPECT_EQ(a->m_nPersonalSpace, c.personalSpace);
        EXPECT_EQ(a->m_bFalseColor, c.falseColor);
        EXPECT_EQ(a->m_bEquipHelmet, c.equipHelmet);
        EXPECT_EQ(a->CanLieDown(), c.canLieDown);
        // 0x1C is 0x04 + 0x08 + 0x10, one bit for each of the three one-handed attack pictures.
        // The two-handed ones sit three bits higher, as the equipment test shows.
        EXPECT_EQ(a->m_nAttackStyles, 0x1C);
        EXPECT_EQ(a->m_nLastUnmirroredFacing, 9);
        EXPECT_EQ(a->m_nMoveScale, 9);
        // A body file name is prefix, armour digit, picture: "UKRV" + "1" + "G1". The shadow has
        // no armour digit.
        EXPECT_EQ(NameOf(a->m_pCurrentBodyImage), std::string(c.body) + "1G1");
        EXPECT_EQ(NameOf(a->m_pCurrentShadowImage), std::string(c.shadow) + "G1");
    }
}

TEST_F(OldCharacterTest, EastAndShadowFilesFollowSpriteMirror) {
    dimmInit();
    std::unique_ptr<Old> a = Make(0x6400);
    // Slots come in west and east pairs, so picture k has its west file in slot 2k and its east
    // file in 2k + 1. The order is G1, W2, CA, A1, A3, A5, which puts A1 west in slot 6 and A5
    // west in slot 10. Later tests use these slot numbers directly.
    EXPECT_EQ(NamesOf(a->m_bodyImages), (Names{"UKRV1G1", "UKRV1G1E", "UKRV1W2", "UKRV1W2E", "UKRV1CA", "UKRV1CAE",
                                              "UKRV1A1", "UKRV1A1E", "UKRV1A3", "UKRV1A3E", "UKRV1A5", "UKRV1A5E"}));
    EXPECT_EQ(NamesOf(a->m_shadowImages), (Names{"CSHDG1", "CSHDG1E", "CSHDW2", "CSHDW2E", "CSHDCA", "CSHDCAE",
                                                "CSHDA1", "CSHDA1E", "CSHDA3", "CSHDA3E", "CSHDA5", "CSHDA5E"}));
    EXPECT_EQ(a->m_pSequenceEastImage, &a->m_bodyImages[1]);
    EXPECT_EQ(a->m_pSequenceShadowEastImage, &a->m_shadowImages[1]);
    // The file names are chosen when the character is made, so the switch needs a new character to
    // show in them.
    g_nSpriteMirror = 1;
    std::unique_ptr<Old> m = Make(0x6400);
    // Under the mirror the body's east slots stay but have no file, so the slot numbers do not
    // shift.
    EXPECT_EQ(NamesOf(m->m_bodyImages), (Names{"UKRV1G1", "", "UKRV1W2", "", "UKRV1CA", "", "UKRV1A1", "", "UKRV1A3", "",
                                              "UKRV1A5", ""}));
    // The shadow is not mirrored. It keeps real east files, with the suffix X in place of E.
    EXPECT_EQ(NamesOf(m->m_shadowImages), (Names{"CSHDG1", "CSHDG1X", "CSHDW2", "CSHDW2X", "CSHDCA", "CSHDCAX",
                                                "CSHDA1", "CSHDA1X", "CSHDA3", "CSHDA3X", "CSHDA5", "CSHDA5X"}));
}

TEST_F(OldCharacterTest, FacingsWithAndWithoutSpriteMirror) {
    dimmInit();
    struct Case {
        int mirror;
        uint16_t sequence;
        int16_t facing;
        int body;  // the body slot drawn
        int cycle;
        int mirrored;
        int shadowSlot, shadowCycle;
    };
    // A cycle is group x 8 plus half the facing, rounded down. Ready is group 1, so facing 12
    // without the mirror gives 8 + 6 = 14 in the east slot. With the mirror the facing is first
    // reflected, 16 - 12 = 4, giving 8 + 2 = 10 in the west slot. Walking at 13 reflects to 3,
    // which gives cycle 1 of W2, slot 2. The shadow columns use the unreflected facing: 13 gives
    // cycle 6 in slot 3.
    const Case cases[] = {
        {0, CCreatureAnimation::SEQ_READY, 12, 1, 1 * 8 + 6, 0, 1, 14},
        {1, CCreatureAnimation::SEQ_READY, 12, 0, 1 * 8 + 2, 1, 1, 14},
        {0, CCreatureAnimation::SEQ_READY, 9, 0, 1 * 8 + 4, 0, 0, 12},
        {1, CCreatureAnimation::SEQ_READY, 10, 0, 1 * 8 + 3, 1, 1, 13},
        // Walking: G1 holds the even facings, W2 the odd ones.
        {1, CCreatureAnimation::SEQ_WALK, 12, 0, 2, 1, 1, 6},
        {1, CCreatureAnimation::SEQ_WALK, 13, 2, 1, 1, 3, 6},
        {0, CCreatureAnimation::SEQ_WALK, 13, 3, 6, 0, 3, 6},
        {0, CCreatureAnimation::SEQ_WALK, 3, 2, 1, 0, 2, 1},
        {0, CCreatureAnimation::SEQ_WALK, 2, 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " sequence " << c.sequence << " facing " << c.facing);
        // Set before the character is made, so that its file names and its facings follow the same
        // mirror value.
        g_nSpriteMirror = c.mirror;
        std::unique_ptr<Old> a = Make(0x6400);
        // The sequence comes first because SetSequence can itself lower the facing to an even one.
        // SetDirection then places the exact facing of the case.
        a->SetSequence(c.sequence);
        a->SetDirection(c.facing);
        EXPECT_EQ(a->m_pCurrentBodyImage, &a->m_bodyImages[c.body]);
        EXPECT_EQ(Cycle(*a), c.cycle);
        EXPECT_EQ(a->IsMirroredDirection(), c.mirrored);
        EXPECT_EQ(a->m_pCurrentShadowImage, &a->m_shadowImages[c.shadowSlot]);
        EXPECT_EQ(a->m_pCurrentShadowImage->GetSequence(), c.shadowCycle);
    }
    // The bounds of a mirrored facing are measured from the right.
    g_nSpriteMirror = 1;
    // The left edge is normally position minus centre, 100 - 3 = 97. Mirrored, the centre is
    // measured from the other side of the 20 wide frame, 100 - (20 - 3) = 83.
    std::unique_ptr<Old> a = Make(0x6400, 12);
    CRectangle rect;
    a->GetBoundingRect(rect, CPosition{100, 50}, CPosition{3, 10}, 2, 20, 30);
    EXPECT_EQ(rect.left, 83);
    // The same character is asked again with just the global changed, so the bounds must read the
    // mirror value at the time of the call.
    g_nSpriteMirror = 0;
    a->GetBoundingRect(rect, CPosition{100, 50}, CPosition{3, 10}, 2, 20, 30);
    EXPECT_EQ(rect.left, 97);
}

TEST_F(OldCharacterTest, SequencesPlayAtEvenFacingsButWalking) {
    dimmInit();
    std::unique_ptr<Old> a = Make(0x6400, 5);
    // SetSequence returns the number of the sequence it reports. Apart from walking, it also drops
    // an odd facing to the even one below, here 5 to 4.
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_READY), 7);
    EXPECT_EQ(a->m_nFacing, 4);
    // The ready stance has left the facing at 4, so 5 must be set again to show that walking keeps
    // it.
    a->SetDirection(5);
    EXPECT_EQ(a->SetSequence(CCreatureAnimation::SEQ_WALK), 10);
    EXPECT_EQ(a->m_nFacing, 5);
    struct Case {
        uint16_t sequence;
        int32_t reported;
        int bodySlot;
        int group;
        int32_t showWeapon, showHelmet;
    };
    // At facing 3 the west slots are drawn. Stances, damage and lying share G1 in slot 0 and
    // differ by cycle group, while attacks and casting have pictures of their own. EMERGE reports
    // 7 and uses group 1, just as the ready stance does. A group of -1 marks a random one, checked
    // further down. Casting hides the weapon but keeps the helmet.
    const Case cases[] = {
        {CCreatureAnimation::SEQ_DIE, 5, 0, 6, 0, 0},
        {CCreatureAnimation::SEQ_SLEEP, 16, 0, 6, 0, 0},
        {CCreatureAnimation::SEQ_AWAKE, 1, 0, 6, 0, 0},
        {CCreatureAnimation::SEQ_DAMAGE, 4, 0, 5, 1, 1},
        {CCreatureAnimation::SEQ_PAUSE, 6, 0, 2, 1, 1},
        {CCreatureAnimation::SEQ_TWITCH, 9, 0, 7, 0, 0},
        {CCreatureAnimation::SEQ_EMERGE, 7, 0, 1, 1, 1},
        {CCreatureAnimation::SEQ_SHOOT, 8, 6, 0, 1, 1},
        {CCreatureAnimation::SEQ_ATTACK_SLASH, 0, 6, 0, 1, 1},
        {CCreatureAnimation::SEQ_ATTACK_BACKSLASH, 0, 8, 0, 1, 1},
        {CCreatureAnimation::SEQ_ATTACK_JAB, 0, 10, 0, 1, 1},
        {CCreatureAnimation::SEQ_CAST, 2, 4, -1, 0, 1},
        {CCreatureAnimation::SEQ_CONJURE, 3, 4, -1, 0, 1},
        {CCreatureAnimation::SEQ_WALK, 10, 2, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        // Needed on each pass: the sequence before it may have left the facing at 2, and walking
        // from there would choose G1 in slot 0 instead of W2 in slot 2.
        a->SetDirection(3);
        EXPECT_EQ(a->SetSequence(c.sequence), c.reported);
        EXPECT_EQ(a->m_pCurrentBodyImage, &a->m_bodyImages[c.bodySlot]);
        EXPECT_EQ(a->m_pCurrentShadowImage, &a->m_shadowImages[c.bodySlot]);
        if (c.group >= 0) {
            EXPECT_EQ(a->m_nCycleGroup, c.group);
        }
        EXPECT_EQ(a->m_bShowWeapon, c.showWeapon);
        EXPECT_EQ(a->m_bShowHelmet, c.showHelmet);
        EXPECT_EQ(a->m_nFacing, c.sequence == CCreatureAnimation::SEQ_WALK ? 3 : 2);
    }
    // Cast groups odd, conjure groups even, drawn as (r x 4) >> 15.
    for (uint32_t seed : {1u, 5u, 77u}) {
        // The test's own generator starts from the same seed as the engine's and is advanced once
        // for each SetSequence call, so the two stay in step just as long as a cast or conjure
        // takes exactly one draw. A draw of 20000 gives (20000 x 4) >> 15 = 2, that is group 5 for
        // casting or 4 for conjuring.
        Lcg lcg(seed);
        EngineSeed(seed);
        a->SetSequence(CCreatureAnimation::SEQ_CAST);
        EXPECT_EQ(a->m_nCycleGroup, ((lcg.Next() * 4) >> 15) * 2 + 1);
        a->SetSequence(CCreatureAnimation::SEQ_CONJURE);
        EXPECT_EQ(a->m_nCycleGroup, ((lcg.Next() * 4) >> 15) * 2);
    }
    // Sequence 0 and unlisted ids change nothing but the frame.
    a->SetSequence(CCreatureAnimation::SEQ_DAMAGE);
    for (uint16_t s : {uint16_t(CCreatureAnimation::SEQ_ATTACK), uint16_t(17), uint16_t(0xFFFF)}) {
        // An unlisted id is returned as it came, although the picture does not change.
        EXPECT_EQ(a->SetSequence(s), int32_t(s));
        EXPECT_EQ(a->m_nCycleGroup, 5);
        EXPECT_EQ(a->m_pCurrentBodyImage, &a->m_bodyImages[0]);
    }
    // Two-handed pictures make the ready stance group 3, shooting style 3 shoots in group 1.
    a->m_nAttackStyles = 0x20;
    a->SetSequence(CCreatureAnimation::SEQ_READY);
    EXPECT_EQ(a->m_nCycleGroup, 3);
    a->m_nAttackStyles = 3;
    a->SetSequence(CCreatureAnimation::SEQ_SHOOT);
    EXPECT_EQ(a->m_nCycleGroup, 1);
}

TEST_F(OldCharacterTest, EveryImageStepsByItselfAndReadyRestartsOnlyWhenItChanges) {
    // Sixteen cycles cover groups 0 and 1 of eight facings. The ready stance at facing 2 needs
    // cycle 8 + 1 = 9. Eight frames leave room for the stepping and for the random start below.
    Cell("UKRV1G1", 16, 8);
    Cell("CSHDG1", 16, 8);
    Cell("WPMSWG1", 16, 8);
    dimmInit();
    std::unique_ptr<Old> a = Make(0x6400, 2);
    const uint16_t values[6] = {40, 30, 30, 0, 0, 0};
    a->SetWeaponCode("SW", kColors, 0, values);
    ASSERT_NE(a->m_pCurrentWeaponImage, nullptr);
    // Unlike the new-style type, a layer does not take the body's frame.
    a->m_pCurrentWeaponImage->SetFrame(5);
    a->NextFrame();
    a->NextFrame();
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), 2);
    EXPECT_EQ(a->m_pCurrentShadowImage->GetFrame(), 2);
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), 7);
    a->PreviousFrame();
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), 1);
    EXPECT_EQ(a->m_pCurrentShadowImage->GetFrame(), 1);
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), 6);
    // Already ready in G1: frame 0, nothing drawn from the generator.
    EngineSeed(5);
    a->SetSequence(CCreatureAnimation::SEQ_READY);
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), 0);
    EXPECT_EQ(EngineRandState(), 5u);
    for (uint32_t seed : {1u, 2u, 9u}) {
        // Leaving the ready stance first makes the next call a real change. The seed is set after
        // the attack, so nothing the attack might draw can shift the result.
        a->SetSequence(CCreatureAnimation::SEQ_ATTACK_SLASH);
        EngineSeed(seed);
        a->SetSequence(CCreatureAnimation::SEQ_READY);
        // The draw is scaled to the 8 frames of the installed G1 cycle, so 20000 gives (20000 x 8)
        // >> 15 = 4. One draw serves body, shadow and weapon: they start together even though they
        // step separately.
        const int frame = int((Lcg(seed).Next() * 8) >> 15);
        EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), frame) << seed;
        EXPECT_EQ(a->m_pCurrentShadowImage->GetFrame(), frame) << seed;
        EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), frame) << seed;
    }
    // Awaking uses group 6, whose cycles start at 6 x 8 = 48, beyond the sixteen installed here.
    // The frame then reads -1 on both images.
    a->SetSequence(CCreatureAnimation::SEQ_AWAKE);
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), -1);
    EXPECT_EQ(a->m_pCurrentShadowImage->GetFrame(), -1);
}

TEST_F(OldCharacterTest, AttackStylesOfTheEquipmentAndTheirEastPartners) {
    dimmInit();
    std::unique_ptr<Old> a = Make(0x6400);
    // Helmet and shield go on before the weapon, so the weapon call has to rename the attack
    // pictures of layers already attached.
    a->SetHelmetCode("H1", kColors);
    a->SetShieldCode("D1", kColors);
    // The first three values stand for the three attack pictures. The middle 0 means the weapon
    // has no second attack.
    const uint16_t slashAndJab[6] = {40, 0, 30, 0, 0, 0};
    a->SetWeaponCode("SW", kColors, 0x82, slashAndJab);
    // Flag bit 0x2 selects the two-handed pictures, so the first and third values set 0x20 and
    // 0x80, together 0xA0. The middle one adds nothing.
    EXPECT_EQ(a->m_nAttackStyles, 0xA0);
    EXPECT_EQ(a->m_bWeaponInFront, 1);
    // Lists the attack files of a layer as west and east pairs. SlotOf is needed because the same
    // picture has different slot numbers in different parts. The picture constants name positions,
    // not files: kPicA2 can hold A3.
    auto attack = [](std::span<const CCellImage> images, int32_t part) {
        Names out;
        for (int picture : {Old::kPicA1, Old::kPicA2, Old::kPicA3}) {
            out.push_back(NameOf(&images[size_t(Old::SlotOf(part, picture, false))]));
            out.push_back(NameOf(&images[size_t(Old::SlotOf(part, picture, true))]));
        }
        return out;
    };
    // The outer pictures change to A2 and A6, but the middle one has no style bit set and keeps
    // the A3 it had.
    EXPECT_EQ(attack(a->m_bodyImages, Old::kPartBody),
              (Names{"UKRV1A2", "UKRV1A2E", "UKRV1A3", "UKRV1A3E", "UKRV1A6", "UKRV1A6E"}));
    EXPECT_EQ(attack(a->m_shadowImages, Old::kPartShadow),
              (Names{"CSHDA2", "CSHDA2E", "CSHDA3", "CSHDA3E", "CSHDA6", "CSHDA6E"}));
    // For the weapon itself the middle slots are empty, since a value of 0 means there is no such
    // file to load.
    EXPECT_EQ(attack(a->m_weaponImages, Old::kPartWeapon),
              (Names{"WPMSWA2", "WPMSWA2E", "", "", "WPMSWA6", "WPMSWA6E"}));
    EXPECT_EQ(attack(a->m_helmetImages, Old::kPartHelmet),
              (Names{"WPMH1A2", "WPMH1A2E", "WPMH1A3", "WPMH1A3E", "WPMH1A6", "WPMH1A6E"}));
    // The shield keeps its one-handed pictures under a two-handed weapon.
    EXPECT_EQ(attack(a->m_shieldImages, Old::kPartShield),
              (Names{"WPMD1A1", "WPMD1A1E", "WPMD1A3", "WPMD1A3E", "WPMD1A5", "WPMD1A5E"}));
    EXPECT_EQ(NameOf(a->m_pCurrentWeaponImage), "WPMSWG1");
    EXPECT_EQ(NameOf(&a->m_weaponImages[3]), "WPMSWW2E");

    // Shooting styles set the whole value; the other hand's flag is not looked at.
    const uint16_t sling[6] = {0, 0, 0, 0, 0, 1};
    // With the new-style characters flag 0x400 sends a weapon to the shield layer. Here it
    // replaces the main weapon, and the shield keeps its own D1 files.
    a->SetWeaponCode("SLO", kColors, 0x400, sling);
    EXPECT_EQ(a->m_nAttackStyles, 3);
    EXPECT_EQ(NameOf(a->m_pCurrentWeaponImage), "WPMSLOG1");
    // Weapon and shield have no CA picture, so their A1 is in slot 4, where the body has CA. The
    // body's A1 is in slot 6.
    EXPECT_EQ(NameOf(&a->m_shieldImages[4]), "WPMD1A1");
    EXPECT_EQ(NameOf(&a->m_weaponImages[4]), "WPMSLOA1");
    const uint16_t bow[6] = {0, 0, 0, 1, 0, 0};
    a->SetWeaponCode("BW", kColors, 0, bow);
    EXPECT_EQ(a->m_nAttackStyles, 1);
    // Style 1 puts the SA file in the body's first attack slot, the one that held A1 or A2 before.
    EXPECT_EQ(NameOf(&a->m_bodyImages[6]), "UKRV1SA");
    EXPECT_EQ(a->m_bWeaponInFront, 0);
    // Unequipped: bare hands, the one-handed pictures.
    const uint16_t bare[6] = {34, 33, 33, 0, 0, 0};
    // The three nonzero values set 0x04, 0x08 and 0x10 again, and the empty code removes the
    // weapon layer.
    a->SetWeaponCode("", nullptr, 0, bare);
    EXPECT_EQ(a->m_nAttackStyles, 0x1C);
    EXPECT_EQ(a->m_pCurrentWeaponImage, nullptr);
    EXPECT_EQ(NameOf(&a->m_bodyImages[6]), "UKRV1A1");

    // Armour codes above the maximum ('1' for the rows) are ignored; no prefix letter changes.
    a->SetArmorCode('2', kColors);
    EXPECT_EQ(a->m_nArmorCode, '1');
    // Raised by hand, since '3' would otherwise be ignored just as '2' was.
    a->m_nArmorMaxCode = '3';
    a->SetArmorCode('3', kColors);
    EXPECT_STREQ(a->m_resRef.c_str(), "UKRV");
    // Slot 3 is W2 east and slot 10 is A5 west: the new digit must reach images that are not being
    // drawn.
    EXPECT_EQ(NameOf(&a->m_bodyImages[3]), "UKRV3W2E");
    EXPECT_EQ(NameOf(&a->m_bodyImages[10]), "UKRV3A5");
    // Hidden weapons stay absent.
    a->m_bHideWeapons = 1;
    a->SetWeaponCode("SW", kColors, 0, bare);
    a->SetShieldCode("D1", kColors);
    EXPECT_EQ(a->m_pCurrentWeaponImage, nullptr);
    EXPECT_EQ(a->m_pCurrentShieldImage, nullptr);
}

TEST_F(OldCharacterTest, LayersUnderSpriteMirrorHaveNoEastFiles) {
    g_nSpriteMirror = 1;
    dimmInit();
    std::unique_ptr<Old> a = Make(0x6400, 12);
    a->SetHelmetCode("H1", kColors);
    EXPECT_EQ(NameOf(&a->m_helmetImages[0]), "WPMH1G1");
    EXPECT_EQ(NameOf(&a->m_helmetImages[1]), "");
    // The west image, mirrored, at the body's cycle.
    EXPECT_EQ(a->m_pCurrentHelmetImage, &a->m_helmetImages[0]);
    EXPECT_EQ(a->m_pCurrentHelmetImage->GetSequence(), Cycle(*a));
    // Walking at an odd facing: the layer joins in W2.
    a->SetSequence(CCreatureAnimation::SEQ_WALK);
    // Facing 13 reflects to 16 - 13 = 3, an odd facing, so W2 west in slot 2 is drawn at cycle 1.
    // The helmet, put on earlier, must move there too.
    a->SetDirection(13);
    a->SetShieldCode("D1", kColors);
    EXPECT_EQ(a->m_pCurrentShieldImage, &a->m_shieldImages[2]);
    EXPECT_EQ(a->m_pCurrentShieldImage->GetSequence(), 1);
    EXPECT_EQ(a->m_pCurrentHelmetImage, &a->m_helmetImages[2]);
    // Taking the helmet off under the mirror leaves its east sequence pointer.
    a->SetHelmetCode("", kColors);
    EXPECT_EQ(a->m_pCurrentHelmetImage, nullptr);
    EXPECT_EQ(a->m_pSequenceHelmetImage, nullptr);
    EXPECT_NE(a->m_pSequenceHelmetEastImage, nullptr);
}

TEST_F(OldCharacterTest, SoundsAndPaperDollNames) {
    dimmInit();
    CResourceName name;
    std::unique_ptr<Old> ghoul = Make(0x6403);
    EngineSeed(9);
    ghoul->GetWalkSound(name, 0);
    // The draw gives 0 to 4. The first four add a letter from A to D and the last leaves the name
    // plain, so 20000 gives (20000 x 5) >> 15 = 3, "WAL_19D".
    int k = (Lcg(9).Next() * 5) >> 15;
    EXPECT_EQ(std::string(name.GetText().c_str()), k == 4 ? std::string("WAL_19") : std::string("WAL_19") + char('A' + k));
    std::unique_ptr<Old> skeleton = Make(0x5403);
    // The name still holds the ghoul's sound, so the call has to clear it and not just leave it
    // alone.
    skeleton->GetWalkSound(name, 0);
    EXPECT_FALSE(name.IsSet());
    EngineSeed(4);
    skeleton->GetWalkSound(name, 2);
    k = (Lcg(4).Next() * 4) >> 15;
    EXPECT_EQ(std::string(name.GetText().c_str()), k == 3 ? std::string("WAL_MT") : std::string("WAL_MT") + char('A' + k));
    EXPECT_STREQ(skeleton->GetArmorSound(), "");
    // Written directly because SetArmorCode would ignore '2' under this row's maximum of '1'. With
    // code '1' the armour makes no sound.
    skeleton->m_nArmorCode = '2';
    EngineSeed(1);
    // Seven choices: 0 to 5 add a lower-case letter from a to f, and 6 gives the plain name.
    // GetArmorSound must be called once per seed, as a second call would draw again.
    k = (Lcg(1).Next() * 7) >> 15;
    EXPECT_EQ(std::string(skeleton->GetArmorSound()), k == 6 ? std::string("ARM_02") : std::string("ARM_02") + char('a' + k));

    // Only the monk of class group 4 has paper-doll pictures; other groups all do. No letter is replaced.
    CTextString doll;
    skeleton->GetPartResRef(doll, Old::kPartBody);
    EXPECT_STREQ(doll.c_str(), "");
    std::unique_ptr<Old> monk = Make(0x6402);
    monk->GetPartResRef(doll, Old::kPartBody);
    EXPECT_STREQ(doll.c_str(), "CMNK1");
    // The weapon part has a name only while a weapon is held. It is then height code plus weapon
    // code, "WPM" + "SW", without an armour digit or picture.
    monk->GetPartResRef(doll, Old::kPartWeapon);
    EXPECT_STREQ(doll.c_str(), "");
    const uint16_t values[6] = {40, 30, 30, 0, 0, 0};
    monk->SetWeaponCode("SW", kColors, 0, values);
    monk->GetPartResRef(doll, Old::kPartWeapon);
    EXPECT_STREQ(doll.c_str(), "WPMSW");
    // The text held "WPMSW" from the call before, so an empty result shows that it is cleared for
    // this part number.
    monk->GetPartResRef(doll, 0x11);
    EXPECT_STREQ(doll.c_str(), "");
    std::unique_ptr<Old> other = Make(0x5900);
    other->GetPartResRef(doll, Old::kPartBody);
    EXPECT_STREQ(doll.c_str(), "UTRX1");
}

TEST_F(OldCharacterTest, CharacterOldSectionReadAndWritten) {
    // The file is named after the id in hexadecimal. The extra keys test the matching:
    // resref_anything counts as resref and its value stands, while heightcode, lacking the
    // underscore, is ignored.
    Install("override/6400.ini", WriteIniText({{"general", {{"move_scale", "6"}}},
                                               {"character_old",
                                                {{"RESREF", "OLDB"},
                                                 {"resref_anything", "OLDC"},
                                                 {"height_code", "WPX"},
                                                 {"height_code_helmet", "WPH"},
                                                 {"height_codeX", "WPY"},
                                                 {"heightcode", "BAD"},
                                                 {"shadow", "SHDW"},
                                                 {"false_color", "0"},
                                                 {"detected_by_infravision", "0"},
                                                 {"hide_weapons", "1"},
                                                 {"armor_max_code", "3"}}}}));
    dimmInit();
    std::unique_ptr<Old> a = Make(0x6400);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->m_resRef.c_str(), "OLDC");
    // A key shorter than height_code_helmet counts as height_code.
    EXPECT_STREQ(a->m_heightCode.c_str(), "WPY");
    EXPECT_STREQ(a->m_heightCodeHelmet.c_str(), "WPH");
    EXPECT_STREQ(a->m_shadowResRef.c_str(), "SHDW");
    EXPECT_EQ(a->m_bFalseColor, 0);
    EXPECT_EQ(a->m_bDetectedByInfravision, 0);
    EXPECT_EQ(a->m_bHideWeapons, 1);
    EXPECT_EQ(a->m_nArmorMaxCode, '3');
    // The sound defaults stand; the sound reference is not completed after a description.
    EXPECT_EQ(a->m_nSoundFreq, 5);
    EXPECT_FALSE(a->m_soundRef.IsSet());
    EXPECT_EQ(NameOf(a->m_pCurrentBodyImage), "OLDC1G1");
    EXPECT_EQ(NameOf(a->m_pCurrentShadowImage), "SHDWG1");

    std::unique_ptr<char[]> text;
    size_t length = 0;
    a->WriteIniDescription(text, length);
    // Built from the pointer and the returned length, so it does not depend on a closing zero
    // byte.
    const std::string written(text.get(), length);
    // The section is matched as one unbroken run, so changing the order of these keys or adding
    // one between them fails the test.
    EXPECT_NE(written.find("\n[character_old]\narmor_max_code=3\ncan_lie_down=1\ndetected_by_infravision=0\n"
                           "equip_helmet=1\nfalse_color=0\nheight_code=WPY\nheight_code_helmet=WPH\nresref=OLDC\n"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("shad"), std::string::npos);
    Install("written.ini", written);
    // A separate Python reader checks that the text can be parsed by something other than the code
    // that wrote it. Both paths are quoted because they go into one command line.
    const std::string parsed = test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) +
                                               " " + test::Quote(InstallPath("written.ini")));
    // The line break added to each search makes the whole value match, so move_scale=6 would not
    // be satisfied by 60.
    for (const char* line : {"character_old.resref=OLDC", "character_old.height_code=WPY",
                             "character_old.height_code_helmet=WPH", "character_old.armor_max_code=3",
                             "character_old.false_color=0", "general.move_scale=6"})
        EXPECT_NE(parsed.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << parsed;
    // The same text is read back under 0x6401, whose own row has another prefix, height code and
    // infravision value. Matching those shows that they came from the file. dimmInit runs again
    // after the install.
    Install("override/6401.ini", written);
    dimmInit();
    std::unique_ptr<Old> back = Make(0x6401);
    EXPECT_STREQ(back->m_resRef.c_str(), "OLDC");
    EXPECT_STREQ(back->m_heightCode.c_str(), "WPY");
    EXPECT_STREQ(back->m_heightCodeHelmet.c_str(), "WPH");
    EXPECT_EQ(back->m_nArmorMaxCode, '3');
    EXPECT_EQ(back->m_bFalseColor, 0);
    EXPECT_EQ(back->m_bDetectedByInfravision, 0);
    EXPECT_EQ(back->m_nMoveScale, 6);
    // Not written: the shadow keeps its default.
    EXPECT_STREQ(back->m_shadowResRef.c_str(), "CSHD");
}

TEST_F(OldCharacterTest, ColoursReachWestAndEastImagesButNeverTheShadow) {
    dimmInit();
    std::unique_ptr<Old> a = Make(0x6400);
    EXPECT_EQ(a->GetPartPalette(Old::kPartBody), &a->m_bodyPalette);
    // The low digit of 0x02 picks the bit in the glow mask: 1 << 2 = 4.
    a->SetColorEffect(1, 0x02, 0x112233, 0);
    // Slots 0, 1 and 7 are G1 west, G1 east and A1 east, so the effect must reach images that are
    // not being drawn.
    for (int slot : {0, 1, 7})
        EXPECT_EQ(a->m_bodyImages[slot].m_nGlowMask, 1 << 2) << slot;
    for (const CCellImage& shadow : a->m_shadowImages) EXPECT_EQ(shadow.m_nGlowMask, 0);
    // Clearing before the mirror is switched matters: a mask left in slot 1 would make the check
    // for 0 below fail.
    a->ClearColorEffect(0x02);
    EXPECT_EQ(a->m_bodyImages[1].m_nGlowMask, 0);
    // The east files were named when this character was made, yet the effect now skips them, so
    // the mirror value is read when the colour is set.
    g_nSpriteMirror = 1;
    a->SetColorEffect(1, 0x02, 0x112233, 0);
    EXPECT_EQ(a->m_bodyImages[0].m_nGlowMask, 1 << 2);
    EXPECT_EQ(a->m_bodyImages[1].m_nGlowMask, 0);
    // Without false colours a kind-0 effect tints the body as a whole.
    std::unique_ptr<Old> troll = Make(0x6404);
    troll->SetColorEffect(0, 0x00, 0x445566, 0);
    // Slot 4 is the CA picture, not the one being drawn, which shows the tint reaching beyond the
    // current image. Clearing returns it to white, 0xFFFFFF.
    EXPECT_EQ(troll->m_bodyImages[4].GetTintColor(), 0x445566u);
    troll->ClearAllColorEffects();
    EXPECT_EQ(troll->m_bodyImages[4].GetTintColor(), 0xFFFFFFu);
    // Without false colours there is no body palette to hand out, so callers must expect null.
    EXPECT_EQ(troll->GetPartPalette(Old::kPartBody), nullptr);
}

}  // namespace
