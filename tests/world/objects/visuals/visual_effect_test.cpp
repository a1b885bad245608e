// Visual-effect cells and effect objects from VVC and VEF resources: the files as the writers lay
// them out (checked by an independent reader), the cell's pacing, sequences and directions, and
// the effect object's components, containers and movement.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "world/area_fixture.h"
#include "core/types/byte_reader.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "messages/creature/message_visual_effect_overlay.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/objects/visuals/vef_object.h"
#include "world/objects/visuals/vef_vid_cell.h"
#include "writers/image_writers.h"
#include "writers/visual_effect_writer.h"

namespace test {
namespace {

// Five sequences of two 4 x 4 frames.
std::vector<uint8_t> FiveSequenceAnimation() {
    CCellAnimationSource bam;
    // The palette takes four bytes for each of its 256 entries, and each pixel of the frame below
    // holds index 3.
    bam.m_palette.assign(256 * 4, 0xFF);
    CCellFrameSource frame;
    frame.m_nWidth = frame.m_nHeight = 4;
    frame.m_nCenterX = frame.m_nCenterY = 2;
    frame.m_pixels.assign(16, 3);
    bam.m_frames.assign(2, frame);
    // All five sequences play the same two frames, so tests tell them apart by sequence number and
    // not by picture. Two frames per sequence also means that a sequence lasts two advances.
    bam.m_cycles.assign(5, std::vector<uint16_t>{0, 1});
    return WriteCellAnimation(bam);
}

CVVCRecord StagedCell(bool looping) {
    CVVCRecord r;
    r.m_main = CResourceName("VXGLOW");
    // The looping and the plain cell differ in this flag alone, so any difference in how they play
    // comes from it.
    r.m_dwSequenceFlags = CVVCRecord::kVisible | (looping ? CVVCRecord::kLooping : 0u);
    r.m_nDirectionCount = 1;
    // The record counts sequences from 1 while the animation counts from 0: with one direction, 2,
    // 3 and 4 here play as sequences 1, 2 and 3.
    r.m_nFirstSequence = 2;
    r.m_nLoopSequence = 3;
    r.m_nEndSequence = 4;
    r.m_endSound = CResourceName("VXEND");
    return r;
}

// A repeat of 0 fires the component once, and it then leaves the pending list. Otherwise the
// repeat is added to the start tick after each firing, so start 5 and repeat 10 give 5, 15, 25.
CVEFComponent Component(int32_t start, int32_t repeat, int32_t type, const char* name) {
    CVEFComponent c;
    c.m_nStartTick = start;
    c.m_nRepeat = repeat;
    c.m_nType = type;
    c.m_name = CResourceName(name);
    return c;
}

// Installs one sound cell, its looping twin and a set of resources that each differ in one point,
// so a failing test points at one rule. Tests hold effects by object id, because an effect may
// delete itself during an update.
class VisualEffectTest : public AreaTest {
protected:
    void SetUp() override {
        AreaTest::SetUp();
        Install("override/VXGLOW.bam", Text(FiveSequenceAnimation()));
        Install("override/VXCELL.vvc", Text(WriteVVCFile(StagedCell(false))));
        Install("override/VXLOOP.vvc", Text(WriteVVCFile(StagedCell(true))));
        // One name as both kinds: the VEF wins.
        Install("override/VXBOTH.vvc", Text(WriteVVCFile(StagedCell(false))));
        // The lower-case name must still find VXCELL.vvc, since the test expects this component to
        // produce a cell.
        Install("override/VXBOTH.vef", Text(WriteVEFFile({Component(3, 0, 1, "vxcell")}, {})));
        // The component sits in the second of the two tables; the reader joins both tables into
        // one list, so it plays like one from the first.
        Install("override/VXREP.vef", Text(WriteVEFFile({}, {Component(5, 10, 3, "VXSND")})));
        // No resource is installed under VXGONE, so the component fires at tick 0 and leaves
        // nothing behind.
        Install("override/VXNONE.vef", Text(WriteVEFFile({Component(0, 0, 1, "VXGONE")}, {})));
        std::vector<uint8_t> pastEnd = WriteVEFFile({Component(0, 0, 1, "VXCELL")}, {});
        // Raises the count of the first table from 1 to 3. At 224 bytes a component, the table
        // would need 672 bytes from offset 24, but only one component is stored there.
        pastEnd[0x0c] = 3;
        Install("override/VXBAD.vef", Text(pastEnd));
        std::vector<uint8_t> shortCell = WriteVVCFile(StagedCell(false));
        // One byte too few is enough for a refusal: the last field no longer fits.
        shortCell.resize(CVVCRecord::kMinimumFileSize - 1);
        Install("override/VXSHORT.vvc", Text(shortCell));
        CVVCRecord noMain = StagedCell(false);
        // The record itself is well formed and reads without error; the cell fails later, when its
        // main animation cannot be found.
        noMain.m_main = CResourceName("VXNOBAM");
        Install("override/VXNOMAIN.vvc", Text(WriteVVCFile(noMain)));
        CVVCRecord recoloured = StagedCell(false);
        // The sequence flags are left as they were, so a recolour flag on the finished cell can
        // only have come from loading this name.
        recoloured.m_paletteBitmap = CResourceName("VXPAL");
        Install("override/VXPALC.vvc", Text(WriteVVCFile(recoloured)));
        Build();
    }

