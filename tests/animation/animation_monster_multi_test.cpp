// The multi-part monster types of the family 0x1000: which type each id makes, their built-in
// defaults, the sequence and facing tables with the part names and cycles they give, the frame
// extent of several parts, the aim and target radius, walking sounds, colour operations and the
// three description sections written and read back, with the part count 0 refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_monster_multi.h"
#include "animation/animation_monster_quadrant.h"
#include "animation/animation_multi_new.h"
#include "animation/animation_types.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace monster_multi_test {

using test::Lcg;
using A = CCreatureAnimation;

// `cycles` cycles of `frames` frames each, every frame w x h with its centre at (cx, cy).
std::vector<uint8_t> Cycles(int cycles, int frames, int w = 4, int h = 6, int cx = 2, int cy = 5) {
    // The palette stays zero, since the tests here read names, cycles and extents rather than
    // colours. What tells frames apart is the pixel value 2 + f: frame 0 is filled with 2, frame 3
    // with 5.
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int c = 0; c < cycles; ++c) {
        // Cycles share no frames. The index is taken before the frame is pushed, so it names the
        // frame about to be added: with 4 frames to a cycle, cycle 2 looks up frames 8 to 11.
        std::vector<uint16_t> lookup;
        for (int f = 0; f < frames; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = uint16_t(w);
            frame.m_nHeight = uint16_t(h);
            frame.m_nCenterX = int16_t(cx);
            frame.m_nCenterY = int16_t(cy);
            frame.m_pixels.assign(size_t(w * h), uint8_t(2 + f));
            lookup.push_back(uint16_t(s.m_frames.size()));
            s.m_frames.push_back(frame);
        }
        s.m_cycles.push_back(lookup);
    }
    return WriteCellAnimation(s);
}

// Asks the factory for an animation and hands it over only if it is of type T. An object of
// another type is deleted here, because the failed cast would otherwise lose the last pointer to
// it. The caller then gets a null pointer, which is what the factory test checks for.
template <class T>
std::unique_ptr<T> Make(uint16_t id, int facing = 0) {
    CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, nullptr, 0);
    auto* typed = dynamic_cast<T*>(made);
    if (typed == nullptr) delete made;
    return std::unique_ptr<T>(typed);
}

// Gives the file name of part 0 as the animation reports it, and checks on the way that the other
// three names stay empty: the multi-part types report their first part alone, however many parts
// they have.
std::string Part0(CCreatureAnimation& a) {
    CTextString first, b, c, d;
    EXPECT_TRUE(a.GetCurrentResRefs(first, b, c, d));
    EXPECT_TRUE(b.IsEmpty() && c.IsEmpty() && d.IsEmpty());
    return first.c_str();
}

// Both values start at -1, so a call that writes nothing can't be taken for cycle 0.
int Cycle(CCreatureAnimation& a) {
    int32_t cycle = -1, frame = -1;
    a.GetSequenceAndFrame(cycle, frame);
    return cycle;
}

// The counterpart of Cycle for the frame. Here -1 is also an expected answer, for SEQ_AWAKE in the
// sequence tables.
int Frame(CCreatureAnimation& a) {
    int32_t cycle = -1, frame = -1;
    a.GetSequenceAndFrame(cycle, frame);
    return frame;
}

// Every part of the drawn set shows the same cycle and frame.
template <class T>
void ExpectPartsTogether(T& a) {
    // The assertion leaves this helper only, not the test that called it; its job is to keep the
    // loop from reading through a null set. Part 0 is the reference, so a type with a single part
    // passes without a comparison.
    ASSERT_NE(a.m_pCurrentPartImages, nullptr);
    for (int i = 1; i < a.Block().Parts(); ++i) {
        EXPECT_EQ(a.m_pCurrentPartImages[i].GetSequence(), a.m_pCurrentPartImages[0].GetSequence()) << i;
        EXPECT_EQ(a.m_pCurrentPartImages[i].GetFrame(), a.m_pCurrentPartImages[0].GetFrame()) << i;
    }
}

// Shared ground for the tests below. A test installs its files first, then calls dimmInit, then
// makes its animations. Tests that install more files later call dimmInit again before they make
// an animation from them.
class MultiPartTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        // The mirror option is a global that several tests switch on, and the quadrant type reads
        // it both when it is made and when it turns. It is saved and set to 0 here so that a test
        // starts from the same state whatever ran before it.
        m_nOldMirror = g_nSpriteMirror;
        g_nSpriteMirror = 0;
    }
    void TearDown() override {
        // Put back before the base class tears down, so a test that ends with the option at 1
        // doesn't pass it on to the next one.
        g_nSpriteMirror = m_nOldMirror;
        CatalogTest::TearDown();
    }
    // Installs a cell file with the given number of cycles. The default of 4 frames is tied to
    // SequenceTable::Run, which works out random starting frames with the same 4; change both
    // together.
    void Cell(const std::string& name, int cycles, int frames = 4) {
        const std::vector<uint8_t> bytes = Cycles(cycles, frames);
        Install("override/" + name + ".bam", std::string(bytes.begin(), bytes.end()));
    }
    // Installs a description for one animation id. The general section holds just a move_scale of
    // 5 unless the caller passes its own, as the round-trip test does to add new_palette.
    void Description(uint16_t id, const char* section, const std::vector<std::pair<std::string, std::string>>& pairs,
                     const std::vector<std::pair<std::string, std::string>>& general = {{"move_scale", "5"}}) {
        // The file name is the id in four lower case hex digits: 0x1301 gives "override/1301.ini".
        // A 16-bit id can't need more digits, so the text is 17 characters and fits the buffer
        // with its terminator.
        char name[32];
        std::snprintf(name, sizeof name, "override/%04x.ini", id);
        Install(name, WriteIniText({{"general", general}, {section, pairs}}));
    }
    // A one-pixel 8-bit bitmap whose palette is one colour everywhere.
    void PaletteBitmap(const std::string& name, uint8_t red) {
        // A palette entry is four bytes with blue first, so the red value goes third. The 256
        // entries make 1024 bytes, and the single pixel uses entry 0.
        CBitmapSource s;
        s.m_nWidth = s.m_nHeight = 1;
        s.m_pixels = {0};
        for (int i = 0; i < 256; ++i) s.m_palette.insert(s.m_palette.end(), {0, 0, red, 0});
        const std::vector<uint8_t> bytes = WriteBitmap(s);
        Install("override/" + name + ".bmp", std::string(bytes.begin(), bytes.end()));
    }
    int m_nOldMirror = 0;
};

// The low byte of the id must not matter: 0x1000 and 0x10FF both have 0 in bits 8 to 11 and give
// the quadrant type, as 1 does. The value 3 gives CAnimationMultiNew, while 2, 4 and 15 give
// CAnimationMonsterMulti.
TEST_F(MultiPartTest, TheFactoryMakesEachTypeByBitsEightToEleven) {
    dimmInit();
    for (uint16_t id : {0x1000, 0x10FF, 0x1100, 0x11A5})
        EXPECT_NE(Make<CAnimationMonsterQuadrant>(id), nullptr) << std::hex << id;
    for (uint16_t id : {0x1300, 0x13FF}) EXPECT_NE(Make<CAnimationMultiNew>(id), nullptr) << std::hex << id;
    for (uint16_t id : {0x1200, 0x1209, 0x1400, 0x1F00}) EXPECT_NE(Make<CAnimationMonsterMulti>(id), nullptr) << std::hex << id;
}

