// The scenery animation types (ambient, ambient static, flying, town static): their built-in rows,
// the sequence table with its answers, the four facing layouts, palette entry 1, the gore option,
// the colour operations, the ambient walking sound and the four description sections written and
// read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation_ambient.h"
#include "animation/animation_ambient_static.h"
#include "animation/animation_flying.h"
#include "animation/animation_town_static.h"
#include "animation/animation_types.h"
#include "animation/scenery_animation_common.h"
#include "core/types/random.h"
#include "game/game_fixture.h"
#include "game/game_options.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace {

using A = CCreatureAnimation;

// `cycles` cycles of `frames` frames each; frame f of every cycle is 4 x (6 + f).
std::vector<uint8_t> SceneryCells(int cycles, int frames) {
    // Builds the cell file in memory. A frame's index is taken just before the frame is appended,
    // so cycle c, frame f has index c x frames + f: with 4 frames to a cycle, cycle 2 frame 1 is
    // frame 9. No two cycles share a frame.
    CCellAnimationSource s;
    // 1024 bytes are 256 entries of four bytes, one for each value a pixel byte can hold.
    s.m_palette.assign(1024, 0);
    for (int c = 0; c < cycles; ++c) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < frames; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = 4;
            frame.m_nHeight = uint16_t(6 + f);
            frame.m_nCenterX = 2;
            frame.m_nCenterY = 5;
            // The pixel value is 2 + cycle, so entries 0 and 1 are never drawn and the cycles
            // differ in content. The largest file made here has 96 cycles, which ends at 97 and
            // still fits a byte.
            frame.m_pixels.assign(size_t(4 * (6 + f)), uint8_t(2 + c));
            lookup.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

// Creates an animation through the factory and hands it over as the concrete type T. An id that
// belongs to another type gives a null pointer, and the callers use the result without a check, so
// the id passed must be of T's family.
template <typename T>
std::unique_ptr<T> MakeScenery(uint16_t id, int32_t facing = 0, const uint8_t* colors = nullptr) {
    CCreatureAnimation* made = CCreatureAnimation::Create(id, colors, facing, nullptr, 0);
    auto* typed = dynamic_cast<T*>(made);
    // On a mismatch nothing else holds the object, so it is deleted here. A null from the factory
    // also lands on this line, where delete does nothing.
    if (typed == nullptr) delete made;
    return std::unique_ptr<T>(typed);
}

// The resource name of the cell file an image is bound to, which is how the tests tell which row
// an id was given.
std::string CellName(const CCellImage& image) { return image.m_animation.GetName().GetText().c_str(); }

// Shared ground for the scenery tests. Mirroring is a global that the animations consult both when
// created and when asked for a sequence or flags, so it is saved, set to 0 for a known start and
// put back afterwards. A test that wants files in the catalog installs them first and calls
// dimmInit after.
class SceneryTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        m_nOldMirror = g_nSpriteMirror;
        g_nSpriteMirror = 0;
    }
    void TearDown() override {
        // Restored here and not at the end of each test, so that a failed ASSERT, which leaves the
        // test early, cannot pass a changed value on to the next test.
        g_nSpriteMirror = m_nOldMirror;
        CatalogTest::TearDown();
    }
    void Cell(const std::string& name, int cycles, int frames) {
        const std::vector<uint8_t> bytes = SceneryCells(cycles, frames);
        // The string is built from the iterator range because the bytes contain zeros, starting
        // with the palette. Building it from a plain char pointer would stop at the first one.
        Install("override/" + name + ".bam", std::string(bytes.begin(), bytes.end()));
    }
    std::string Written(CCreatureAnimation& a) {
        std::unique_ptr<char[]> text;
        size_t length = 0;
        a.WriteIniDescription(text, length);
        // The text is taken by its returned length, so nothing here depends on a closing zero
        // byte. The buffer belongs to the unique_ptr and is freed on return.
        return std::string(text.get(), length);
    }
    // Passes a written description through the separate Python reader, so the writer is not judged
    // by the engine's own reader alone. The reader prints one "section.key=value" line per key,
    // with strings in quotes. Each call overwrites the same file, which lies outside override.
    std::string Decoded(const std::string& text) {
        Install("written.ini", text);
        return test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) +
                               " --typed " + test::Quote(InstallPath("written.ini")));
    }

    int m_nOldMirror = 0;
};

