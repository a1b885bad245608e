// The new-style character animations: the body prefixes and height codes of the id tables and
// their fallback, the names composed for sequences and split files, the paper-doll names, facings
// and cycles, the frame rules of the sequences, the sounds and the [character] section.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation_character.h"
#include "animation/animation_types.h"
#include "animation/character_fixture.h"
#include "core/types/random.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "resources/text/ini_reader.h"
#include "support/tool_run.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "support/test_paths.h"

namespace {

using test::Lcg;
using test::MakeCharacter;

// `groups` groups of nine cycles of `frames` frames each.
std::vector<uint8_t> GroupedCells(int groups, int frames) {
    // Cycles are laid out as the animations index them, group times nine plus facing, so two
    // groups give cycles 0 to 17 and facing 3 of group 1 is cycle 12. Tests rely on the frame
    // count given here when they check random start frames.
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int c = 0; c < groups * 9; ++c) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < frames; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = 4;
            frame.m_nHeight = 6;
            frame.m_nCenterX = 2;
            frame.m_nCenterY = 5;
            // The 24 pixels fill the 4 by 6 frame. The fill value depends on the frame's place in
            // its cycle, so frames of one cycle differ while the cycles match each other.
            frame.m_pixels.assign(24, uint8_t(2 + f));
            // The index is taken before the frame is appended, so it is the position the frame is
            // about to occupy. Swapping these two lines would make each lookup point one frame too
            // far.
            lookup.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

// Asks for all four layer names but hands back just the body's, which is the part the tests
// compare. The expectation does not stop the test, so after a failed call the comparison still
// runs on whatever body then holds.
std::string Body(CAnimationCharacter& a) {
    CTextString body, weapon, shield, helmet;
    EXPECT_TRUE(a.GetCurrentResRefs(body, weapon, shield, helmet));
    return body.c_str();
}

// A layer as the equipment operations leave it, for the layers' naming and drawing rules.
void GiveWeapon(CAnimationCharacter& a, const char* code) {
    // The code alone is not enough: without a current image the layer yields no name and no
    // palette. Both pointers are set to the same image of the animation's own array, so nothing is
    // allocated or has to be released.
    a.m_weaponCode = code;
    a.m_pCurrentWeaponImage = a.m_pSequenceWeaponImage = &a.m_weaponImages[0];
}

class CharacterTest : public test::CatalogTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, because the script is written into the installation
        // that it prepares.
        CatalogTest::SetUp();
        Script("options = {}");
    }
    // Installs a generated file under the name the engine will look up. The tests call this before
    // dimmInit(); the one test that adds an override file later calls dimmInit() a second time
    // before using it.
    void Cell(const std::string& name, int groups, int frames) {
        const std::vector<uint8_t> bytes = GroupedCells(groups, frames);
        Install("override/" + name + ".bam", std::string(bytes.begin(), bytes.end()));
    }
};