TEST_F(MultiPartTest, BuiltInDefaultsApplyWithoutADescription) {
    // Ten bitmaps, "MDR1_GR1" to "MDR1_GR5" and "MDR1_AQ1" to "MDR1_AQ5", are in place before
    // dimmInit, for the ids that take a replacement palette. The cast to char matters: '0' + file
    // is an int, which can't be appended to a string.
    for (const char* variant : {"GR", "AQ"})
        for (int file = 1; file <= 5; ++file) PaletteBitmap(std::string("MDR1_") + variant + char('0' + file), 200);
    dimmInit();
    struct Case {
        uint16_t id;
        const char* prefix;
        int parts, move, freq, space, cast, chunks;
        const char* soundRef;
        bool split, newPalette;
    };
    // The rows show that file prefix and sound name are separate settings: 0x1203 draws from
    // "MDR1" files but sounds as "MDR4". An id past the built-in creatures, 0x1209, has neither
    // name yet keeps the nine parts and the split files.
    for (const Case& c : {Case{0x1200, "MDR1", 9, 14, 8, 13, 9, 255, "MDR1", true, false},
                          Case{0x1202, "MDR3", 9, 14, 8, 13, 9, 255, "MDR3", true, false},
                          Case{0x1203, "MDR1", 9, 14, 8, 13, 9, 255, "MDR4", true, true},
                          Case{0x1234, "MDR1", 9, 14, 8, 13, 9, 255, "MDR1", true, true},
                          Case{0x1209, "", 9, 14, 8, 13, 9, 255, "", true, false},
                          // n = 4 to 15 live by their descriptions alone.
                          Case{0x1400, "", 1, 0, -1, 3, 4, 255, "", false, false}}) {
        SCOPED_TRACE(std::to_string(c.id));
        std::unique_ptr<CAnimationMonsterMulti> a = Make<CAnimationMonsterMulti>(c.id);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->m_resRef.c_str(), c.prefix);
        EXPECT_EQ(a->Block().Parts(), c.parts);
        EXPECT_EQ(a->Block().Sets(), 5);
        // Comparing whole vectors makes a failure print the full set of values at once. The move
        // scale appears twice because the current scale has to start equal to the base one.
        EXPECT_EQ((std::vector<int>{a->m_nMoveScale, a->m_nCurrentMoveScale, a->m_nSoundFreq, a->m_nPersonalSpace,
                                    a->m_nCastFrame, a->m_nColorChunks}),
                  (std::vector<int>{c.move, c.move, c.freq, c.space, c.cast, c.chunks}));
        EXPECT_STREQ(a->m_soundRef.GetText().c_str(), c.soundRef);
        EXPECT_EQ(a->m_bSplitBams, c.split ? 1 : 0);
        EXPECT_EQ(a->m_bNewPalette, c.newPalette ? 1 : 0);
        EXPECT_EQ(a->m_bFalseColor, 0);
    }
    std::unique_ptr<CAnimationMonsterMulti> green = Make<CAnimationMonsterMulti>(0x1203);
    EXPECT_STREQ(green->m_pDeathSound, "FAL_03B");
    // The five bitmaps are separate members, so they are gathered in an array to be checked in a
    // loop. File numbers count from 1 and the array from 0, hence file - 1.
    const CBitmapImage* bitmaps[] = {&green->m_paletteBitmap1, &green->m_paletteBitmap2, &green->m_paletteBitmap3,
                                     &green->m_paletteBitmap4, &green->m_paletteBitmap5};
    for (int file = 1; file <= 5; ++file)
        EXPECT_STREQ(bitmaps[file - 1]->m_bitmap.GetName().GetText().c_str(), ("MDR1_GR" + std::to_string(file)).c_str());

    std::unique_ptr<CAnimationMultiNew> n = Make<CAnimationMultiNew>(0x1300);
    EXPECT_STREQ(n->m_resRef.c_str(), "MDEM");
    // The last value is the highest facing drawn without mirroring. With 8, facings 9 to 15 are
    // mirrored from 16 minus the facing, so 12 uses the picture of 4.
    EXPECT_EQ((std::vector<int>{n->m_bPathSmooth, n->m_nColorChunks, n->m_nMoveScale, n->m_bFalseColor, n->m_nSoundFreq,
                                n->m_nPersonalSpace, n->m_nCastFrame, n->m_bSplitBams, n->Block().Parts(),
                                n->Block().Sets(), n->m_nLastUnmirroredFacing}),
              (std::vector<int>{1, 255, 10, 0, 8, 5, 9, 1, 4, 2, 8}));
    EXPECT_STREQ(n->m_pDeathSound, "FAL_03B");
    std::unique_ptr<CAnimationMonsterQuadrant> low = Make<CAnimationMonsterQuadrant>(0x1000);
    std::unique_ptr<CAnimationMonsterQuadrant> high = Make<CAnimationMonsterQuadrant>(0x1100);
    EXPECT_STREQ(low->m_resRef.c_str(), "MWYV");
    EXPECT_STREQ(high->m_resRef.c_str(), "MTAN");
    // The two built-in quadrant creatures are opposite in these three settings: 0x1000 smooths its
    // path but neither extends its facings nor casts, and 0x1100 does the reverse. A mix-up
    // between the two ids therefore shows here.
    EXPECT_EQ((std::vector<int>{low->m_bExtendDirection, low->m_bPathSmooth, low->m_bCaster, high->m_bExtendDirection,
                                high->m_bPathSmooth, high->m_bCaster}),
              (std::vector<int>{0, 1, 0, 1, 0, 1}));
    for (CAnimationMonsterQuadrant* q : {low.get(), high.get()})
        EXPECT_EQ((std::vector<int>{q->m_nColorChunks, q->m_nMoveScale, q->m_bFalseColor, q->Block().Parts(),
                                    q->m_nSoundFreq, q->m_nPersonalSpace, q->m_nExtendDirectionTest}),
                  (std::vector<int>{255, 8, 0, 4, 8, 5, 9}));
    // The east block only for the type that asks for it, while "Sprite Mirror" is off.
    EXPECT_FALSE(low->EastBlock().IsMade());
    EXPECT_TRUE(high->EastBlock().IsMade());
    // Sets are counted from 0 while the file names count from 1, so the G2 east images are set 1
    // of the east block.
    EXPECT_EQ(high->m_pPartImagesG2E, high->EastBlock().Set(1));
    // 0x1000 hides its shadow colour on every main image (no false colours).
    for (CCellImage* image : low->Block().Images()) EXPECT_EQ(image->m_bShadow, 0);
    for (CCellImage* image : high->Block().Images()) EXPECT_EQ(image->m_bShadow, 1);
}