// Checks which class the factory picks for ids of the four families, including both ends of the
// 0xC000 to 0xCFFF range.
TEST_F(SceneryTest, TheFactoryFillsTheFourSlots) {
    dimmInit();
    struct Case {
        uint16_t id;
        const char* type;
    };
    for (const Case c : {Case{0xC000, "ambient"}, Case{0xCFFF, "ambient"}, Case{0xB123, "ambient_static"},
                         Case{0xD050, "flying"}, Case{0x4410, "town_static"}, Case{0x4000, "town_static"}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        std::unique_ptr<CCreatureAnimation> a(CCreatureAnimation::Create(c.id, nullptr, 3, nullptr, 0));
        ASSERT_NE(a, nullptr);
        const std::string type = c.type;
        // All four casts are compared with the expected type, so a row fails when the right class
        // is absent and also when a wrong one is present.
        EXPECT_EQ(dynamic_cast<CAnimationAmbient*>(a.get()) != nullptr, type == "ambient");
        EXPECT_EQ(dynamic_cast<CAnimationAmbientStatic*>(a.get()) != nullptr, type == "ambient_static");
        EXPECT_EQ(dynamic_cast<CAnimationFlying*>(a.get()) != nullptr, type == "flying");
        EXPECT_EQ(dynamic_cast<CAnimationTownStatic*>(a.get()) != nullptr, type == "town_static");
        int32_t pair = 0;
        a->GetDirectionValue(pair, 2);
        // The expected value packs two signed halves: -10 in the low 16 bits and 10 in the high
        // 16, giving 0x000AFFF6. Without the uint16_t cast, -10 would extend its sign over the
        // high half and hide the 10.
        EXPECT_EQ(pair, int32_t(uint16_t(-10)) | (10 << 16));
    }
}

TEST_F(SceneryTest, BuiltInRows) {
    dimmInit();
    // One row per id, with the values the object must have straight after creation. The ellipse
    // column works as a switch: nonzero asks that m_rEllipse.right is not 0, and 0 asks nothing.
    struct Case {
        uint16_t id;
        const char* body;
        const char* east;
        int32_t falseColor;
        uint8_t move, chunks, personalSpace;
        const char* deathSound;
        int32_t listType, pathSmooth, invulnerable, soundFreq;
        bool canLieDown;
        int32_t ellipse;
    };
    // Some ids have no prefix. 0xCC00 and 0xD700 then show the bare suffixes "G1" and "G1E", while
    // 0xB800 leaves both names empty. Creation must succeed for these as well.
    const Case cases[] = {
        // Ambient: prefix + G1 and G1E.
        {0xC000, "ABATG1", "ABATG1E", 0, 8, 255, 0, "", 0, 1, 0, -1, true, 0},
        {0xC100, "ACATG1", "ACATG1E", 0, 4, 255, 3, "FAL_01B", 0, 0, 0, -1, true, 12},
        {0xC200, "ACHKG1", "ACHKG1E", 0, 3, 255, 3, "FAL_01B", 0, 0, 0, -1, true, 12},
        {0xC500, "ABATG1", "ABATG1E", 0, 8, 255, 3, "", 2, 1, 0, -1, true, 0},
        {0xC610, "NPROHG1", "NPROHG1E", 1, 6, 0, 3, "FAL_02B", 0, 0, 0, 5, true, 0},
        {0xC700, "NBOYHG1", "NBOYHG1E", 1, 5, 0, 3, "FAL_01B", 0, 0, 1, 4, true, 0},
        {0xCB00, "NSLVHG1", "NSLVHG1E", 1, 6, 0, 3, "FAL_02B", 0, 0, 0, 5, true, 0},
        {0xCC00, "G1", "G1E", 1, 0, 0, 3, "FAL_02B", 0, 0, 0, -1, true, 0},
        // Ambient static.
        {0xB000, "ACOWG1", "ACOWG1E", 0, 0, 255, 5, "FAL_03B", 0, 0, 0, -1, true, 0},
        {0xB310, "NGRLLG1", "NGRLLG1E", 1, 0, 0, 3, "FAL_01B", 0, 0, 1, -1, true, 0},
        {0xB700, "NSLVLG1", "NSLVLG1E", 1, 0, 0, 3, "FAL_02B", 0, 0, 0, -1, true, 0},
        {0xB800, "", "", 1, 0, 0, 3, "FAL_02B", 0, 0, 0, -1, true, 0},
        // Flying: no east image, list type 2, path smooth 1, never lies down.
        {0xD000, "AEAGG1", "", 0, 8, 0, 3, "FAL_02B", 2, 1, 0, -1, false, 0},
        {0xD400, "ABIRG1", "", 0, 8, 0, 3, "FAL_02B", 2, 1, 0, -1, false, 0},
        {0xD700, "G1", "", 1, 0, 0, 3, "FAL_02B", 2, 1, 0, -1, false, 0},
        // Town static: the cells themselves; can-lie-down cleared but for n 4 to 8.
        {0x4000, "SNOMC", "", 1, 0, 255, 3, "", 0, 0, 0, -1, false, 0},
        {0x4012, "SNOWM", "", 1, 0, 0, 3, "", 0, 0, 0, -1, false, 0},
        {0x4011, "", "", 1, 0, 0, 3, "FAL_02B", 0, 0, 0, -1, false, 0},
        {0x4101, "SSIMS", "", 1, 0, 255, 3, "", 0, 0, 0, -1, false, 0},
        {0x4300, "MSPLG1", "", 0, 0, 255, 5, "", 0, 0, 0, -1, false, 0},
        {0x4410, "LHFC", "", 1, 0, 0, 3, "", 0, 0, 0, -1, true, 0},
        {0x4800, "LIMC", "", 1, 0, 0, 3, "", 0, 0, 0, -1, true, 0},
        {0x4900, "", "", 1, 0, 0, 3, "FAL_02B", 0, 0, 0, -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        std::unique_ptr<CCreatureAnimation> a(CCreatureAnimation::Create(c.id, nullptr, 0, nullptr, 0));
        ASSERT_NE(a, nullptr);
        // Both names start empty and only the cast that succeeds fills them. The flying and town
        // static types have no east image, so theirs stays empty, as their rows say.
        std::string body, east;
        if (auto* t = dynamic_cast<CAnimationAmbient*>(a.get())) body = CellName(t->m_body), east = CellName(t->m_east);
        if (auto* t = dynamic_cast<CAnimationAmbientStatic*>(a.get()))
            body = CellName(t->m_body), east = CellName(t->m_east);
        if (auto* t = dynamic_cast<CAnimationFlying*>(a.get())) body = CellName(t->m_body);
        if (auto* t = dynamic_cast<CAnimationTownStatic*>(a.get())) body = CellName(t->m_body);
        EXPECT_EQ(body, c.body);
        EXPECT_EQ(east, c.east);
        EXPECT_EQ(a->HasFalseColor(), c.falseColor);
        EXPECT_EQ(a->m_nMoveScale, c.move);
        // The current move scale must begin equal to the full one.
        EXPECT_EQ(a->m_nCurrentMoveScale, c.move);
        EXPECT_EQ(a->m_nColorChunks, c.chunks);
        EXPECT_EQ(a->m_nPersonalSpace, c.personalSpace);
        EXPECT_STREQ(a->m_pDeathSound, c.deathSound);
        EXPECT_EQ(a->GetListType(), c.listType);
        EXPECT_EQ(a->GetPathSmooth(), c.pathSmooth);
        EXPECT_EQ(a->IsInvulnerable(), c.invulnerable);
        EXPECT_EQ(a->m_nSoundFreq, c.soundFreq);
        EXPECT_EQ(a->CanLieDown(), c.canLieDown);
        if (c.ellipse != 0) EXPECT_NE(a->m_rEllipse.right, 0);
    }
    // The ambient type's sound reference is its prefix; the blood of "MSPLG1" is 45.
    std::unique_ptr<CAnimationAmbient> cat = MakeScenery<CAnimationAmbient>(0xC100);
    EXPECT_STREQ(cat->m_soundRef.GetText().c_str(), "ACAT");
    EXPECT_TRUE(cat->IsDetectedByInfravision());
    // The 0xC500 row is ambient too, but of list type 2, and answers differently from the cat. The
    // temporary object lives until the end of the statement, so the call through it is valid.
    EXPECT_FALSE(MakeScenery<CAnimationAmbient>(0xC500)->IsDetectedByInfravision());
    EXPECT_EQ(MakeScenery<CAnimationTownStatic>(0x4300)->m_nColorBlood, 45);
}

// Checks three answers of SetSequence together: the sequence really played, the image and cycle
// chosen for the facing, and whether that image is drawn mirrored.
TEST_F(SceneryTest, SequencesAndFacings) {
    // The files have enough cycles for the highest expected one. Ambient and ambient static use
    // groups of 8, so 48 is six groups. Flying uses groups of 9, so 18 is two. Town static uses
    // groups of 16, so 96 is six.
    Cell("ACATG1", 48, 4);
    Cell("ACATG1E", 48, 4);
    Cell("ABATG1", 48, 4);
    Cell("ABATG1E", 48, 4);
    Cell("ACOWG1", 48, 4);
    Cell("ACOWG1E", 48, 4);
    Cell("AGULG1", 18, 4);
    Cell("ABIRG1", 18, 4);
    Cell("SNOMC", 96, 4);
    dimmInit();
    enum EImage { kBody, kEast };
    // "answer" is the sequence played in place of the one asked for, "cycle" the index inside the
    // chosen image, and "image" tells whether that is the body or the east one.
    struct Case {
        uint16_t id;
        int mirror;
        int facing;
        uint16_t sequence;
        int32_t answer;
        EImage image;
        int cycle;
        bool mirrored;
    };
    // In the ambient rows the cycle is group x 8 + facing / 2. The cat's ready group is 1: facing
    // 12 gives 8 + 6 = 14 on the east image. Mirrored, 12 becomes (17 - 12) = 5, so 8 + 2 = 10 on
    // the body. For the static 0xB000 ready is group 0, and facing 12 mirrored becomes 15 - 12 =
    // 3, cycle 1. For flying 0xD100, facing 12 becomes 16 - 12 = 4 in group 1, so 9 + 4 = 13.
    const Case cases[] = {
        // Town static: group x 16 + facing, never mirrored.
        {0x4000, 0, 5, A::SEQ_READY, A::SEQ_READY, kBody, 5, false},
        {0x4000, 0, 5, A::SEQ_TWITCH, A::SEQ_TWITCH, kBody, 69, false},
        {0x4000, 1, 13, A::SEQ_DAMAGE, A::SEQ_DAMAGE, kBody, 45, false},
        {0x4000, 0, 5, A::SEQ_WALK, A::SEQ_READY, kBody, 5, false},
        {0x4000, 0, 5, A::SEQ_SHOOT, A::SEQ_READY, kBody, 5, false},
        {0x4000, 0, 5, A::SEQ_SLEEP, A::SEQ_SLEEP, kBody, 53, false},
        // Ambient, threshold 9: east image unmirrored, or the body mirrored with (17 - d) mod 16.
        {0xC100, 0, 12, A::SEQ_READY, A::SEQ_READY, kEast, 14, false},
        {0xC100, 1, 12, A::SEQ_READY, A::SEQ_READY, kBody, 10, true},
        {0xC100, 0, 9, A::SEQ_READY, A::SEQ_READY, kBody, 12, false},
        {0xC100, 1, 10, A::SEQ_WALK, A::SEQ_WALK, kBody, 3, true},
        {0xC100, 0, 4, A::SEQ_DIE, A::SEQ_DIE, kBody, 34, false},
        {0xC100, 0, 4, A::SEQ_DAMAGE, A::SEQ_DAMAGE, kBody, 26, false},
        {0xC100, 0, 4, A::SEQ_PAUSE, A::SEQ_PAUSE, kBody, 18, false},
        {0xC100, 0, 4, A::SEQ_TWITCH, A::SEQ_TWITCH, kBody, 42, false},
        {0xC100, 0, 4, A::SEQ_CAST, A::SEQ_CAST, kBody, 10, false},
        {0xC100, 0, 4, A::SEQ_ATTACK_JAB, A::SEQ_READY, kBody, 10, false},
        // List type 2 plays ready for everything but walking.
        {0xC500, 0, 4, A::SEQ_DAMAGE, A::SEQ_READY, kBody, 10, false},
        {0xC500, 0, 4, A::SEQ_WALK, A::SEQ_WALK, kBody, 2, false},
        // Ambient static, threshold 7, mirror (15 - d) mod 16; walking is ready.
        {0xB000, 0, 12, A::SEQ_READY, A::SEQ_READY, kEast, 6, false},
        {0xB000, 1, 12, A::SEQ_READY, A::SEQ_READY, kBody, 1, true},
        {0xB000, 1, 8, A::SEQ_WALK, A::SEQ_READY, kBody, 3, true},
        {0xB000, 0, 6, A::SEQ_TWITCH, A::SEQ_TWITCH, kBody, 35, false},
        // Flying: nine cycles, 16 - d above 8, mirrored whatever "Sprite Mirror" says; the group stays.
        {0xD100, 0, 12, A::SEQ_CAST, A::SEQ_CAST, kBody, 13, true},
        {0xD100, 1, 3, A::SEQ_CONJURE, A::SEQ_CONJURE, kBody, 12, false},
        {0xD100, 0, 8, A::SEQ_TWITCH, A::SEQ_TWITCH, kBody, 17, false},
        {0xD100, 0, 8, A::SEQ_DAMAGE, A::SEQ_READY, kBody, 17, false},
        {0xD100, 0, 8, A::SEQ_AWAKE, A::SEQ_READY, kBody, 17, false},
        {0xD100, 0, 8, A::SEQ_SHOOT, A::SEQ_READY, kBody, 17, false},
        {0xD400, 0, 9, A::SEQ_WALK, A::SEQ_WALK, kBody, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " mirror " << c.mirror << " facing "
                                        << c.facing << " sequence " << c.sequence);
        // Set before the object is created, because construction already depends on the option.
        g_nSpriteMirror = c.mirror;
        std::unique_ptr<CCreatureAnimation> a(CCreatureAnimation::Create(c.id, nullptr, c.facing, nullptr, 0));
        ASSERT_NE(a, nullptr);
        // Only the low 16 bits of the return value are compared.
        EXPECT_EQ(a->SetSequence(c.sequence) & 0xFFFF, c.answer);
        CCellImage* current = nullptr;
        CCellImage* body = nullptr;
        CCellImage* east = nullptr;
        if (auto* t = dynamic_cast<CAnimationAmbient*>(a.get())) current = t->m_pCurrentImage, body = &t->m_body, east = &t->m_east;
        if (auto* t = dynamic_cast<CAnimationAmbientStatic*>(a.get()))
            current = t->m_pCurrentImage, body = &t->m_body, east = &t->m_east;
        if (auto* t = dynamic_cast<CAnimationFlying*>(a.get())) current = t->m_pCurrentImage, body = &t->m_body;
        if (auto* t = dynamic_cast<CAnimationTownStatic*>(a.get())) current = t->m_pCurrentImage, body = &t->m_body;
        // An ASSERT leaves the whole test, so later rows are not run after a null here. It guards
        // the dereference two lines down.
        ASSERT_NE(current, nullptr);
        // Compares addresses: the current image must point at one of the object's own members. For
        // the two types without an east image "east" stays null, and their rows name only the
        // body.
        EXPECT_EQ(current, c.image == kBody ? body : east);
        EXPECT_EQ(current->GetSequence(), c.cycle);
        EXPECT_EQ(a->IsMirroredDirection() != 0, c.mirrored);
    }
}

// Watches when a start frame is drawn at random and when it is fixed. After EngineSeed(1) the
// generator gives 41 and then 18467, so each expectation also tells how many numbers have been
// used.
TEST_F(SceneryTest, StartFramesAndTheFlyingWalkOdds) {
    Cell("ACATG1", 48, 4);
    Cell("SNOMC", 96, 5);
    dimmInit();
    std::unique_ptr<CAnimationAmbient> cat = MakeScenery<CAnimationAmbient>(0xC100, 2);
    // Ready draws a start frame unless the group is already 1 (its group after construction).
    EngineSeed(1);
    cat->SetSequence(A::SEQ_READY);
    EXPECT_EQ(cat->m_body.GetFrame(), 0);
    // 41 is the first number after the seed, so SetSequence has drawn none. This call uses it up,
    // and the next draw is 18467.
    EXPECT_EQ(EngineRand(), 41);
    cat->SetSequence(A::SEQ_PAUSE);
    // The frame is (frame count x r) >> 15, which maps r from 0 to 32767 onto 0 to count - 1. Here
    // 4 x 18467 = 73868, and shifted that is 2.
    EXPECT_EQ(cat->m_body.GetFrame(), (4 * 18467) >> 15);
    // Asked again in its group it draws no start frame: the cycle starts over at frame 0.
    cat->m_body.SetFrame(3);
    cat->SetSequence(A::SEQ_PAUSE);
    EXPECT_EQ(cat->m_body.GetFrame(), 0);
    // Awake starts from the last frame and steps back.
    cat->SetSequence(A::SEQ_AWAKE);
    // The cycle has frames 0 to 3, so the last one is 3.
    EXPECT_EQ(cat->m_body.GetFrame(), 3);
    EXPECT_TRUE(cat->IsLastFrame());
    cat->PreviousFrame();
    EXPECT_EQ(cat->m_body.GetFrame(), 2);
    // Frames loop inside the cycle.
    cat->SetSequence(A::SEQ_DIE);
    // Four steps in a four-frame cycle end where they began, so finding 0 shows both the wrap and
    // that this sequence starts at frame 0.
    for (int i = 0; i < 4; ++i) cat->NextFrame();
    EXPECT_EQ(cat->m_body.GetFrame(), 0);
    EXPECT_TRUE(cat->IsFirstFrame());
    std::unique_ptr<CAnimationTownStatic> town = MakeScenery<CAnimationTownStatic>(0x4000, 1);
    EngineSeed(1);
    town->SetSequence(A::SEQ_READY);
    // Group 0 is also the group after construction: no draw, frame 0.
    EXPECT_EQ(town->m_body.GetFrame(), 0);
    EXPECT_EQ(EngineRand(), 41);
    town->SetSequence(A::SEQ_PAUSE);
    // The town cells have 5 frames here: 5 x 18467 = 92335, and shifted by 15 that is 2.
    EXPECT_EQ(town->m_body.GetFrame(), (5 * 18467) >> 15);
    // Both start at -1, which is no valid cycle or frame, so a call that leaves them unfilled is
    // noticed.
    int32_t cycle = -1, frame = -1;
    EXPECT_TRUE(town->GetSequenceAndFrame(cycle, frame));
    // The pause group is 1 for this type and the facing is 1: 1 x 16 + 1 = 17.
    EXPECT_EQ(cycle, 17);

    // The walking group by n from r = rand() & 0x7FFF.
    struct Odds {
        uint16_t id;
        bool (*group1)(int r);
    };
    // Over the 32768 possible values the rules give group 1 about 2 times in 3, 4 in 5, 3 in 4, 5
    // in 6, and always. For 0xD200 the mask is zero only for r below 8192, a quarter of the range.
    const Odds odds[] = {
        {0xD000, [](int r) { return r / 10923 != 0; }},
        {0xD100, [](int r) { return r > 6553; }},
        {0xD200, [](int r) { return (r & 0x6000) != 0; }},
        {0xD300, [](int r) { return r > 5461; }},
        {0xD400, [](int) { return true; }},
    };
    for (const Odds& o : odds) {
        std::unique_ptr<CAnimationFlying> bird = MakeScenery<CAnimationFlying>(o.id, 0);
        for (uint32_t seed : {1u, 2u, 5u, 11u, 40u, 99u}) {
            SCOPED_TRACE(testing::Message() << std::hex << o.id << std::dec << " seed " << seed);
            EngineSeed(seed);
            // A separate generator with the same seed foretells the number the engine will draw,
            // without using one up from the engine.
            const int r = test::Lcg(seed).Next();
            // A nonzero frame is set first, so the check for 0 below shows that walking restarts
            // the cycle.
            bird->m_body.SetFrame(2);
            EXPECT_EQ(bird->SetSequence(A::SEQ_WALK), A::SEQ_WALK);
            EXPECT_EQ(bird->m_nCycleGroup, o.group1(r) ? 1 : 0);
            EXPECT_EQ(bird->m_body.GetFrame(), 0);
        }
    }
    // Other n keep their group.
    std::unique_ptr<CAnimationFlying> other = MakeScenery<CAnimationFlying>(0xD900, 0);
    // A flying animation starts in group 1, so it is moved to 0 by hand. Only then does finding 0
    // after walking prove that the group was left alone.
    other->m_nCycleGroup = 0;
    other->SetSequence(A::SEQ_WALK);
    EXPECT_EQ(other->m_nCycleGroup, 0);
}

// Follows the two ways the types deal with palette entry 1: the shadow flag on each image, and the
// colour stored for the entry in the animation's own palette.
TEST_F(SceneryTest, PaletteEntryOneIsHidden) {
    // Descriptions with false colour, to see entry 1 become green.
    Install("override/c101.ini", WriteIniText({{"general", {}}, {"ambient", {{"resref", "ACAT"}}}}));
    Install("override/d101.ini", WriteIniText({{"general", {}}, {"flying", {{"resref", "AGULG1"}}}}));
    dimmInit();
    // eastShadow counts only for the ambient and ambient static types. The others have no east
    // image, and the value in their rows is never compared.
    struct Case {
        uint16_t id;
        int mirror;
        bool bodyShadow, eastShadow;
        bool green;
    };
    // The pairs to read together are 0xC100 and 0xC101 with mirroring on. Without false colour the
    // body loses its shadow flag and the entry stays 0. With false colour the body keeps the flag
    // and the entry turns green.
    const Case cases[] = {
        {0xC100, 0, true, true, false},
        {0xC100, 1, false, true, false},
        {0xC500, 0, false, false, false},
        {0xC500, 1, false, true, false},
        {0xC101, 0, true, true, false},
        {0xC101, 1, true, true, true},
        {0xB000, 0, true, true, false},
        {0xB000, 1, false, true, false},
        {0xD100, 0, false, true, false},
        {0xD100, 1, false, true, false},
        {0xD101, 0, true, true, true},
        {0x4000, 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " mirror " << c.mirror);
        // The flags are read straight after creation, with no sequence set in between, so the
        // option has to be in place before Create.
        g_nSpriteMirror = c.mirror;
        std::unique_ptr<CCreatureAnimation> a(CCreatureAnimation::Create(c.id, nullptr, 0, nullptr, 0));
        CCellImage* body = nullptr;
        CCellImage* east = nullptr;
        CColorPalette* palette = nullptr;
        if (auto* t = dynamic_cast<CAnimationAmbient*>(a.get())) body = &t->m_body, east = &t->m_east, palette = &t->m_palette;
        if (auto* t = dynamic_cast<CAnimationAmbientStatic*>(a.get()))
            body = &t->m_body, east = &t->m_east, palette = &t->m_palette;
        if (auto* t = dynamic_cast<CAnimationFlying*>(a.get())) body = &t->m_body, palette = &t->m_palette;
        if (auto* t = dynamic_cast<CAnimationTownStatic*>(a.get())) body = &t->m_body, palette = &t->m_palette;
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->m_bShadow != 0, c.bodyShadow);
        if (east != nullptr) EXPECT_EQ(east->m_bShadow != 0, c.eastShadow);
        // The mask drops the top byte and leaves the three colour channels.
        const uint32_t entry = PaletteEntryWord(palette->Entry(kShadowIndex)) & 0xFFFFFF;
        // Green is the middle byte, so the expected value is the same whichever of red and blue
        // comes first.
        EXPECT_EQ(entry, c.green ? 0x00FF00u : 0u);
    }
}

// Checks the draw flags for each type, with and without a translucency, on both sides of the
// facing where mirroring begins.
TEST_F(SceneryTest, DrawFlags) {
    dimmInit();
    struct Case {
        uint16_t id;
        int mirror;
        int facing;
        int32_t translucency;
        uint32_t flags;  // added to the caller's 0x20000
    };
    // The values are sums of bits. 0xC100 with mirroring on, facing 12 and an alpha gives 0x80 +
    // 0x02 + 0x10 = 0x92. With mirroring off the same facing has no 0x10, since the east image is
    // drawn instead of a mirrored body. The ids 0x43FF and 0x4400 sit on either side of the town
    // static limit, where 0x400 is added.
    const Case cases[] = {
        // Ambient: 4 with mirroring off but for 0xC500; 1 without alpha when mirroring is on (or
        // for 0xC500), else 0x80; 2 with an alpha; 0x10 mirrored above facing 9.
        {0xC100, 0, 4, 0, 0x84},
        {0xC100, 0, 12, 0, 0x84},
        {0xC100, 0, 4, 100, 0x86},
        {0xC100, 1, 4, 0, 0x01},
        {0xC100, 1, 12, 0, 0x11},
        {0xC100, 1, 12, 100, 0x92},
        {0xC500, 0, 4, 0, 0x01},
        {0xC500, 0, 4, 100, 0x82},
        // Ambient static: with mirroring on 1 or 0x82, with it off 0x84 and 2 more with an alpha.
        {0xB000, 1, 4, 0, 0x01},
        {0xB000, 1, 8, 100, 0x92},
        {0xB000, 0, 8, 0, 0x84},
        {0xB000, 0, 8, 100, 0x86},
        // Flying: mirrored above 8 whatever the option; 0x82 with an alpha, else 1.
        {0xD100, 0, 9, 0, 0x11},
        {0xD100, 0, 8, 100, 0x82},
        // Town static: 0x84 below 0x4400, 0x484 from it on.
        {0x4300, 1, 13, 0, 0x84},
        {0x43FF, 0, 0, 100, 0x86},
        {0x4400, 0, 0, 0, 0x484},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " mirror " << c.mirror << " facing "
                                        << c.facing << " translucency " << c.translucency);
        g_nSpriteMirror = c.mirror;
        std::unique_ptr<CCreatureAnimation> a(CCreatureAnimation::Create(c.id, nullptr, c.facing, nullptr, 0));
        uint32_t flags = 0;
        // The flags are asked of the concrete type, so each class needs its own cast. Just one of
        // the four succeeds for any row.
        if (auto* t = dynamic_cast<CAnimationAmbient*>(a.get())) flags = t->RenderFlags(0x20000, c.translucency);
        if (auto* t = dynamic_cast<CAnimationAmbientStatic*>(a.get())) flags = t->RenderFlags(0x20000, c.translucency);
        if (auto* t = dynamic_cast<CAnimationFlying*>(a.get())) flags = t->RenderFlags(0x20000, c.translucency);
        if (auto* t = dynamic_cast<CAnimationTownStatic*>(a.get())) flags = t->RenderFlags(0x20000, c.translucency);
        // 0x20000 overlaps none of the expected bits, so the comparison also shows that the
        // caller's own flag comes through.
        EXPECT_EQ(flags, 0x20000u | c.flags) << std::hex << flags;
    }
}