// Builds one character per id and compares the fields set at construction, then the image names
// composed from them. Rows that differ in a single digit show which digit matters: 0x6313 and
// 0x6303 share everything but the body prefix and the shield height.
TEST_F(CharacterTest, IdTablesAndTheirFallback) {
    dimmInit();
    struct Case {
        uint16_t id;
        const char* body;
        const char* paperdoll;
        const char* height;
        const char* shieldHeight;
        char maxCode, baseLetter, specificLetter;
        int32_t soundFreq;
        const char* deathSound;
        int32_t equipHelmet;
    };
    // The sound columns follow the last hex digit of the id: 0, 1 and 5 give 5 with FAL_02B, while
    // 2, 3, 4 and 6 give 4 with FAL_01B. That is why 0x5203 and 0x5006 differ from 0x5501 although
    // all three fall back to the same body.
    const Case cases[] = {
        {0x5000, "CHMB", "CHMB", "WQL", "", '4', 'B', 'C', 5, "FAL_02B", 1},
        {0x5014, "CIFB", "CGFB", "WQS", "WQH", '4', 'B', 'C', 4, "FAL_01B", 1},
        {0x6100, "CHMB", "CHMB", "WQL", "", '4', 'B', 'F', 5, "FAL_02B", 1},
        {0x6110, "CHFB", "CHFB", "WQN", "", '4', 'B', 'F', 5, "FAL_02B", 1},
        {0x6201, "CEMW", "CEMW", "WQM", "", '4', 'W', 'W', 5, "FAL_02B", 1},
        {0x6302, "CDMT", "CDMT", "WQS", "", '4', 'T', 'T', 4, "FAL_01B", 0},
        {0x6313, "CIFT", "CIFT", "WQS", "", '4', 'T', 'T', 4, "FAL_01B", 0},
        {0x6303, "CIMT", "CIMT", "WQS", "WQH", '4', 'T', 'T', 4, "FAL_01B", 0},
        {0x6214, "CDFW", "CGFW", "WQS", "WQH", '4', 'W', 'W', 4, "FAL_01B", 1},
        {0x6204, "CDMW", "CGMW", "WQS", "WQH", '4', 'W', 'W', 4, "FAL_01B", 1},
        {0x6205, "CHMW", "COMW", "WQL", "", '4', 'W', 'W', 5, "FAL_02B", 1},
        {0x6510, "CHFM", "CHFM", "WQN", "", '1', 'M', 'M', 5, "FAL_02B", 1},
        // No entry: the fallback, with the sound defaults of the race code.
        {0x5203, "CHMB", "CHMB", "WQL", "", '4', 'B', 'F', 4, "FAL_01B", 1},
        {0x5501, "CHMB", "CHMB", "WQL", "", '4', 'B', 'F', 5, "FAL_02B", 1},
        {0x5006, "CHMB", "CHMB", "WQL", "", '4', 'B', 'F', 4, "FAL_01B", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        std::unique_ptr<CAnimationCharacter> a = MakeCharacter(c.id);
        // An assertion rather than an expectation, as the lines below dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->m_resRef.c_str(), c.body);
        EXPECT_STREQ(a->m_resRefPaperdoll.c_str(), c.paperdoll);
        EXPECT_STREQ(a->m_heightCode.c_str(), c.height);
        // The helmet height is expected to equal the body height in every row; the shield has its
        // own column because it is empty for many ids.
        EXPECT_STREQ(a->m_heightCodeHelmet.c_str(), c.height);
        EXPECT_STREQ(a->m_heightCodeShield.c_str(), c.shieldHeight);
        EXPECT_EQ(a->m_nArmorMaxCode, c.maxCode);
        EXPECT_EQ(a->m_nArmorBaseLetter, c.baseLetter);
        EXPECT_EQ(a->m_nArmorSpecificLetter, c.specificLetter);
        EXPECT_EQ(a->m_nSoundFreq, c.soundFreq);
        EXPECT_STREQ(a->m_pDeathSound, c.deathSound);
        EXPECT_EQ(a->m_bEquipHelmet, c.equipHelmet);
        EXPECT_EQ(a->m_bSplitBams, 1);
        EXPECT_EQ(a->m_nMoveScale, 9);
        // The sound reference follows the body prefix, not the paper-doll one. Row 0x6205 tells
        // them apart: CHMW here against COMW for the paper doll.
        EXPECT_STREQ(a->m_soundRef.GetText().c_str(), c.body);
        // The name is prefix, armour code and file suffix: CHMB, 1 and G1 make CHMB1G1. A fresh
        // character therefore has armour code 1 and stands in the plain G1 file, with no split
        // digit yet.
        EXPECT_EQ(Body(*a), std::string(c.body) + "1G1");
        // Images other than the current one are named at construction too, so a sequence change
        // can switch to them without composing a name first.
        EXPECT_STREQ(a->m_bodyImages[1].m_animation.GetName().GetText().c_str(), (std::string(c.body) + "1CA").c_str());
        EXPECT_STREQ(a->m_bodyImages[4].m_animation.GetName().GetText().c_str(), (std::string(c.body) + "1A5").c_str());
    }
}

TEST_F(CharacterTest, PaperDollNamesByPart) {
    dimmInit();
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x5100);
    CTextString name;
    // The code is written straight into the field, so the paper-doll name has to be composed from
    // it at the time of the call: it ends in 2.
    a->m_nArmorCode = '2';
    a->GetPartResRef(name, CAnimationCharacter::kPartBody);
    EXPECT_STREQ(name.c_str(), "CHMF2");
    // No current layer image: no name.
    a->GetPartResRef(name, CAnimationCharacter::kPartWeapon);
    EXPECT_STREQ(name.c_str(), "");
    GiveWeapon(*a, "SW");
    a->GetPartResRef(name, CAnimationCharacter::kPartWeapon);
    EXPECT_STREQ(name.c_str(), "WPLSW");
    // The name still holds WPLSW when the loop starts, so an empty result proves that an unknown
    // part code clears the output instead of leaving the previous name in it.
    for (int32_t part : {0x01, 0x40, 0x11, -1}) {
        a->GetPartResRef(name, part);
        EXPECT_STREQ(name.c_str(), "") << part;
    }
    // A prefix from a description shorter than four characters keeps its length.
    a->m_resRefPaperdoll = "C";
    a->GetPartResRef(name, CAnimationCharacter::kPartBody);
    EXPECT_STREQ(name.c_str(), "C2");
    // With the height code emptied only the weapon code is left, which shows that WPL above came
    // from the height code. The lower-case s also shows that the result is raised to upper case.
    a->m_heightCode.Empty();
    a->m_weaponCode = "s";
    a->GetPartResRef(name, CAnimationCharacter::kPartWeapon);
    EXPECT_STREQ(name.c_str(), "S");
}