    // Gives the id of the new effect object, or -1 if the resource is missing or refused. A target
    // of -1 plays the effect at the fixed point (100, 100).
    int32_t Play(const char* name, int32_t target = -1) {
        return PlayVisualEffect(CTextString(name), m_area.get(), CPosition{100, 100}, target, CPosition{-1, -1}, 0,
                                target != -1, -1);
    }
    // Looks the id up afresh on every call, so an effect that has deleted itself gives null
    // instead of a dangling pointer.
    static CVEFObject* Effect(int32_t id) { return dynamic_cast<CVEFObject*>(FindObjectById(id)); }
    static void End(int32_t id) {
        // Does nothing if the effect has already gone, so a test may call it whatever happened
        // before.
        if (CVEFObject* effect = Effect(id)) effect->RemoveAndDelete();
    }
};

TEST(VisualEffectFiles, WritersCheckedByAnIndependentReader) {
    CVVCRecord r = StagedCell(true);
    // 0x10014 appears as 65556 in the reader's decimal output, and the negative x offset checks
    // that the sign survives.
    r.m_shadow = CResourceName("VXSHAD"), r.m_dwDisplayFlags = 0x10014, r.m_nXOffset = -7, r.m_nYOffset = 9;
    r.m_dwOffsetFlags = 1, r.m_nFrameRate = 20, r.m_nDirectionCount = 16, r.m_nDirection = 11;
    r.m_dwOrientationFlags = 2, r.m_paletteBitmap = CResourceName("VXPAL"), r.m_nZOffset = 12;
    r.m_nLightWidth = 40, r.m_nLightHeight = 30, r.m_nLightIntensity = 200, r.m_nDuration = 90;
    r.m_nCurrentSequence = 3, r.m_startSound = CResourceName("VXSTART"), r.m_loopSound = CResourceName("VXHUM");
    r.m_third = CResourceName("VXTOP");
    const std::vector<uint8_t> vvc = WriteVVCFile(r);
    ASSERT_EQ(vvc.size(), CVVCRecord::kFileSize);
    const std::vector<uint8_t> vef =
        WriteVEFFile({Component(0, 0, 1, "VXCELL"), Component(4, 8, 3, "VXSND")}, {Component(2, 0, 2, "VXBOTH")});
    const std::string dir = testing::TempDir();
    // Writes the bytes to a file and returns what the reader script prints. The file is closed
    // before the script starts, so that buffered bytes are on disk when it reads them.
    auto run = [&](const char* kind, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/check." + kind;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return RunOutput("python3 " + Quote(SourceDir() + "/tests/world/objects/visuals/visual_effect_reader.py") + " " +
                         kind + " " + Quote(path));
    };
    EXPECT_EQ(run("vvc", vvc),
              "0x8 VXGLOW\n0x10 VXSHAD\n0x18 65556\n0x20 9\n0x28 -7\n0x2c 9\n0x30 1\n0x34 20\n0x38 16\n0x3c 11\n"
              "0x40 2\n0x44 VXPAL\n0x4c 12\n0x50 40\n0x54 30\n0x58 200\n0x5c 90\n0x68 2\n0x6c 3\n0x70 3\n"
              "0x78 VXSTART\n0x80 VXHUM\n0x88 VXTOP\n0x90 4\n0x94 VXEND\n");
    // The tables start at 24 and 472: two components fill the 448 bytes between, 224 each.
    EXPECT_EQ(run("vef", vef),
              "tables 24 2 472 1\ncomponent 0 0 1 VXCELL 0\ncomponent 4 8 3 VXSND 0\ncomponent 2 0 2 VXBOTH 0\n");
    // And the engine's readers take back what the writers wrote.
    CVVCRecord back;
    std::string error;
    ASSERT_TRUE(CVVCRecord::Read(vvc, "check.vvc", back, error)) << error;
    EXPECT_EQ(back.m_third, r.m_third);
    EXPECT_EQ(back.m_nDuration, 90);
    std::vector<CVEFComponent> components;
    ASSERT_TRUE(CVEFFile::Read(vef, "check.vef", components, error)) << error;
    ASSERT_EQ(components.size(), 3u);
    // Index 2 is the only component of the second table, which shows that the reader appends it
    // after the two of the first.
    EXPECT_EQ(components[2].m_name, CResourceName("VXBOTH"));
    EXPECT_EQ(components[1].m_nRepeat, 8);
}

TEST(VisualEffectFiles, FramePacingAndRateClamp) {
    struct SCase {
        int32_t rate;
        const char* advances;  // ticks 0..11
    };
    // Up to half of 30, a rate advances on every (30 / rate)th tick, tick 0 included. Above that
    // it skips every (30 / (30 - rate))th tick instead: rate 20 skips 0, 3, 6 and 9, and rate 29
    // skips only tick 0 of these twelve.
    const SCase cases[] = {
        {15, "101010101010"},  // every second tick
        {20, "011011011011"},  // skips every third (30 / 10)
        {10, "100100100100"},  // every third tick
        {0, "100000000000"},   // clamped to 1
        {45, "011111111111"},  // clamped to 29
    };
    for (const SCase& c : cases) {
        std::string got;
        for (int tick = 0; tick < 12; ++tick) got += CVEFVidCell::AdvancesOnTick(c.rate, tick) ? '1' : '0';
        EXPECT_EQ(got, c.advances) << c.rate;
    }
    // The record keeps its rate inside 1..29 from loading on.
    for (const auto& [stored, kept] : {std::pair{0, 1}, {30, 29}, {-5, 1}, {17, 17}}) {
        CVVCRecord r;
        // Reading looks at the bytes alone, so this test needs no fixture and no animation called
        // A.
        r.m_main = CResourceName("A");
        r.m_nFrameRate = stored;
        CVVCRecord back;
        std::string error;
        ASSERT_TRUE(CVVCRecord::Read(WriteVVCFile(r), "rate.vvc", back, error));
        EXPECT_EQ(back.m_nFrameRate, kept) << stored;
    }
}

TEST_F(VisualEffectTest, RefusedResourcesNameTheFileAndOffset) {
    LogCapture log;
    EXPECT_EQ(Play("VXSHORT"), -1);
    EXPECT_TRUE(log.Contains("VXSHORT.vvc")) << "a truncated cell is refused";
    // 148 is 0x94, where the end sound's name starts: the offset names the field that was cut, not
    // the end of the file.
    EXPECT_TRUE(log.Contains("at byte offset 148"));
    EXPECT_EQ(Play("VXBAD"), -1);
    EXPECT_TRUE(log.Contains("VXBAD.vef")) << "a table past the end refuses the whole effect";
    EXPECT_TRUE(log.Contains("component table"));
    // 24 is the start of the component table, right behind the header.
    EXPECT_TRUE(log.Contains("at byte offset 24"));
    EXPECT_EQ(Play("VXNOMAIN"), -1) << "a cell without its main animation is not made";
    EXPECT_TRUE(log.Contains("VXNOMAIN.vvc"));
    // The file reference gives null in the same case, so callers must check the cell before using
    // it.
    EXPECT_EQ(CVVCFileRef(CResourceName("VXNOMAIN")).CreateVidCell(), nullptr);
    EXPECT_EQ(Play("VXMISSING"), -1);
}

TEST_F(VisualEffectTest, FirstLoopAndEndSequences) {
    for (const bool looping : {false, true}) {
        CVEFVidCell* cell = CVVCFileRef(CResourceName(looping ? "VXLOOP" : "VXCELL")).CreateVidCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->m_nKind, CVEFVidCell::kKindVVC);
        EXPECT_EQ(cell->GetOwnName(), CResourceName(looping ? "VXLOOP" : "VXCELL"));
        std::string shown;
        int endSounds = 0;
        // The plain cell finishes after six steps, and the limit of ten ends the run for the
        // looping one, which never finishes by itself.
        for (int step = 0; step < 10 && !cell->m_bFinished; ++step) {
            // Read before the update, so the first character is the sequence the cell starts with.
            shown += char('0' + cell->m_pMain->GetSequence());
            const uint8_t phase = cell->m_nSoundPhase;
            // The tick stays at 2, one on which the cell advances at its default rate, so each
            // step moves on by exactly one frame and each sequence shows twice.
            cell->Update(2);
            // Counts only the step that enters phase 2; a cell that stays in that phase is not
            // counted again.
            if (cell->m_nSoundPhase == 2 && phase != 2) ++endSounds;
        }
        if (looping) {
            EXPECT_EQ(shown, "1122222222") << "a looping cell stays in its loop block";
            EXPECT_EQ(endSounds, 0);
            EXPECT_FALSE(cell->m_bFinished);
        } else {
            EXPECT_EQ(shown, "112233") << "blocks 2, 3 and 4 once each";
            EXPECT_EQ(endSounds, 1);
            EXPECT_TRUE(cell->m_bFinished);
        }
        // The caller owns a cell made by CreateVidCell.
        delete cell;
    }
}