// Type, id, facing and sequence; the part 0 name and cycle it shows, the id reported, whether it
// starts at a random frame and whether it is drawn mirrored.
struct SSequenceCase {
    uint16_t id;
    uint16_t sequence;
    int facing;
    const char* part0;
    int cycle;
    // What SetSequence returns. It can differ from the sequence asked for: the quadrant type
    // answers 7, its ready sequence, when asked to shoot or to take the combat stance.
    int reported;
    bool randomStart;
    bool mirrored;
};

// Runs one table row against a type. The table installs the cell files first; Run then makes the
// animation, brings it to a known state, asks for the sequence and compares name, cycle, frame and
// mirroring with the row.
class SequenceTable : public MultiPartTest {
protected:
    template <class T>
    void Run(const SSequenceCase& c) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " sequence " << c.sequence << " facing "
                                        << c.facing);
        std::unique_ptr<T> a = Make<T>(c.id, c.facing);
        ASSERT_NE(a, nullptr);
        // From a walk a frame on: a random start is never the file and group already showing.
        a->SetSequence(A::SEQ_WALK);
        // Stepping on moves the walk off its first frame, so a row that expects frame 0 shows that
        // the new sequence really started over instead of keeping the frame it found.
        a->NextFrame();
        // Seeded right before the call under test, so that the first number SetSequence draws is
        // the one Lcg(11) gives below. A seed set before the animation is made could be used up by
        // the constructor or the walk.
        EngineSeed(11);
        EXPECT_EQ(a->SetSequence(c.sequence), c.reported);
        EXPECT_EQ(Part0(*a), c.part0);
        EXPECT_EQ(Cycle(*a), c.cycle);
        // A random start is a 15-bit draw scaled to the 4 frames of Cell: a draw of 8191 gives 0,
        // 8192 gives 1 and 32767 gives 3. SEQ_AWAKE is expected at -1, one before its first frame,
        // and the remaining sequences at 0.
        const int first = c.randomStart ? (Lcg(11).Next() * 4) >> 15 : c.sequence == A::SEQ_AWAKE ? -1 : 0;
        EXPECT_EQ(Frame(*a), first);
        EXPECT_EQ(a->IsMirroredDirection() != 0, c.mirrored);
        ExpectPartsTogether(*a);
    }
};

TEST_F(SequenceTable, MonsterMulti) {
    // A split name is the prefix, the file digit, the part digit counted from 1, the cycle group
    // and the facing. "MDR14123" is "MDR1", file 4, part 1, group 2, facing 3, and its cycle is 9
    // * 2 + 3 = 21. A mirrored facing uses its opposite: 15 becomes 1, so sleep in group 1 reads
    // "MDR14111" and cycle 10. The cycle number keeps the group offset even though the files are
    // split.
    const SSequenceCase cases[] = {
        {0x1203, A::SEQ_READY, 12, "MDR12104", 4, 7, true, true},
        {0x1200, A::SEQ_WALK, 3, "MDR11103", 3, 10, false, false},
        {0x1200, A::SEQ_AWAKE, 3, "MDR14113", 12, 1, false, false},
        {0x1200, A::SEQ_CAST, 3, "MDR15113", 12, 2, false, false},
        {0x1200, A::SEQ_CONJURE, 3, "MDR12103", 3, 3, false, false},
        {0x1200, A::SEQ_DAMAGE, 3, "MDR14103", 3, 4, false, false},
        {0x1200, A::SEQ_DIE, 3, "MDR14113", 12, 5, false, false},
        {0x1200, A::SEQ_PAUSE, 3, "MDR12103", 3, 6, true, false},
        {0x1200, A::SEQ_SHOOT, 3, "MDR15113", 12, 8, false, false},
        {0x1200, A::SEQ_TWITCH, 3, "MDR14123", 21, 9, false, false},
        {0x1200, A::SEQ_ATTACK_SLASH, 3, "MDR13103", 3, 0, false, false},
        {0x1200, A::SEQ_ATTACK_BACKSLASH, 3, "MDR13103", 3, 0, false, false},
        {0x1200, A::SEQ_ATTACK_JAB, 3, "MDR13103", 3, 0, false, false},
        {0x1200, A::SEQ_EMERGE, 3, "MDR12103", 3, 7, true, false},
        {0x1200, A::SEQ_HIDE, 3, "MDR12103", 3, 7, true, false},
        {0x1200, A::SEQ_SLEEP, 15, "MDR14111", 10, 16, false, true},
        // The combat stance, 0 and ids above 17 keep the walk, restarted.
        {0x1200, A::SEQ_COMBAT_STANCE, 3, "MDR11103", 3, 17, false, false},
        {0x1200, 0, 3, "MDR11103", 3, 0, false, false},
        {0x1200, 40, 9, "MDR11107", 7, 40, false, true},
    };
    // Three groups of nine facings make 27 cycles, enough for the highest one in the table, 21.
    // Just part 0 gets a file, yet Run still expects the other parts to report the same cycle and
    // frame.
    for (const SSequenceCase& c : cases) Cell(c.part0, 9 * 3);
    dimmInit();
    for (const SSequenceCase& c : cases) Run<CAnimationMonsterMulti>(c);
}

TEST_F(SequenceTable, MultiNew) {
    // Here too the cycle is 9 times the group plus the facing, so awake at facing 3 is 9 * 4 + 3 =
    // 39. The name's last digit follows the group with two exceptions in the G1 files: group 0,
    // the walk, ends in 1 and group 1, ready, has no digit at all. In the G2 files it is group 0
    // that goes without.
    const SSequenceCase cases[] = {
        {0x1300, A::SEQ_DIE, 0, "MDEMG114", 36, 5, false, false},
        {0x1300, A::SEQ_READY, 0, "MDEMG11", 9, 7, true, false},
        {0x1300, A::SEQ_READY, 12, "MDEMG11", 13, 7, true, true},
        {0x1300, A::SEQ_ATTACK_SLASH, 0, "MDEMG21", 0, 0, false, false},
        {0x1300, A::SEQ_SHOOT, 0, "MDEMG213", 27, 8, false, false},
        {0x1300, A::SEQ_WALK, 3, "MDEMG111", 3, 10, false, false},
        {0x1300, A::SEQ_AWAKE, 3, "MDEMG114", 39, 1, false, false},
        {0x1300, A::SEQ_CAST, 3, "MDEMG216", 57, 2, false, false},
        {0x1300, A::SEQ_CONJURE, 3, "MDEMG215", 48, 3, false, false},
        {0x1300, A::SEQ_DAMAGE, 3, "MDEMG113", 30, 4, false, false},
        {0x1300, A::SEQ_PAUSE, 3, "MDEMG112", 21, 6, true, false},
        {0x1300, A::SEQ_TWITCH, 3, "MDEMG115", 48, 9, false, false},
        {0x1300, A::SEQ_ATTACK_BACKSLASH, 3, "MDEMG211", 12, 0, false, false},
        {0x1300, A::SEQ_ATTACK_JAB, 3, "MDEMG212", 21, 0, false, false},
        {0x1300, A::SEQ_EMERGE, 3, "MDEMG11", 12, 7, true, false},
        {0x1300, A::SEQ_SLEEP, 3, "MDEMG114", 39, 16, false, false},
        {0x1300, A::SEQ_COMBAT_STANCE, 3, "MDEMG111", 3, 17, false, false},
    };
    // Seven groups of nine facings, since SEQ_CAST is group 6 of its file and reaches cycle 9 * 6
    // + 3 = 57.
    for (const SSequenceCase& c : cases) Cell(c.part0, 9 * 7);
    dimmInit();
    for (const SSequenceCase& c : cases) Run<CAnimationMultiNew>(c);
}