TEST_F(CharacterTest, SequencesReportTheirIdsAndNameSplitFiles) {
    dimmInit();
    // The second argument is the facing, so the cycles expected below end in offset 2 of their
    // group.
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x6100, 2);
    struct Case {
        uint16_t sequence;
        int32_t reported;
        const char* body;
        int group;
    };
    // The reported id is often not the requested one: ready, emerge and hide all report 7. A group
    // of -1 marks sequences whose group is drawn at random. One animation runs through the whole
    // table, so each row also checks that nothing is left over from the row before.
    const Case cases[] = {
        {CCreatureAnimation::SEQ_WALK, 10, "CHMB1G11", 0},
        {CCreatureAnimation::SEQ_ATTACK_SLASH, 0, "CHMB1A1", 0},
        {CCreatureAnimation::SEQ_ATTACK_BACKSLASH, 0, "CHMB1A3", 0},
        {CCreatureAnimation::SEQ_ATTACK_JAB, 0, "CHMB1A5", 0},
        {CCreatureAnimation::SEQ_ATTACK, 0, "CHMB1A1", 0},
        {CCreatureAnimation::SEQ_SHOOT, 8, "CHMB1A1", 0},
        {CCreatureAnimation::SEQ_READY, 7, "CHMB1G1", 1},
        {CCreatureAnimation::SEQ_EMERGE, 7, "CHMB1G1", 1},
        {CCreatureAnimation::SEQ_HIDE, 7, "CHMB1G1", 1},
        {CCreatureAnimation::SEQ_DAMAGE, 4, "CHMB1G14", 4},
        {CCreatureAnimation::SEQ_DIE, 5, "CHMB1G15", 5},
        {CCreatureAnimation::SEQ_TWITCH, 9, "CHMB1G16", 6},
        {CCreatureAnimation::SEQ_SLEEP, 16, "CHMB1G19", 10},
        {CCreatureAnimation::SEQ_AWAKE, 1, "CHMB1G19", 9},
        {CCreatureAnimation::SEQ_CAST, 2, "CHMB1CA", -1},
        {CCreatureAnimation::SEQ_CONJURE, 3, "CHMB1CA", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        EXPECT_EQ(a->SetSequence(c.sequence), c.reported);
        EXPECT_EQ(Body(*a), c.body);
        int32_t cycle = 0, frame = 0;
        ASSERT_TRUE(a->GetSequenceAndFrame(cycle, frame));
        // For the dying row this is 5 * 9 + 2 = 47. With a random group just the facing can be
        // checked, as the remainder of the division by nine.
        if (c.group >= 0) EXPECT_EQ(cycle, c.group * 9 + 2);
        else EXPECT_EQ(cycle % 9, 2);
    }
    // An attack only clears the digit: the G1 image keeps its name until a row names it again.
    a->SetSequence(CCreatureAnimation::SEQ_WALK);
    a->SetSequence(CCreatureAnimation::SEQ_ATTACK);
    EXPECT_EQ(a->m_nSplitSuffix, 0);
    EXPECT_STREQ(a->m_bodyImages[0].m_animation.GetName().GetText().c_str(), "CHMB1G11");
    // Unlisted ids: the pictures stay, frame 0.
    a->SetSequence(CCreatureAnimation::SEQ_DIE);
    // Moves off frame 0 so that the reset by the unlisted id below can be seen.
    a->m_pCurrentBodyImage->SetFrame(3);
    // An unlisted id is returned unchanged, while file and cycle group stay those of the dying
    // sequence: G15 and group 5.
    EXPECT_EQ(a->SetSequence(17), 17);
    EXPECT_EQ(Body(*a), "CHMB1G15");
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), 0);
    EXPECT_EQ(a->m_nCycleGroup, 5);
}