TEST_F(VisualEffectTest, APaletteBitmapNameAloneSetsTheRecolourFlag) {
    for (const auto& [name, recolours] : {std::pair{"VXPALC", true}, {"VXCELL", false}}) {
        CVEFVidCell* cell = CVVCFileRef(CResourceName(name)).CreateVidCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ((cell->m_record.m_dwSequenceFlags & CVVCRecord::kRecolour) != 0, recolours) << name;
        delete cell;
    }
}

TEST_F(VisualEffectTest, DirectionsFoldOntoTheirBlock) {
    struct SCase {
        int32_t count;
        uint32_t display;
        int32_t direction;
        int sequence;  // in the second block
    };
    constexpr uint32_t M = CVVCRecord::kMirror, F = CVVCRecord::kFlip;
    // Expected sequences are written as block size plus place in the block. Mirroring folds
    // direction 12 of 16 to 16 - 12 = 4 in a block of 9, giving 13. With flipping as well, 7
    // becomes 8 - 7 = 1 in a block of 5. With 8 directions the folded value is halved: 12 mirrors
    // to 4, then 2.
    const SCase cases[] = {
        {16, 0, 12, 16 + 12}, {16, M, 12, 9 + 4},       {16, M, 8, 9 + 8},    {16, M | F, 12, 5 + 4},
        {16, M | F, 7, 5 + 1}, {16, F, 6, 9 + 2},       {16, F, 10, 9 + 2},   {16, F, 11, 9 + 3},
        {8, 0, 5, 8 + 2},      {8, M, 12, 5 + 2},       {8, M | F, 6, 3 + 1}, {8, F, 10, 5 + 1},
        {1, 0, 9, 1},
    };
    for (const SCase& c : cases) {
        CVEFVidCell cell;
        cell.SetAnimation(CResourceName("VXGLOW"));
        cell.m_record.m_nDirectionCount = c.count;
        cell.m_record.m_dwDisplayFlags = c.display;
        // Sequence 2 is the second block, so its start equals the block size and a wrong size
        // shows in the result.
        cell.m_record.m_nCurrentSequence = 2;
        // No case uses -1, so each SetDirection call is a real change.
        cell.m_record.m_nDirection = -1;
        cell.SetDirection(c.direction);
        // Some expected numbers lie beyond the five sequences of VXGLOW; only the number chosen is
        // checked, not a picture.
        EXPECT_EQ(cell.m_pMain->GetSequence(), c.sequence) << c.count << " " << c.display << " " << c.direction;
        // Folding affects the sequence alone; the record keeps the direction as it was given.
        EXPECT_EQ(cell.m_record.m_nDirection, c.direction);
    }
    CVEFVidCell sixteen;
    sixteen.m_record.m_nDirectionCount = 16;
    for (const auto& [display, block] : {std::pair{0u, 16}, {M, 9}, {M | F, 5}}) {
        sixteen.m_record.m_dwDisplayFlags = display;
        EXPECT_EQ(sixteen.GetBlockSize(), block);
    }
}