TEST_F(SequenceTable, MonsterQuadrant) {
    // 0x1101 is a quadrant monster of ours that does not cast.
    Description(0x1101, "monster_quadrant", {{"resref", "MQNC"}, {"quadrants", "2"}});
    // This type counts sixteen cycles to a group: damage at facing 2 is 16 * 2 + 2 = 34. Mirroring
    // depends on the sequence. For 0x1000 at facing 10 the walk uses cycle 16 - 10 = 6, but ready
    // uses 16 + 7 = 23, because its test facing 9 shifts the mirror line by one. Facing 9 itself
    // is still drawn as it is, from cycle 25.
    const SSequenceCase cases[] = {
        // 0x1000: no east files, test facing 9.
        {0x1000, A::SEQ_WALK, 10, "MWYVG11", 6, 10, false, true},
        {0x1000, A::SEQ_READY, 10, "MWYVG21", 23, 7, false, true},
        {0x1000, A::SEQ_READY, 9, "MWYVG21", 25, 7, false, false},
        {0x1000, A::SEQ_AWAKE, 2, "MWYVG21", 50, 1, false, false},
        {0x1000, A::SEQ_DAMAGE, 2, "MWYVG21", 34, 4, false, false},
        {0x1000, A::SEQ_PAUSE, 2, "MWYVG21", 2, 6, true, false},
        {0x1000, A::SEQ_SHOOT, 2, "MWYVG21", 18, 7, false, false},
        {0x1000, A::SEQ_TWITCH, 2, "MWYVG21", 66, 9, false, false},
        {0x1000, A::SEQ_ATTACK_SLASH, 2, "MWYVG31", 2, 0, false, false},
        {0x1000, A::SEQ_ATTACK_BACKSLASH, 2, "MWYVG31", 18, 0, false, false},
        {0x1000, A::SEQ_SLEEP, 2, "MWYVG21", 50, 16, false, false},
        {0x1000, A::SEQ_COMBAT_STANCE, 2, "MWYVG21", 18, 7, false, false},
        // 0x1100 with its east files: facings above 9 from them, unmirrored.
        {0x1100, A::SEQ_READY, 10, "MTANG21E", 26, 7, false, false},
        {0x1100, A::SEQ_WALK, 15, "MTANG11E", 15, 10, false, false},
        // The caster's rows, and those of the same type without casting.
        {0x1100, A::SEQ_CAST, 2, "MTANG31", 34, 2, false, false},
        {0x1100, A::SEQ_ATTACK_JAB, 2, "MTANG31", 2, 0, false, false},
        {0x1101, A::SEQ_CAST, 2, "MQNCG21", 18, 2, false, false},
        {0x1101, A::SEQ_ATTACK_JAB, 2, "MQNCG31", 34, 0, false, false},
    };
    // Five groups of sixteen make 80 cycles; the highest one asked for is SEQ_TWITCH at 16 * 4 + 2
    // = 66.
    for (const SSequenceCase& c : cases) Cell(c.part0, 16 * 5);
    dimmInit();
    for (const SSequenceCase& c : cases) Run<CAnimationMonsterQuadrant>(c);
}

TEST_F(MultiPartTest, FacingsTurnEveryPartAndRenameSplitFiles) {
    // This test installs no cell files. File names, cycles, frames and mirroring are settled by
    // the sequence and the facing, so they can be checked without any pictures.
    dimmInit();
    // 0x1200 walking: every facing change renames the drawn set's files.
    std::unique_ptr<CAnimationMonsterMulti> multi = Make<CAnimationMonsterMulti>(0x1200, 3);
    multi->SetSequence(A::SEQ_WALK);
    EXPECT_EQ(Part0(*multi), "MDR11103");
    multi->SetDirection(5);
    EXPECT_EQ(Part0(*multi), "MDR11105");
    EXPECT_EQ(Cycle(*multi), 5);
    // The turn has to rename nine files, "MDR11105" to "MDR11905": the part digit runs while the
    // group 0 and the facing 5 at the end are shared. A part left out would go on showing the old
    // facing.
    for (int part = 0; part < 9; ++part)
        EXPECT_STREQ(multi->m_pCurrentPartImages[part].m_animation.GetName().GetText().c_str(),
                     (std::string("MDR11") + char('1' + part) + "05").c_str());
    // The other sets keep their names; the constructor named only G2.
    EXPECT_STREQ(multi->m_pPartImagesG2[0].m_animation.GetName().GetText().c_str(), "MDR12103");
    EXPECT_STREQ(multi->m_pPartImagesG5[0].m_animation.GetName().GetText().c_str(), "");
    // The frame is kept across a turn.
    multi->NextFrame();
    // Turning across the mirror line is the harder case: facing 12 takes the files of facing 4, so
    // all parts are renamed while the frame reached by NextFrame must survive.
    multi->SetDirection(12);
    EXPECT_EQ(Frame(*multi), 1);
    EXPECT_EQ(Part0(*multi), "MDR11104");
    ExpectPartsTogether(*multi);

    // 0x1000 without east files: exactly the facings above 9 are mirrored.
    std::unique_ptr<CAnimationMonsterQuadrant> low = Make<CAnimationMonsterQuadrant>(0x1000);
    for (int16_t f = 0; f < 16; ++f) {
        low->SetDirection(f);
        EXPECT_EQ(low->IsMirroredDirection() != 0, f >= 10) << f;
    }
    // The test facing 8 mirrors every sequence about the north-south line.
    Description(0x1002, "monster_quadrant", {{"resref", "MQEI"}, {"extend_direction", "0"},
                                             {"extend_direction_test", "8"}});
    // Run again because the description of 0x1002 was installed after the first call.
    dimmInit();
    std::unique_ptr<CAnimationMonsterQuadrant> eight = Make<CAnimationMonsterQuadrant>(0x1002, 10);
    eight->SetSequence(A::SEQ_READY);
    // With the test facing at 8 the mirror line lies on facing 8, so facing 10 falls on 16 - 10 =
    // 6. With the default of 9 the same facing gives 7, as the checks with the option on show.
    EXPECT_EQ(Cycle(*eight), 16 + 6);
    EXPECT_TRUE(eight->IsMirroredDirection());
    eight->SetDirection(8);
    EXPECT_FALSE(eight->IsMirroredDirection());

    // With "Sprite Mirror" on, 0x1100 makes no east block and mirrors its facing 10 from cycle 23.
    g_nSpriteMirror = 1;
    // The option is set before this object is made because the constructor decides whether there
    // is an east block. Without one, the east pointers must be null and not point at some other
    // set.
    std::unique_ptr<CAnimationMonsterQuadrant> mirrored = Make<CAnimationMonsterQuadrant>(0x1100, 10);
    EXPECT_FALSE(mirrored->EastBlock().IsMade());
    EXPECT_EQ(mirrored->m_pPartImagesG1E, nullptr);
    EXPECT_EQ(mirrored->m_pSequenceEastImages, nullptr);
    mirrored->SetSequence(A::SEQ_READY);
    EXPECT_EQ(Cycle(*mirrored), 23);
    EXPECT_EQ(Part0(*mirrored), "MTANG21");
    EXPECT_TRUE(mirrored->IsMirroredDirection());
    // One made while it was off stops using its east files once it is on.
    g_nSpriteMirror = 0;
    std::unique_ptr<CAnimationMonsterQuadrant> east = Make<CAnimationMonsterQuadrant>(0x1100, 10);
    east->SetSequence(A::SEQ_READY);
    EXPECT_EQ(Part0(*east), "MTANG21E");
    g_nSpriteMirror = 1;
    // The facing doesn't change here. SetDirection has to look at the option again even so, and
    // move from east cycle 26 to the mirrored cycle 23 of the west file.
    east->SetDirection(10);
    EXPECT_EQ(Part0(*east), "MTANG21");
    EXPECT_EQ(Cycle(*east), 23);
}