TEST_F(CharacterTest, CastAndConjureHideTheWeaponsTwitchHidesAll) {
    dimmInit();
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x6100);
    for (uint16_t s : {CCreatureAnimation::SEQ_CAST, CCreatureAnimation::SEQ_CONJURE}) {
        a->SetSequence(s);
        EXPECT_EQ(a->m_bShowWeapon, 0);
        EXPECT_EQ(a->m_bShowHelmet, 1);
        // Going back to ready in each round shows that the hiding belongs to the running sequence
        // and is undone by the next one. It also lets the conjure round start with the weapon
        // visible.
        a->SetSequence(CCreatureAnimation::SEQ_READY);
        EXPECT_EQ(a->m_bShowWeapon, 1);
    }
    a->SetSequence(CCreatureAnimation::SEQ_TWITCH);
    EXPECT_EQ(a->m_bShowWeapon, 0);
    EXPECT_EQ(a->m_bShowHelmet, 0);
    a->SetSequence(CCreatureAnimation::SEQ_WALK);
    EXPECT_EQ(a->m_bShowWeapon, 1);
    EXPECT_EQ(a->m_bShowHelmet, 1);
    // Cast groups are odd, conjure groups even, drawn as (r x 4) >> 15.
    for (uint32_t seed : {1u, 7u, 99u}) {
        // A second generator with the same seed predicts the engine's draws. It has to be advanced
        // once for each engine draw and in the same order, or all later expectations drift.
        Lcg lcg(seed);
        EngineSeed(seed);
        a->SetSequence(CCreatureAnimation::SEQ_CAST);
        // The shift scales a 15-bit draw to 0 to 3, giving groups 1, 3, 5 and 7. A draw of 16384
        // gives 2 and so group 5; for conjuring the same draw would give group 4.
        EXPECT_EQ(a->m_nCycleGroup, ((lcg.Next() * 4) >> 15) * 2 + 1);
        a->SetSequence(CCreatureAnimation::SEQ_CONJURE);
        // The generator is carried on from the cast above, not reseeded, so this also checks that
        // the cast took exactly one draw.
        EXPECT_EQ(a->m_nCycleGroup, ((lcg.Next() * 4) >> 15) * 2);
    }
}