TEST_F(VisualEffectTest, DurationBecomesAbsoluteAtPlacement) {
    for (const auto& [duration, endsAfter] : {std::pair{30, 130}, {0, -1}, {-1, -1}}) {
        CVEFVidCell* cell = CVVCFileRef(CResourceName("VXLOOP")).CreateVidCell();
        ASSERT_NE(cell, nullptr);
        // Must be set before Place, which adds the placement tick to it: 30 placed at tick 100
        // ends after 130. Zero and negative durations mean no end.
        cell->m_record.m_nDuration = duration;
        ASSERT_TRUE(cell->Place(m_area.get(), CPosition{50, 50}, 0, 0, 100));
        // The cell loops, so only its duration can finish it. It is still running at tick 130 and
        // finished from 131 on.
        for (int tick = 101; tick <= 140 && !cell->m_bFinished; ++tick) {
            cell->Update(tick);
            if (endsAfter == -1) continue;
            EXPECT_EQ(cell->m_bFinished != 0, tick > endsAfter) << duration << " at " << tick;
        }
        EXPECT_EQ(cell->m_bFinished != 0, endsAfter != -1) << duration;
        delete cell;
    }
}

TEST_F(VisualEffectTest, EffectObjects) {
    // A name that is both a VEF and a VVC plays the VEF: a pending component, no cell yet.
    const int32_t both = Play("vxboth");
    ASSERT_NE(both, -1);
    ASSERT_NE(Effect(both), nullptr);
    EXPECT_EQ(Effect(both)->m_lPending.GetCount(), 1);
    EXPECT_EQ(Effect(both)->m_lActiveCells.GetCount(), 0);
    // The first update runs tick 0, so the fourth is the one that reaches the start tick of 3.
    for (int i = 0; i < 4; ++i) Effect(both)->AIUpdate();
    EXPECT_EQ(Effect(both)->m_lActiveCells.GetCount(), 1) << "the cell component fires at tick 3";
    EXPECT_EQ(Effect(both)->m_lPending.GetCount(), 0);
    End(both);
    // A VVC alone is wrapped with its cell at once.
    const int32_t cell = Play("VXCELL");
    ASSERT_NE(cell, -1);
    EXPECT_EQ(Effect(cell)->m_lActiveCells.GetCount(), 1);
    End(cell);

    // A repeating component fires at 5, 15, 25 ... until the object ends.
    const int32_t repeating = Play("VXREP");
    ASSERT_NE(repeating, -1);
    Effect(repeating)->m_nDuration = 30;
    // The component stays pending because it repeats, so this pointer holds for as long as the
    // effect exists.
    auto* component = static_cast<CVEFComponent*>(Effect(repeating)->m_lPending.GetHead());
    std::vector<int> fired;
    int updates = 0;
    // The limit of 40 keeps the test from running forever if the effect does not end.
    while (Effect(repeating) != nullptr && updates < 40) {
        // Both values are taken before the update, which moves them on.
        const int32_t before = component->m_nStartTick, tick = Effect(repeating)->m_nTicks;
        Effect(repeating)->AIUpdate();
        ++updates;
        // The effect is looked up first, because its component may be gone along with it. A
        // changed start tick is the sign of a firing.
        if (Effect(repeating) != nullptr && component->m_nStartTick != before) fired.push_back(tick);
    }
    EXPECT_EQ(fired, (std::vector<int>{5, 15, 25}));
    EXPECT_EQ(updates, 31) << "it ends in the update whose counter passes its duration of 30";

    // An empty non-persistent object deletes itself in the update that empties it.
    const int32_t empty = Play("VXNONE");
    ASSERT_NE(empty, -1);
    // The only component fires and makes no cell, so nothing is pending or active after this one
    // update.
    Effect(empty)->AIUpdate();
    EXPECT_EQ(Effect(empty), nullptr);
}