TEST_F(MultiPartTest, SequenceAndFacingChangesOnlySwitchBetweenTheBlocksSets) {
    dimmInit();
    std::unique_ptr<CAnimationMonsterMulti> multi = Make<CAnimationMonsterMulti>(0x1203);
    std::unique_ptr<CAnimationMultiNew> fresh = Make<CAnimationMultiNew>(0x1300);
    std::unique_ptr<CAnimationMonsterQuadrant> quadrant = Make<CAnimationMonsterQuadrant>(0x1100);
    // The address of a block's first image stands for the whole block. These are compared again
    // after the loops, to show that no change of sequence or facing made the images anew; pointers
    // such as m_pPartImagesG1 and m_pCurrentPartImages point into them.
    const CCellImage* blocks[] = {multi->Block().Set(0), fresh->Block().Set(0), quadrant->Block().Set(0),
                                  quadrant->EastBlock().Set(0)};
    // The range goes past the named sequences on purpose: 0 and 18 have no table row of their own
    // kind and must still leave the drawn set pointing into a block.
    for (uint16_t sequence = 0; sequence <= 18; ++sequence)
        for (int16_t facing = 0; facing < 16; ++facing) {
            for (CCreatureAnimation* a : {static_cast<CCreatureAnimation*>(multi.get()),
                                          static_cast<CCreatureAnimation*>(fresh.get()),
                                          static_cast<CCreatureAnimation*>(quadrant.get())}) {
                a->SetSequence(sequence);
                a->SetDirection(facing);
                a->NextFrame();
            }
            EXPECT_TRUE(multi->Block().IsSet(multi->m_pCurrentPartImages));
            EXPECT_TRUE(fresh->Block().IsSet(fresh->m_pCurrentPartImages));
            // For this type either block is right, as facings above 9 use the east files while the
            // option is off.
            EXPECT_TRUE(quadrant->Block().IsSet(quadrant->m_pCurrentPartImages) ||
                        quadrant->EastBlock().IsSet(quadrant->m_pCurrentPartImages));
        }
    const CCellImage* after[] = {multi->Block().Set(0), fresh->Block().Set(0), quadrant->Block().Set(0),
                                 quadrant->EastBlock().Set(0)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blocks[i], after[i]) << i;
}

TEST_F(MultiPartTest, TheFrameExtentHoldsEveryPart) {
    Description(0x1301, "multi_new", {{"resref", "MTWO"}, {"quadrants", "2"}, {"false_color", "0"}});
    // The second size and centre are chosen so that neither part covers the other. The common
    // centre is the larger of each coordinate, (30, 50). To its right the parts need 40 - 10 = 30
    // and 50 - 30 = 20, below it 60 - 50 = 10 and 40 - 20 = 20. The extent is thus 30 + 30 = 60
    // wide and 50 + 20 = 70 high, more than either part alone.
    const std::vector<uint8_t> first = Cycles(18, 1, 40, 60, 10, 50), second = Cycles(18, 1, 50, 40, 30, 20);
    Install("override/MTWOG11.bam", std::string(first.begin(), first.end()));
    Install("override/MTWOG12.bam", std::string(second.begin(), second.end()));
    dimmInit();
    std::unique_ptr<CAnimationMultiNew> a = Make<CAnimationMultiNew>(0x1301);
    ASSERT_NE(a, nullptr);
    CRectangle rect;
    CPosition centre;
    EXPECT_EQ(a->GetFrameExtent(rect, centre, 0), 0);
    EXPECT_EQ((std::vector<int>{centre.x, centre.y, rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<int>{30, 50, 0, 0, 60, 70}));
    // The height is part 0's.
    EXPECT_EQ(a->GetHeight(), 60);
    // The selection of multi_new is the fixed square; the bounding rectangle mirrors its left edge.
    a->GetSelectionBounds(rect, centre);
    EXPECT_EQ((std::vector<int>{rect.right, rect.bottom, centre.x, centre.y}), (std::vector<int>{2048, 2048, 1024, 1024}));
    a->SetDirection(12);
    // Traced with the foot point (100, 200): the mirrored left edge is 100 - (60 - 30) = 70 and
    // the right edge 70 + 60 = 130. The top is 200 - 50 + 3 = 153, with the fourth argument moving
    // it down, and the bottom 153 + 70 = 223.
    a->GetBoundingRect(rect, CPosition{100, 200}, CPosition{30, 50}, 3, 60, 70);
    EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{70, 153, 130, 223}));
    // The monster_multi type answers its frame extent for the selection.
    Description(0x1400, "monster_multi", {{"resref", "MTWO"}, {"quadrants", "2"}});
    dimmInit();
    std::unique_ptr<CAnimationMonsterMulti> multi = Make<CAnimationMonsterMulti>(0x1400);
    // The drawn set is pointed at G1 by hand, since the two files installed above are G1 files.
    // The description doesn't split them, so they have the same names as for multi_new and give
    // the same extent.
    multi->m_pCurrentPartImages = multi->m_pPartImagesG1;
    multi->GetSelectionBounds(rect, centre);
    EXPECT_EQ((std::vector<int>{centre.x, centre.y, rect.right, rect.bottom}), (std::vector<int>{30, 50, 60, 70}));
}