// Facing 12 is drawn as the mirror image of facing 16 - 12 = 4, so files need nine facings and not
// sixteen. Facing 8 is the last one drawn unmirrored.
TEST_F(CharacterTest, FacingsMirrorAboveEightAndKeepTheFrame) {
    Cell("CHMB1G1", 2, 6);
    Cell("CHMB1G11", 1, 6);
    dimmInit();
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x6100, 12);
    int32_t cycle = 0, frame = 0;
    a->GetSequenceAndFrame(cycle, frame);
    // Ready is group 1 of the G1 file, hence the nine cycles skipped before the facing is added.
    EXPECT_EQ(cycle, 1 * 9 + 4);
    EXPECT_EQ(a->IsMirroredDirection(), 1);
    a->SetDirection(8);
    EXPECT_EQ(a->IsMirroredDirection(), 0);
    a->GetSequenceAndFrame(cycle, frame);
    EXPECT_EQ(cycle, 17);
    // The running cycle's frame position survives a turn, in every layer.
    GiveWeapon(*a, "SW");
    // Two steps within a six-frame cycle reach frame 2 without wrapping, and the weapon layer has
    // to step along with the body.
    a->NextFrame();
    a->NextFrame();
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), 2);
    a->SetDirection(3);
    a->GetSequenceAndFrame(cycle, frame);
    EXPECT_EQ(cycle, 12);
    EXPECT_EQ(frame, 2);
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetSequence(), 12);
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), 2);
    a->PreviousFrame();
    EXPECT_EQ(a->m_pCurrentWeaponImage->GetFrame(), 1);
    EXPECT_FALSE(a->IsFirstFrame());
    a->PreviousFrame();
    EXPECT_TRUE(a->IsFirstFrame());
    // The bounds of a mirrored facing are measured from the right.
    CRectangle rect;
    a->SetDirection(12);
    // The right edge is 100 + 3 = 103 and the left edge lies the width of 20 before it, at 83.
    // Vertically the reference point counts as usual and the fifth argument is added: 50 - 10 + 2
    // = 42, with the bottom 30 below at 72.
    a->GetBoundingRect(rect, CPosition{100, 50}, CPosition{3, 10}, 2, 20, 30);
    EXPECT_EQ(rect.left, 83);
    EXPECT_EQ(rect.top, 42);
    EXPECT_EQ(rect.right, 103);
    EXPECT_EQ(rect.bottom, 72);
}

TEST_F(CharacterTest, ReadyRestartsAtARandomFrameOnlyWhenItChanges) {
    Cell("CHMB1G1", 2, 8);
    Cell("CHMB1G11", 1, 8);
    Cell("CHMB1G19", 2, 5);
    dimmInit();
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x6100, 1);
    // A new character is already in ready, so these steps give the repeated request below a frame
    // other than 0 to reset.
    a->NextFrame();
    a->NextFrame();
    EngineSeed(5);
    a->SetSequence(CCreatureAnimation::SEQ_READY);
    // Already ready in G1: frame 0, nothing drawn.
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), 0);
    // The generator state still equals the seed, which proves that no random number was used up.
    // An extra draw here would shift every later random choice in the engine.
    EXPECT_EQ(EngineRandState(), 5u);
    a->SetSequence(CCreatureAnimation::SEQ_WALK);
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), 0);
    for (uint32_t seed : {1u, 2u, 3u, 40u}) {
        // Each round has to leave ready first, since asking for it again would restart at frame 0
        // without a draw.
        a->SetSequence(CCreatureAnimation::SEQ_WALK);
        EngineSeed(seed);
        Lcg lcg(seed);
        a->SetSequence(CCreatureAnimation::SEQ_READY);
        // The factor 8 is the frame count installed for G1 above; the two have to be changed
        // together. The draw is scaled to 0 to 7.
        EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), (lcg.Next() * 8) >> 15) << seed;
    }
    // Awake plays from the end of its cycle.
    a->SetSequence(CCreatureAnimation::SEQ_AWAKE);
    EXPECT_EQ(a->m_pCurrentBodyImage->GetFrame(), -1);
}