// Uses the game fixture because the gore option lives in the game's options. This fixture does not
// look after the mirroring global, so the test saves and restores it itself.
class SceneryGameTest : public test::GameTest {};

TEST_F(SceneryGameTest, GoreClearsAmbientInvulnerability) {
    Start();
    const int old = g_nSpriteMirror;
    g_nSpriteMirror = 0;
    for (const uint32_t gore : {0u, 1u}) {
        // The option is set before the objects are made, and new ones are made on each pass.
        // Nothing here says that an existing animation would follow a later change.
        Game().GetOptions().m_gore = gore;
        SCOPED_TRACE(gore);
        EXPECT_EQ(MakeScenery<CAnimationAmbient>(0xC700)->IsInvulnerable(), gore ? 0 : 1);
        EXPECT_EQ(MakeScenery<CAnimationAmbientStatic>(0xB300)->IsInvulnerable(), gore ? 0 : 1);
    }
    g_nSpriteMirror = old;
}

// Covers the colour calls in both modes. With false colour an effect belongs to a colour range and
// shows as one bit of m_nGlowMask; without it the effect or tint covers the whole image.
TEST_F(SceneryTest, ColourOperations) {
    Install("override/c101.ini", WriteIniText({{"general", {}}, {"ambient", {{"resref", "ACAT"}}}}));
    dimmInit();
    // False colour: a range's effects on the body and, with mirroring off, the east image.
    std::unique_ptr<CAnimationAmbient> a = MakeScenery<CAnimationAmbient>(0xC101);
    ASSERT_EQ(a->m_bFalseColor, 1);
    EXPECT_EQ(a->GetPartPalette(0), &a->m_palette);
    EXPECT_EQ(a->GetPartPalette(0x10), nullptr);
    a->SetColorEffect(1, 3, 0x112233, 0);
    // Range 3 sets bit 3, so the mask is 8. The east image must match while mirroring is off.
    EXPECT_EQ(a->m_body.m_nGlowMask, 1 << 3);
    EXPECT_EQ(a->m_east.m_nGlowMask, 1 << 3);
    a->SetColorEffect(1, 0x13, 0x112233, 0);  // a part this type lacks: range above 15
    EXPECT_EQ(a->m_body.m_nGlowMask, 1 << 3);
    a->ClearColorEffect(0x13);
    EXPECT_EQ(a->m_body.m_nGlowMask, 1 << 3);
    a->ClearColorEffect(3);
    EXPECT_EQ(a->m_body.m_nGlowMask, 0);
    EXPECT_EQ(a->m_east.m_nGlowMask, 0);
    a->SetColorEffectAll(1, 0x445566, 0);
    // 0x7F is bits 0 to 6: the call for all ranges reaches seven of them.
    EXPECT_EQ(a->m_body.m_nGlowMask, 0x7F);
    a->ClearAllColorEffects();
    EXPECT_EQ(a->m_body.m_nGlowMask, 0);
    // The option is switched on a living object. The next effect must then reach the body alone,
    // as the east image is not used while mirroring is on.
    g_nSpriteMirror = 1;
    a->SetColorEffect(2, 1, 0x112233, 0);
    EXPECT_EQ(a->m_body.m_nGlowMask, 1 << 1);
    EXPECT_EQ(a->m_east.m_nGlowMask, 0);
    // Mirroring goes off again because the cow further down is expected to be tinted on its east
    // image too.
    g_nSpriteMirror = 0;

    // Without false colour: kind 0 tints the whole image, other kinds set the whole-image effect.
    std::unique_ptr<CAnimationFlying> bird = MakeScenery<CAnimationFlying>(0xD100);
    EXPECT_EQ(bird->GetPartPalette(0), nullptr);
    bird->SetColorEffect(0, 4, 0x445566, 0);
    // The range argument, 4, has no effect on the result: the given colour becomes the tint of the
    // whole image.
    EXPECT_EQ(bird->m_body.GetTintColor(), 0x445566u);
    bird->SetColorEffectAll(1, 0x101010, 0);
    // Without ranges the whole-image effect takes bit 0.
    EXPECT_EQ(bird->m_body.m_nGlowMask, 1);
    bird->ClearAllColorEffects();
    // White is the neutral tint, so it is what clearing must leave.
    EXPECT_EQ(bird->m_body.GetTintColor(), 0xFFFFFFu);
    EXPECT_EQ(bird->m_body.m_nGlowMask, 0);
    // Colour ranges only with false colour.
    bird->SetColorRange(2, 9);
    bird->SetColorRangeAll(9);

    std::unique_ptr<CAnimationAmbientStatic> cow = MakeScenery<CAnimationAmbientStatic>(0xB000);
    cow->SetColorEffect(0, 0, 0x808080, 0);
    EXPECT_EQ(cow->m_body.GetTintColor(), 0x808080u);
    EXPECT_EQ(cow->m_east.GetTintColor(), 0x808080u);
    cow->ClearAllColorEffects();
    EXPECT_EQ(cow->m_east.GetTintColor(), 0xFFFFFFu);

    // The tint rule: max(own + given - 255, 0) by channel.
    EXPECT_EQ(sceneryanimation::CombineTint(0xFFFFFF, 0x123456), 0x123456u);
    EXPECT_EQ(sceneryanimation::CombineTint(0x80FF40, 0x80C0FF), 0x01C040u);
    EXPECT_EQ(sceneryanimation::CombineTint(0x000000, 0xFFFFFF), 0u);
}