TEST_F(MultiPartTest, AimAndTargetRadiusOfTheBuiltInCreatures) {
    dimmInit();
    struct Case {
        uint16_t id;
        int facing;
        int x, y, radius;
    };
    // The offset follows the facing on the screen: facing 0 aims down with a positive y, 8 up with
    // a negative one, 12 to the right and 3 to the left. Ids 0x1209 and 0x1400 lie outside the
    // built-in creatures and must answer no offset and the radius 35.
    for (const Case& c : {Case{0x1205, 12, 233, 0, 144}, Case{0x1205, 0, 12, 163, 144}, Case{0x1200, 3, -225, 59, 144},
                          Case{0x1208, 8, -13, -144, 144}, Case{0x1208, 9, 93, -128, 144}, Case{0x1209, 12, 0, 0, 35}, Case{0x1400, 4, 0, 0, 35}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << std::dec << " facing " << c.facing);
        std::unique_ptr<CAnimationMonsterMulti> a = Make<CAnimationMonsterMulti>(c.id, c.facing);
        // Starts at -1 so that an expected 0 has to be written by the call and can't be a
        // leftover.
        CPosition offset{-1, -1};
        a->GetDirectionOffset(offset);
        EXPECT_EQ(offset.x, c.x);
        EXPECT_EQ(offset.y, c.y);
        EXPECT_EQ(a->GetTargetRadius(), c.radius);
    }
    // The other two keep the base's answers.
    CPosition offset{-1, -1};
    // The animation is a temporary that lives to the end of this statement. That is long enough,
    // because the answer is written into offset.
    Make<CAnimationMultiNew>(0x1300, 4)->GetDirectionOffset(offset);
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(Make<CAnimationMonsterQuadrant>(0x1000)->GetTargetRadius(), 35);
    EXPECT_EQ(Make<CAnimationMonsterMulti>(0x1200)->GetPathSmooth(), 1);
}

TEST_F(MultiPartTest, WalkingSounds) {
    dimmInit();
    CResourceName name;
    // Seeds right before asking, so the sound picked depends on the first draw alone and can be
    // worked out again from the same seed by the variant lambda.
    auto walk = [&](CCreatureAnimation& a, int terrain, uint32_t seed) {
        EngineSeed(seed);
        a.GetWalkSound(name, terrain);
        return std::string(name.GetText().c_str());
    };
    // A variant of n: the letter 'a' + k, none for k = n - 1 (resource names are upper case).
    auto variant = [](const char* base, int n, uint32_t seed) {
        // The draw is scaled to 0 to n - 1. With n = 4, a draw of 10000 gives 40000 >> 15 = 1 and
        // the letter B, while 30000 gives 3, the last value, and the bare name.
        const int k = (Lcg(seed).Next() * n) >> 15;
        return k == n - 1 ? std::string(base) : std::string(base) + char('A' + k);
    };
    std::unique_ptr<CAnimationMonsterMulti> multi = Make<CAnimationMonsterMulti>(0x1205);
    std::unique_ptr<CAnimationMultiNew> fresh = Make<CAnimationMultiNew>(0x1300);
    std::unique_ptr<CAnimationMonsterQuadrant> low = Make<CAnimationMonsterQuadrant>(0x1000);
    std::unique_ptr<CAnimationMonsterQuadrant> high = Make<CAnimationMonsterQuadrant>(0x1100);
    // Eight seeds, 1 to 280064 in steps of 40009, so that the names are compared for more than one
    // draw.
    for (uint32_t seed = 1; seed <= 8 * 40009; seed += 40009) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(walk(*multi, 8, seed), variant("WAL_09", 4, seed));
        EXPECT_EQ(walk(*fresh, 8, seed), variant("WAL_30", 4, seed));
        EXPECT_EQ(walk(*low, 8, seed), variant("WAL_17", 2, seed));
        EXPECT_EQ(walk(*high, 8, seed), variant("WAL_09", 4, seed));
    }
    // No default walking sound outside the built-in creatures.
    EXPECT_EQ(walk(*Make<CAnimationMonsterMulti>(0x1209), 1, 3), "");
    // "*": the terrain table for multi_new, none at all on terrain 8; the others stay silent.
    fresh->m_walkSound = "*";
    // Terrain 8 is silent under "*", though the default sound just tested played on that same
    // terrain: the default doesn't depend on the ground, the table does.
    EXPECT_EQ(walk(*fresh, 8, 3), "");
    EXPECT_EQ(walk(*fresh, 1, 3), variant("WAL_04", 4, 3));
    EXPECT_EQ(walk(*fresh, 2, 3), variant("WAL_MT", 4, 3));
    for (CCreatureAnimation* a : {static_cast<CCreatureAnimation*>(multi.get()), static_cast<CCreatureAnimation*>(low.get())}) {
        a->m_walkSound = "*";
        EXPECT_EQ(walk(*a, 1, 3), "");
        a->m_walkSound = "-";
        EXPECT_EQ(walk(*a, 1, 3), "");
    }
    fresh->m_walkSound = "-";
    EXPECT_EQ(walk(*fresh, 1, 3), "");
    // A description's own name with its variants; without variants multi_new walks by the
    // terrain while the others keep the letter a.
    fresh->m_walkSound = "WAL_88 ";
    // The name was set with a trailing space, which must not get between it and the letter. Three
    // variants mean A, B or the bare name.
    fresh->m_nWalkSoundCount = 3;
    EXPECT_EQ(walk(*fresh, 8, 7), variant("WAL_88", 3, 7));
    fresh->m_nWalkSoundCount = 0;
    EXPECT_EQ(walk(*fresh, 8, 7), "");
    high->m_walkSound = "WAL_88 ";
    high->m_nWalkSoundCount = 0;
    // The letter follows from the same arithmetic: with a count of 0 any draw scales to 0, the
    // letter A, and 0 is not the last value, which would be -1, so the letter isn't dropped.
    EXPECT_EQ(walk(*high, 8, 7), "WAL_88A");
    // The quadrant type's walking prefix: "WAL_77" with or without the letter a for 0x10xx.
    bool letter = false, none = false;
    for (uint32_t seed = 1; seed <= 16 * 40009; seed += 40009) {
        EngineSeed(seed);
        const std::string prefix = low->GetWalkSoundPrefix();
        // Repeats the choice with the same seed: the lower half of the draws, 0 to 16383, gives 0
        // and so the letter. It stays lower case here because the prefix is plain text and not a
        // resource name.
        const bool a = ((Lcg(seed).Next() * 2) >> 15) == 0;
        EXPECT_EQ(prefix, a ? "WAL_77a" : "WAL_77") << seed;
        (a ? letter : none) = true;
    }
    // Over the sixteen seeds both forms must have come up, or the loop would have compared just
    // one of them.
    EXPECT_TRUE(letter && none);
    EXPECT_STREQ(high->GetWalkSoundPrefix(), "");
    EXPECT_STREQ(multi->GetWalkSoundPrefix(), "");
}