TEST_F(CharacterTest, PauseOddsAndItsRandomStart) {
    dimmInit();
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x6100);
    for (uint32_t seed = 1; seed < 40; ++seed) {
        // Walking in between makes each pause a real change of sequence, whatever group the
        // previous seed chose.
        a->SetSequence(CCreatureAnimation::SEQ_WALK);
        EngineSeed(seed);
        Lcg lcg(seed);
        a->SetSequence(CCreatureAnimation::SEQ_PAUSE);
        int expected = 2;
        // The first draw picks group 2 in 60 of 100 cases. Otherwise a second draw out of 40 gives
        // group 7 below 37 and group 8 for the remaining three, so overall about 60, 37 and 3
        // percent. The second draw must not happen in the first case, or the reference generator
        // would run ahead of the engine.
        if (((lcg.Next() * 100) >> 15) >= 60) expected = ((lcg.Next() * 40) >> 15) < 37 ? 7 : 8;
        EXPECT_EQ(a->m_nCycleGroup, expected) << seed;
        // The suffix is kept as a character and not as a number, and here the digit equals the
        // group: group 7 plays from the file ending in G17.
        EXPECT_EQ(a->m_nSplitSuffix, char('0' + expected));
    }
}

TEST_F(CharacterTest, ArmourAndWalkSounds) {
    dimmInit();
    std::unique_ptr<CAnimationCharacter> fighter = MakeCharacter(0x6100);
    // The character still has armour code 1, which has no sound.
    EXPECT_STREQ(fighter->GetArmorSound(), "");
    fighter->m_nArmorCode = '3';
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        EngineSeed(seed);
        // Of the seven outcomes 0 to 5 append the letters a to f and 6 means the plain name, so a
        // result of 2 expects ARM_03c. The letter stays lower case here because a plain string is
        // returned.
        const int k = (Lcg(seed).Next() * 7) >> 15;
        const std::string expected = k == 6 ? "ARM_03" : std::string("ARM_03") + char('a' + k);
        EXPECT_EQ(fighter->GetArmorSound(), expected) << seed;
    }
    // The same armour code as the fighter's with another id: the sound depends on the character's
    // kind as well as on the code.
    std::unique_ptr<CAnimationCharacter> mage = MakeCharacter(0x6200);
    mage->m_nArmorCode = '3';
    EXPECT_STREQ(mage->GetArmorSound(), "");

    CResourceName name;
    struct Case {
        int32_t terrain;
        const char* prefix;
    };
    // Terrains without a sound, and the out-of-range -1, must leave the name unset. As the name
    // object is reused from one case to the next, this also checks that an earlier sound is
    // cleared.
    for (const Case& c : {Case{0, nullptr}, Case{1, "WAL_04"}, Case{2, "WAL_MT"}, Case{8, nullptr}, Case{11, "WAL_01"},
                          Case{15, "WAL_04"}, Case{16, nullptr}, Case{-1, nullptr}}) {
        // Reseeding for each terrain gives every case the same variant, so the names differ in
        // their prefix alone.
        EngineSeed(3);
        fighter->GetWalkSound(name, c.terrain);
        if (c.prefix == nullptr) {
            EXPECT_FALSE(name.IsSet()) << c.terrain;
            continue;
        }
        const int k = (Lcg(3).Next() * 4) >> 15;
        // Resource names are upper case: the variant letter too.
        EXPECT_EQ(std::string(name.GetText().c_str()), k == 3 ? std::string(c.prefix) : std::string(c.prefix) + char('A' + k)) << c.terrain;
    }
    // The old-style id's own sound, five variants, whatever the terrain.
    fighter->m_nAnimationId = 0x6403;
    EngineSeed(9);
    fighter->GetWalkSound(name, 0);
    // Here 0 to 3 append A to D and 4 means the plain name. Terrain 0 is passed because it was
    // silent above, so a sound now can only come from the id.
    const int k = (Lcg(9).Next() * 5) >> 15;
    EXPECT_EQ(std::string(name.GetText().c_str()), k == 4 ? std::string("WAL_19") : std::string("WAL_19") + char('A' + k));
    // A dash as the character's own walk sound silences it, even on terrain 1, which gave a sound
    // above.
    fighter->m_walkSound = "-";
    fighter->GetWalkSound(name, 1);
    EXPECT_FALSE(name.IsSet());
}