TEST_F(SceneryTest, AmbientWalkingSounds) {
    // The files hold only the four letters "RIFF". That is enough because the test compares names
    // and plays nothing. They are installed before dimmInit so that the catalog lists them.
    for (const char* name : {"WAL_24", "WAL_24A", "WAL_24B", "WAL_24C", "OWNSTPA", "OWNSTP"})
        Install(std::string("override/") + name + ".wav", "RIFF");
    Install("override/c901.ini", WriteIniText({{"general", {{"walk_sound", "OWNSTP"}}}, {"ambient", {{"resref", "X"}}}}));
    dimmInit();
    struct Case {
        uint16_t id;
        int terrain;
        const char* prefix;  // the variant's first six characters; null for none
    };
    // Ids 0xC600, 0xC700 and 0xCB00 answer with their own sound even on terrains 0 and 8, where
    // the common rule gives none. 0xC800 follows the terrain, and 0xC901 takes the name from its
    // description.
    const Case cases[] = {
        {0xC000, 1, nullptr}, {0xC500, 4, nullptr}, {0xCC00, 4, nullptr}, {0xC600, 0, "WAL_24"},
        {0xC700, 8, "WAL_24"}, {0xCB00, 13, "WAL_24"}, {0xC800, 1, "WAL_04"}, {0xCA00, 0, nullptr},
        {0xC901, 0, "OWNSTP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " terrain " << c.terrain);
        std::unique_ptr<CAnimationAmbient> a = MakeScenery<CAnimationAmbient>(c.id);
        // The name is filled beforehand, so a silent answer has to clear it and not merely leave
        // it alone.
        CResourceName name("KEPT");
        a->GetWalkSound(name, c.terrain);
        const std::string got = name.GetText().c_str();
        if (c.prefix == nullptr) EXPECT_EQ(got, "");
        else EXPECT_EQ(got.substr(0, 6), c.prefix);
    }
    // The other three types walk silently.
    for (uint16_t id : {uint16_t(0xB600), uint16_t(0xD000), uint16_t(0x4800)}) {
        std::unique_ptr<CCreatureAnimation> a(CCreatureAnimation::Create(id, nullptr, 0, nullptr, 0));
        CResourceName name("KEPT");
        // Terrain 1 gives an ambient animation such as 0xC800 a sound, so the empty name here
        // comes from the type and not from the terrain.
        a->GetWalkSound(name, 1);
        EXPECT_STREQ(name.GetText().c_str(), "") << std::hex << id;
    }
}

// Sends each description round a full circle: read it, create the animation, write it out, decode
// it with the Python reader, install the text under a second id, read that and write it again. The
// first file spells its key "RESREF", while the written form is in lower case.
TEST_F(SceneryTest, DescriptionSectionsWrittenAndReadBack) {
    Install("override/c301.ini", WriteIniText({{"general", {{"move_scale", "7"}}},
                                               {"ambient",
                                                {{"RESREF", "AMTH"},
                                                 {"false_color", "0"},
                                                 {"invulnerable", "1"},
                                                 {"list_type", "2"},
                                                 {"path_smooth", "1"}}}}));
    Install("override/b301.ini",
            WriteIniText({{"general", {}}, {"ambient_static", {{"resref", "ASTD"}, {"invulnerable", "1"}}}}));
    Install("override/d301.ini", WriteIniText({{"general", {}}, {"flying", {{"resref", "ABRDG1"}, {"false_color", "0"}}}}));
    Install("override/4301.ini",
            WriteIniText({{"general", {}}, {"town_static", {{"resref", "TWNLMP"}, {"can_lie_down", "0"}}}}));
    dimmInit();
    struct Case {
        uint16_t id;
        const char* section;
        const char* decoded;  // the typed reader's lines of the section
        const char* body;
    };
    // Keys the installed files leave out are still written with the value in force: 0xB301 gives
    // no false_color and the output says 1.
    const Case cases[] = {
        {0xC301, "[ambient]\nfalse_color=0\ninvulnerable=1\nlist_type=2\npath_smooth=1\nresref=AMTH\n",
         "ambient.false_color=0\nambient.invulnerable=1\nambient.list_type=2\nambient.path_smooth=1\n"
         "ambient.resref='AMTH'\n",
         "AMTHG1"},
        // The resref is the body's name without its last two characters.
        {0xB301, "[ambient_static]\nfalse_color=1\ninvulnerable=1\nresref=ASTD\n",
         "ambient_static.false_color=1\nambient_static.invulnerable=1\nambient_static.resref='ASTD'\n", "ASTDG1"},
        {0xD301, "[flying]\nfalse_color=0\nresref=ABRDG1\n", "flying.false_color=0\nflying.resref='ABRDG1'\n",
         "ABRDG1"},
        {0x4301, "[town_static]\ncan_lie_down=0\nfalse_color=1\nresref=TWNLMP\n",
         "town_static.can_lie_down=0\ntown_static.false_color=1\ntown_static.resref='TWNLMP'\n", "TWNLMP"},
        // Built-in rows written: the flying cells keep their "G1", the static prefix loses it.
        {0xD000, "[flying]\nfalse_color=0\nresref=AEAGG1\n", "flying.false_color=0\nflying.resref='AEAGG1'\n",
         "AEAGG1"},
        {0xB000, "[ambient_static]\nfalse_color=0\ninvulnerable=0\nresref=ACOW\n",
         "ambient_static.false_color=0\nambient_static.invulnerable=0\nambient_static.resref='ACOW'\n", "ACOWG1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        std::unique_ptr<CCreatureAnimation> a(CCreatureAnimation::Create(c.id, nullptr, 0, nullptr, 0));
        ASSERT_NE(a, nullptr);
        const std::string written = Written(*a);
        // [general], its blank line, the line feed before the section, then the section itself.
        const std::string tail = std::string("\n\n\n") + c.section;
        // Must come before the subtraction below. The sizes are unsigned, so a text shorter than
        // the tail would wrap to a huge offset.
        ASSERT_GE(written.size(), tail.size());
        EXPECT_EQ(written.substr(written.size() - tail.size()), tail) << written;
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with these characters.
        EXPECT_EQ(written.rfind("[general]\nanimation_type=", 0), 0u) << written;
        const std::string decoded = Decoded(written);
        EXPECT_NE(decoded.find(c.decoded), std::string::npos) << decoded;
        // Read back under another id of the family.
        const uint16_t other = uint16_t(c.id + 0x0E);
        Install(std::string("override/") + CCreatureAnimation::GetDescriptionName(other) + ".ini", written);
        // The description was installed after the first dimmInit, so the catalog is set up again
        // before the second id is created.
        dimmInit();
        std::unique_ptr<CCreatureAnimation> back(CCreatureAnimation::Create(other, nullptr, 0, nullptr, 0));
        std::string body;
        if (auto* t = dynamic_cast<CAnimationAmbient*>(back.get())) body = CellName(t->m_body);
        if (auto* t = dynamic_cast<CAnimationAmbientStatic*>(back.get())) body = CellName(t->m_body);
        if (auto* t = dynamic_cast<CAnimationFlying*>(back.get())) body = CellName(t->m_body);
        if (auto* t = dynamic_cast<CAnimationTownStatic*>(back.get())) body = CellName(t->m_body);
        EXPECT_EQ(body, c.body);
        const std::string again = Written(*back);
        // Compared from the first run of three line feeds, which is where the type's own section
        // begins. The [general] part is left out of the comparison.
        EXPECT_EQ(again.substr(again.find("\n\n\n")), written.substr(written.find("\n\n\n")));
    }
    std::unique_ptr<CAnimationAmbient> amth = MakeScenery<CAnimationAmbient>(0xC301);
    // move_scale comes from [general], unlike the list type below, which comes from the type's own
    // section.
    EXPECT_EQ(amth->m_nMoveScale, 7);
    EXPECT_EQ(amth->m_nCurrentMoveScale, 7);
    EXPECT_EQ(amth->GetListType(), 2);
    EXPECT_FALSE(MakeScenery<CAnimationTownStatic>(0x4301)->CanLieDown());
    // A description without its own section falls back to the built-in row.
    Install("override/d002.ini", WriteIniText({{"general", {}}}));
    dimmInit();
    // 0xD002 has a [general] section only, so its cells must be those of the 0xD000 row.
    EXPECT_EQ(CellName(MakeScenery<CAnimationFlying>(0xD002)->m_body), "AEAGG1");
}

}  // namespace