TEST_F(MultiPartTest, ColourOperationsReachEveryPartOfEveryFileInUse) {
    Description(0x1101, "monster_quadrant", {{"resref", "MQCO"}, {"quadrants", "2"}, {"false_color", "1"}});
    dimmInit();
    // With false colours by range: every image of both blocks while the east files are in use.
    std::unique_ptr<CAnimationMonsterQuadrant> q = Make<CAnimationMonsterQuadrant>(0x1101);
    // The description doesn't mention extend_direction, so the animation keeps the extending
    // default of the 0x11xx ids. The checks on both blocks below depend on it.
    ASSERT_TRUE(q->IsEastInUse());
    EXPECT_EQ(q->GetPartPalette(0), &q->m_bodyPalette);
    // The upper four bits of a range number hold a part code and the lower four the range. 0x10 is
    // range 0 of part code 1, and this type has colours for code 0, the body, alone.
    EXPECT_EQ(q->GetPartPalette(0x10), nullptr);
    q->SetColorEffect(1, 2, 0x0000FF, 3);
    for (const multipart::CPartBlock* block : {&q->Block(), &q->EastBlock()})
        for (CCellImage* image : block->Images()) {
            // The mask has one bit for each range, so range 2 is 1 << 2 = 4.
            EXPECT_EQ(image->m_nGlowMask, 1 << 2);
            ASSERT_NE(image->m_pLightenEffects[2], nullptr);
        }
    // A part code and ranges above the body's are ignored.
    q->SetColorEffect(1, 0x13, 0x0000FF, 3);
    EXPECT_EQ(q->Block().Images()[0]->m_nGlowMask, 1 << 2);
    // The same for clearing: 0x12 names range 2, the one that is set, but under a part code, so
    // the body's effect has to stay.
    q->ClearColorEffect(0x12);
    EXPECT_EQ(q->Block().Images()[0]->m_nGlowMask, 1 << 2);
    // The east images are left alone once "Sprite Mirror" is on.
    g_nSpriteMirror = 1;
    // Which images an operation reaches is decided when it is called. The east images keep the
    // mask 4 they got earlier, although the main ones are cleared.
    q->ClearAllColorEffects();
    EXPECT_EQ(q->Block().Images()[0]->m_nGlowMask, 0);
    EXPECT_EQ(q->EastBlock().Images()[0]->m_nGlowMask, 1 << 2);
    g_nSpriteMirror = 0;

    // Without false colours: kind 0 tints every image of all five files, others mark range 0.
    std::unique_ptr<CAnimationMonsterMulti> m = Make<CAnimationMonsterMulti>(0x1200);
    m->SetColorEffectAll(0, 0x3040FF, 1);
    // Five files of nine parts make 45 images. The count is asserted first because the loops after
    // it would pass without a single check on an empty list.
    ASSERT_EQ(m->Block().Images().size(), size_t(45));
    for (CCellImage* image : m->Block().Images()) EXPECT_EQ(image->GetTintColor(), 0x3040FFu);
    // The range asked for is 0, so the mask becomes 1. The tint set before is still there, which
    // lets the clearing below be checked for both: tint back to white and mask back to 0.
    m->SetColorEffect(2, 0, 0x101010, 1);
    for (CCellImage* image : m->Block().Images()) EXPECT_EQ(image->m_nGlowMask, 1);
    m->ClearAllColorEffects();
    for (CCellImage* image : m->Block().Images()) {
        EXPECT_EQ(image->GetTintColor(), 0xFFFFFFu);
        EXPECT_EQ(image->m_nGlowMask, 0);
    }
    // Colour ranges only with false colours.
    EXPECT_EQ(m->GetPartPalette(0), nullptr);
    EXPECT_EQ(m->HasFalseColor(), 0);
}