TEST_F(CharacterTest, CharacterSectionReadAndWritten) {
    // The file is named after the id in hex. Height_Code and FALSE_COLOR show that key case does
    // not matter, while height_code_shieldX and heig show that a key has to match in full, neither
    // longer nor shorter. Of Kappa just the first letter is kept, and 256 comes out as 0, which is
    // its low byte.
    Install("override/6000.ini", WriteIniText({{"general", {{"move_scale", "7"}}},
                                               {"character",
                                                {{"resref", "CXYZ"},
                                                 {"Height_Code", "WQX"},
                                                 {"height_code_shieldX", "WQQ"},
                                                 {"heig", "WQQ"},
                                                 {"resref_paperdoll", "CPQR"},
                                                 {"resref_armor_base", "Kappa"},
                                                 {"FALSE_COLOR", "0"},
                                                 {"equip_helmet", "0"},
                                                 {"can_lie_down", "256"},
                                                 {"hide_weapons", "1"},
                                                 {"split_bams", "0"}}}}));
    dimmInit();
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x6000);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->m_resRef.c_str(), "CXYZ");
    EXPECT_STREQ(a->m_resRefPaperdoll.c_str(), "CPQR");
    EXPECT_STREQ(a->m_heightCode.c_str(), "WQX");
    EXPECT_STREQ(a->m_heightCodeShield.c_str(), "");
    EXPECT_EQ(a->m_nArmorBaseLetter, 'K');
    EXPECT_EQ(a->m_bFalseColor, 0);
    EXPECT_EQ(a->m_bEquipHelmet, 0);
    EXPECT_EQ(a->m_bCanLieDown, 0);
    EXPECT_EQ(a->m_bHideWeapons, 1);
    EXPECT_EQ(a->m_bSplitBams, 0);
    // Left open by the description: the fallback's values.
    EXPECT_EQ(a->m_nArmorMaxCode, '4');
    EXPECT_EQ(a->m_nArmorSpecificLetter, 'F');
    // The id table's sound defaults are skipped with a description.
    EXPECT_EQ(a->m_nSoundFreq, -1);
    EXPECT_EQ(Body(*a), "CXYZ1G1");
    // Without split files a walk keeps the plain G1 file.
    a->SetSequence(CCreatureAnimation::SEQ_WALK);
    EXPECT_EQ(Body(*a), "CXYZ1G1");

    std::unique_ptr<char[]> text;
    size_t length = 0;
    a->WriteIniDescription(text, length);
    // The length is passed on explicitly, so the comparison does not depend on a terminator in the
    // buffer.
    const std::string written(text.get(), length);
    // The search text begins with a line break so that the section header has to start a line, and
    // it fixes the order and spelling of the keys up to resref_armor_specific. Settings written
    // after that are not checked here.
    EXPECT_NE(written.find("\n[character]\narmor_max_code=4\ncan_lie_down=0\ndetected_by_infravision=1\ndouble_blit=0\n"
                           "equip_helmet=0\nsplit_bams=0\nfalse_color=0\nheight_code=WQX\nheight_code_helmet=\n"
                           "height_code_shield=\nresref=CXYZ\nresref_paperdoll=CPQR\nresref_armor_base=K\n"
                           "resref_armor_specific=F\n"),
              std::string::npos)
        << written;
    // This copy lies outside the override folder and is meant for the Python reader, which checks
    // the text independently of the engine's own parser.
    Install("written.ini", written);
    const std::string parsed = test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) +
                                               " " + test::Quote(InstallPath("written.ini")));
    for (const char* line : {"character.resref=CXYZ", "character.height_code=WQX", "character.armor_max_code=4",
                             "character.resref_armor_base=K", "character.false_color=0", "general.move_scale=7"})
        EXPECT_NE(parsed.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << parsed;
    // Read back by the engine to the same fields.
    Install("override/6001.ini", written);
    // The new file appeared after the first initialisation, so the resources have to be set up
    // again before id 6001 can find its description.
    dimmInit();
    std::unique_ptr<CAnimationCharacter> back = MakeCharacter(0x6001);
    EXPECT_STREQ(back->m_resRef.c_str(), "CXYZ");
    EXPECT_STREQ(back->m_heightCode.c_str(), "WQX");
    EXPECT_EQ(back->m_nArmorBaseLetter, 'K');
    EXPECT_EQ(back->m_bFalseColor, 0);
    EXPECT_EQ(back->m_bEquipHelmet, 0);
    EXPECT_EQ(back->m_bSplitBams, 0);
    // Seven and not the usual 9 shows that the general section survived the round trip as well.
    EXPECT_EQ(back->m_nMoveScale, 7);
}