TEST_F(VisualEffectTest, MoveTowardAPointStopsNearIt) {
    auto* effect = new CVEFObject();
    ASSERT_TRUE(effect->Place(m_area.get(), CPosition{100, 100}, 0, 0));
    // Without this flag the effect, which has no components or cells, would delete itself in its
    // first update.
    effect->m_dwFlags |= CVEFObject::kPersistent;
    effect->m_nSpeed = 4;
    effect->m_ptTarget = CPosition{200, 100};
    std::vector<int> xs;
    for (int i = 0; i < 30; ++i) {
        effect->AIUpdate();
        xs.push_back(effect->m_pos.x);
    }
    EXPECT_EQ(xs[0], 104);
    EXPECT_EQ(xs[1], 108);
    // Steps of 4 from 100 reach 196 in the 24th update, 4 pixels short of the target, and the
    // effect rests there for the remaining six.
    EXPECT_GE(xs.back(), 195);
    EXPECT_LE(xs.back(), 200);
    EXPECT_EQ(xs[28], xs[29]) << "still within 5 pixels";
    effect->RemoveAndDelete();
}

TEST_F(VisualEffectTest, CreatureOverlayContainer) {
    CGameSprite& creature = Creature(200, 200, 255);
    creature.AttachVisualEffect(CResourceName("VXLOOP"));
    const int32_t container = creature.m_overlayObjectId;
    ASSERT_NE(Effect(container), nullptr);
    // The reference may be kept through the updates below because the container is persistent and
    // so survives being empty.
    CVEFObject& overlays = *Effect(container);
    EXPECT_EQ(overlays.m_dwFlags, CVEFObject::kPersistent | CVEFObject::kCellsTakeHeight | CVEFObject::kEndsWithTarget);
    EXPECT_EQ(overlays.m_posZ, 32);
    EXPECT_EQ(overlays.m_lActiveCells.GetCount(), 1);
    creature.AttachVisualEffect(CResourceName("VXLOOP"));
    EXPECT_EQ(overlays.m_lActiveCells.GetCount(), 1) << "a held name is not added twice";
    creature.AttachVisualEffect(CResourceName("VXGLOW"));
    EXPECT_EQ(overlays.m_lActiveCells.GetCount(), 2) << "a bare animation makes a cell of its own";

    // A second container on the creature removes itself on its first update.
    auto* second = new CVEFObject();
    second->m_nTargetId = creature.m_id;
    second->m_bFollow = 1;
    ASSERT_TRUE(second->Place(m_area.get(), creature.m_pos, 0, 0));
    // Saved now, because the update deletes the object and leaves the pointer dangling.
    const int32_t secondId = second->m_id;
    second->AIUpdate();
    EXPECT_EQ(FindObjectById(secondId), nullptr);

    // The refresh marks everything ended; what is renewed stays, the rest goes at the next update.
    overlays.MarkAllComponentsEnded();
    creature.AttachVisualEffect(CResourceName("VXGLOW"));
    overlays.AIUpdate();
    ASSERT_EQ(overlays.m_lActiveCells.GetCount(), 1);
    // The list stores cell ids in its pointer slots, so an entry must be turned back into an id
    // and looked up, never dereferenced.
    CVEFVidCell* kept = CVEFObject::FindCell(int32_t(reinterpret_cast<intptr_t>(overlays.m_lActiveCells.GetHead())));
    ASSERT_NE(kept, nullptr);
    // The kind shows which cell survived: the renewed bare animation, not the VVC cell VXLOOP.
    EXPECT_EQ(kept->m_nKind, CVEFVidCell::kKindAnimation);
    // The removal message's run takes the cell away by its name and kind.
    CMessageRemoveAttachedVisualEffect removal(CResourceName("VXGLOW"), CVEFVidCell::kKindAnimation, -1, creature.m_id);
    removal.Run();
    EXPECT_EQ(overlays.m_lActiveCells.GetCount(), 0);
    // Being persistent, the emptied container does not go by itself and has to be removed here.
    overlays.RemoveAndDelete();
}

}  // namespace
}  // namespace test