TEST_F(MultiPartTest, SectionsAreWrittenByteForByteAndReadBackToTheSameFields) {
    for (int file = 1; file <= 5; ++file) PaletteBitmap("MMPAL" + std::to_string(file), 90);
    // Besides the plain keys, this input has "RESREF" in upper case, which must be read like the
    // lower case key, and "palettex", which must not come back in the written text. The
    // new_palette entry in the general section is what turns the palette lines on.
    Description(0x1400, "monster_multi",
                {{"double_blit", "1"}, {"quadrants", "3"}, {"RESREF", "MMUL"}, {"split_bams", "1"},
                 {"palette1", "MMPAL1"}, {"palette2", "MMPAL2"}, {"palette3", "MMPAL3"}, {"palette4", "MMPAL4"},
                 {"palette5", "MMPAL5"}, {"palettex", "MMPAL1"}},
                {{"move_scale", "6"}, {"new_palette", "MMPAL1"}});
    Description(0x1300, "multi_new",
                {{"can_lie_down", "0"}, {"detected_by_infravision", "0"}, {"false_color", "1"}, {"path_smooth", "1"},
                 {"quadrants", "260"}, {"resref", "MNEW"}, {"split_bams", "1"}, {"translucent", "1"}});
    // Several values are the opposite of the built-in ones for 0x1100, such as extend_direction 0
    // and path_smooth 1, so they can come from the description alone. The unknown key
    // extend_directions must disappear on writing.
    Description(0x1100, "monster_quadrant",
                {{"caster", "1"}, {"extend_direction", "0"}, {"extend_direction_test", "8"}, {"false_color", "1"},
                 {"path_smooth", "1"}, {"quadrants", "2"}, {"resref", "MQUA"}, {"extend_directions", "9"}});
    dimmInit();
    std::unique_ptr<CAnimationMonsterMulti> multi = Make<CAnimationMonsterMulti>(0x1400);
    std::unique_ptr<CAnimationMultiNew> fresh = Make<CAnimationMultiNew>(0x1300);
    std::unique_ptr<CAnimationMonsterQuadrant> quadrant = Make<CAnimationMonsterQuadrant>(0x1100);
    // The split key sets the naming scheme, never the colour ranges.
    EXPECT_EQ(multi->m_bSplitBams, 1);
    EXPECT_EQ(multi->m_bFalseColor, 0);
    EXPECT_EQ(fresh->Block().Parts(), 4);  // 260 is 4 as a byte
    // Returns the written text from the type's own section on, with two of the three line breaks
    // before it. The string is built from the length, so it doesn't rely on a terminator. If the
    // section is not found, npos + 1 wraps to 0 and the whole text comes back, which then fails
    // the comparison visibly.
    auto text = [](CCreatureAnimation& a) {
        std::unique_ptr<char[]> out;
        size_t length = 0;
        a.WriteIniDescription(out, length);
        const std::string whole(out.get(), length);
        return whole.substr(whole.find("\n\n\n[") + 1);
    };
    const std::string multiText = text(*multi), freshText = text(*fresh), quadrantText = text(*quadrant);
    EXPECT_EQ(multiText, "\n\n[monster_multi]\ndouble_blit=1\nquadrants=3\nresref=MMUL\nsplit_bams=1\npalette1=MMPAL1\n"
                         "palette2=MMPAL2\npalette3=MMPAL3\npalette4=MMPAL4\npalette5=MMPAL5\n");
    EXPECT_EQ(freshText, "\n\n[multi_new]\ncan_lie_down=0\ndetected_by_infravision=0\nfalse_color=1\npath_smooth=1\n"
                         "quadrants=4\nresref=MNEW\nsplit_bams=1\ntranslucent=1\n");
    EXPECT_EQ(quadrantText, "\n\n[monster_quadrant]\ncaster=1\nextend_direction=0\nextend_direction_test=8\n"
                            "false_color=1\npath_smooth=1\nquadrants=2\nresref=MQUA\n");
    // Without the replacement palette no palette line is written.
    multi->m_bNewPalette = 0;
    EXPECT_EQ(text(*multi).find("palette"), std::string::npos);
    // Switched on again because this object is written once more below, and the copy read back is
    // asked for its palette bitmap.
    multi->m_bNewPalette = 1;

    // Python's reader checks and decodes the three sections.
    std::unique_ptr<char[]> whole[3];
    size_t lengths[3] = {};
    multi->WriteIniDescription(whole[0], lengths[0]);
    fresh->WriteIniDescription(whole[1], lengths[1]);
    quadrant->WriteIniDescription(whole[2], lengths[2]);
    // The texts are stored under new ids whose bits 8 to 11 match the old ones, 0x1400 to 0x1401
    // for example, so the factory makes the same type for each.
    const char* names[3] = {"override/1401.ini", "override/1302.ini", "override/1102.ini"};
    for (int i = 0; i < 3; ++i) Install(names[i], std::string(whole[i].get(), lengths[i]));
    const std::string script =
        "python3 " + test::Quote(test::SourcePath("/tests/animation/read_description.py")) + " --typed ";
    // Joined with &&, so "decoded" is printed only after the three runs have succeeded. Finding
    // that word below stands for their exit codes.
    const std::string parsed = test::RunOutput(script + test::Quote(InstallPath(names[0])) + " && " + script +
                                               test::Quote(InstallPath(names[1])) + " && " + script +
                                               test::Quote(InstallPath(names[2])) + " && echo decoded");
    // The line break is part of the search, so that "quadrants=3" isn't found at the start of a
    // longer number such as 30.
    for (const char* line : {"monster_multi.quadrants=3", "monster_multi.resref='MMUL'", "monster_multi.palette5='MMPAL5'",
                             "multi_new.quadrants=4", "multi_new.translucent=1", "monster_quadrant.extend_direction_test=8",
                             "monster_quadrant.resref='MQUA'", "decoded"})
        EXPECT_NE(parsed.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << parsed;
    // A part count of 0 breaks the decoder's layout.
    Install("zero.ini", "[general]\n[multi_new]\ncan_lie_down=1\ndetected_by_infravision=1\nfalse_color=1\n"
                        "path_smooth=0\nquadrants=0\nresref=MZ\nsplit_bams=0\ntranslucent=0\n");
    // Just the exit code counts here, so the output is thrown away. The same script has read three
    // sections above.
    EXPECT_NE(std::system((script + test::Quote(InstallPath("zero.ini")) + " 2>/dev/null >/dev/null").c_str()), 0);

    // The engine reads each written text back to the same fields.
    dimmInit();
    std::unique_ptr<CAnimationMonsterMulti> multiBack = Make<CAnimationMonsterMulti>(0x1401);
    std::unique_ptr<CAnimationMultiNew> freshBack = Make<CAnimationMultiNew>(0x1302);
    std::unique_ptr<CAnimationMonsterQuadrant> quadrantBack = Make<CAnimationMonsterQuadrant>(0x1102);
    EXPECT_STREQ(multiBack->m_resRef.c_str(), "MMUL");
    // split_bams is 1 and the false colour flag stays 0, so the two don't get mixed up on the way
    // back either.
    EXPECT_EQ((std::vector<int>{multiBack->m_bDoubleBlit, multiBack->m_nQuadrants, multiBack->m_bSplitBams,
                                multiBack->m_bFalseColor, multiBack->m_nMoveScale}),
              (std::vector<int>{1, 3, 1, 0, 6}));
    EXPECT_STREQ(multiBack->m_paletteBitmap4.m_bitmap.GetName().GetText().c_str(), "MMPAL4");
    EXPECT_STREQ(freshBack->m_resRef.c_str(), "MNEW");
    EXPECT_EQ((std::vector<int>{freshBack->m_bCanLieDown, freshBack->m_bDetectedByInfravision, freshBack->m_bFalseColor,
                                freshBack->m_bPathSmooth, freshBack->m_nQuadrants, freshBack->m_bSplitBams,
                                freshBack->m_bTranslucent}),
              (std::vector<int>{0, 0, 1, 1, 4, 1, 1}));
    EXPECT_FALSE(freshBack->CanLieDown());
    EXPECT_FALSE(freshBack->IsDetectedByInfravision());
    EXPECT_STREQ(quadrantBack->m_resRef.c_str(), "MQUA");
    EXPECT_EQ((std::vector<int>{quadrantBack->m_bCaster, quadrantBack->m_bExtendDirection,
                                quadrantBack->m_nExtendDirectionTest, quadrantBack->m_bFalseColor,
                                quadrantBack->m_bPathSmooth, quadrantBack->m_nQuadrants}),
              (std::vector<int>{1, 0, 8, 1, 1, 2}));
}

TEST_F(MultiPartTest, APartCountOfZeroIsRefusedWithALogLine) {
    // The count is kept as a byte, so the three descriptions reach 0 by different ways: 0 itself,
    // 512 = 2 * 256 and -256. A check on the number as written would let the last two through.
    Description(0x1300, "multi_new", {{"resref", "MZER"}, {"quadrants", "0"}});
    Description(0x1400, "monster_multi", {{"resref", "MZER"}, {"quadrants", "512"}});
    Description(0x1000, "monster_quadrant", {{"resref", "MZER"}, {"quadrants", "-256"}});
    dimmInit();
    // The capture starts before the animations are made, since their constructors read the part
    // count and log the refusal.
    test::LogCapture log;
    std::unique_ptr<CAnimationMultiNew> fresh = Make<CAnimationMultiNew>(0x1300);
    std::unique_ptr<CAnimationMonsterMulti> multi = Make<CAnimationMonsterMulti>(0x1400);
    std::unique_ptr<CAnimationMonsterQuadrant> quadrant = Make<CAnimationMonsterQuadrant>(0x1000);
    // The log has to show the number as the description gives it, 512 or -256, and not the 0 it
    // comes to as a byte, so that the entry can be found in the file.
    EXPECT_TRUE(log.Contains("animation description 1300: [multi_new] quadrants=0 refused, keeping 1 parts"));
    EXPECT_TRUE(log.Contains("animation description 1400: [monster_multi] quadrants=512 refused, keeping 1 parts"));
    EXPECT_TRUE(log.Contains("animation description 1000: [monster_quadrant] quadrants=-256 refused, keeping 1 parts"));
    EXPECT_EQ(fresh->Block().Parts(), 1);
    EXPECT_EQ(multi->Block().Parts(), 1);
    EXPECT_EQ(quadrant->Block().Parts(), 1);
    // Part 0 is there for every question that reads it.
    for (CCreatureAnimation* a : {static_cast<CCreatureAnimation*>(fresh.get()), static_cast<CCreatureAnimation*>(multi.get()),
                                  static_cast<CCreatureAnimation*>(quadrant.get())}) {
        // The ready sequence starts at a random frame, so the seed is fixed to make a failure
        // repeatable.
        EngineSeed(3);
        a->SetSequence(A::SEQ_READY);
        EXPECT_FALSE(Part0(*a).empty());
        int32_t cycle = 0, frame = 0;
        EXPECT_TRUE(a->GetSequenceAndFrame(cycle, frame));
        // The answers of these two calls aren't compared. They read part 0, and it is enough that
        // they return with a block of one part.
        a->IsLastFrame();
        a->IsFrameInSequence();
    }
}

}  // namespace monster_multi_test