TEST_F(CharacterTest, ACharacterValueStartingWithNulIsNotTakenSoTheWrittenSectionKeepsItsLines) {
    dimmInit();
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x6100);
    CIniReader ini;
    // The explicit length keeps the text whole, since building the string from the literal alone
    // would stop at the first nul. It has to be adjusted whenever the text is edited.
    const std::string text("[general]\nmove_scale=5\n[character]\narmor_max_code=\0Z\nresref_armor_base=\0Q\nresref=CXYZ\n", 86);
    // Guards that count: one character more would end in the literal's own terminator, and one
    // fewer in the Z of CXYZ.
    ASSERT_EQ(text.back(), '\n');
    ini.ParseText(text);
    ASSERT_TRUE(a->ReadDescription(ini));
    // Both letters keep the values that id 0x6100 had from its table, although visible characters
    // follow the nul in the text.
    EXPECT_EQ(a->m_nArmorMaxCode, '4');
    EXPECT_EQ(a->m_nArmorBaseLetter, 'B');
    std::unique_ptr<char[]> written;
    size_t length = 0;
    a->WriteIniDescription(written, length);
    EXPECT_NE(std::string(written.get(), length).find("\nresref=CXYZ\n"), std::string::npos);
}

TEST_F(CharacterTest, PalettesAndColourEffectsByPartCode) {
    dimmInit();
    std::unique_ptr<CAnimationCharacter> a = MakeCharacter(0x6100);
    EXPECT_EQ(a->GetPartPalette(0x00), &a->m_bodyPalette);
    // The first three codes are layers that have no current image yet, the last two match no part.
    // Giving the character a weapon below is what makes 0x10 answer.
    for (int32_t part : {0x10, 0x20, 0x30, 0x01, 0x40})
        EXPECT_EQ(a->GetPartPalette(part), nullptr) << part;
    GiveWeapon(*a, "SW");
    EXPECT_EQ(a->GetPartPalette(0x10), &a->m_weaponPalette);
    // Turning false colours off takes the body's palette away, which is why the effects below have
    // to work through the tint.
    a->m_bFalseColor = 0;
    EXPECT_EQ(a->GetPartPalette(0x00), nullptr);

    // Without false colours the body takes a kind-0 effect as its tint, and a clear puts it back.
    a->SetColorEffect(0, 0x00, 0x123456, 0);
    // Image 3 is not the one being shown, so this checks that the tint reaches the other body
    // images and would hold after a change of sequence.
    EXPECT_EQ(a->m_bodyImages[3].GetTintColor(), 0x123456u);
    a->SetColorEffect(0, 0x31, 0x111111, 0);  // above 0x30: ignored
    // Clearing a code that names no part must leave the body's tint alone, unlike the full clear
    // that follows, which returns it to white.
    a->ClearColorEffect(0x40);
    EXPECT_EQ(a->m_bodyImages[3].GetTintColor(), 0x123456u);
    a->ClearAllColorEffects();
    EXPECT_EQ(a->m_bodyImages[3].GetTintColor(), 0xFFFFFFu);
}

}  // namespace
