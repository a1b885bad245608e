// The animation base through types of the test's own: its fields and answers, the selection
// ellipse, the direction values, the holder, the combat-round schedules and the shared bodies over
// one body image.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/animation_holder.h"
#include "animation/animation_types.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/tool_run.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

using test::BodyAnimation;
using test::PlainAnimation;
using test::Text;

// Restores the engine mode a test changes.
class ModeGuard {
public:
    // The mode is saved when the guard is built and put back by its destructor. As a fixture
    // member it is built before SetUp and destroyed after TearDown, so a test may assign
    // g_nEngineMode freely, even when an ASSERT leaves the body early.
    ModeGuard() : m_nMode(g_nEngineMode) {}
    ~ModeGuard() { g_nEngineMode = m_nMode; }

private:
    int m_nMode;
};

// Builds an 8-bit bitmap file of the schedule for the given number of attacks: one column for each
// tick, one row for each variant, the pixel's palette index being the code. The tests install it
// as RNDBASE1 to RNDBASE5, numbered by attacks.
std::vector<uint8_t> Schedule(int attacks, int width, int height) {
    CBitmapSource s;
    s.m_nBits = 8;
    s.m_nWidth = uint32_t(width);
    s.m_nHeight = uint32_t(height);
    s.m_palette = MakeRampPalette();
    s.m_pixels = MakeCombatRoundSchedule(attacks, width);
    // Makes the pixel count agree with the header: surplus rows are cut off and missing ones
    // filled with index 0. At 52 x 11 that is 572 bytes.
    s.m_pixels.resize(size_t(width * height));
    return WriteBitmap(s);
}

class AnimationBaseTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // Gives each test an empty options table, so that a value set by Option or removed by
        // RemoveOption starts from a known state.
        Script("options = {}");
    }
    void TearDown() override {
        // The application goes before the base fixture is torn down. Left to the member's own
        // destructor, it would outlive CatalogTest::TearDown.
        m_app.reset();
        CatalogTest::TearDown();
    }
    void Option(const char* section, const char* key, const char* value) { SetOption(section, key, value); }

    ModeGuard m_mode;
    std::unique_ptr<CVastelHollin> m_app;
};

TEST_F(AnimationBaseTest, ConstructionDefaultsAndTheBaseAnswers) {
    // The pictures are installed before dimmInit and the animation is made after it; the other
    // tests of this fixture that use pictures keep the same order. The five names and their bit
    // counts are checked below on the object as constructed.
    for (int n = 1; n <= 5; ++n) Install("override/RNDBASE" + std::to_string(n) + ".bmp", Text(Schedule(n, 52, 11)));
    dimmInit();
    Option("Graphics", "Use Sprite Outlines", "1");
    PlainAnimation a;
    EXPECT_EQ(a.m_nColorBlood, 47);
    EXPECT_EQ(a.m_nSoundFreq, -1);
    EXPECT_STREQ(a.m_pDeathSound, "FAL_02B");
    EXPECT_EQ(a.m_nPersonalSpace, 3);
    EXPECT_EQ(a.m_nCastFrame, 4);
    EXPECT_EQ(a.m_bOutline, 1);
    EXPECT_EQ(a.m_nMoveScale, 0);
    EXPECT_EQ(a.m_rEllipse.right, 0);
    for (int n = 0; n < 5; ++n) {
        EXPECT_STREQ(a.m_combatRoundImages[n].m_bitmap.GetName().GetText().c_str(),
                     ("RNDBASE" + std::to_string(n + 1)).c_str());
        EXPECT_EQ(a.m_combatRoundImages[n].GetBitCount(), 8);
    }
    EXPECT_FALSE(a.m_newPalette.m_bitmap.GetName().IsSet());
    for (const CRandomSoundList& list : a.m_sequenceSounds) {
        EXPECT_TRUE(list.m_entries.empty());
        EXPECT_EQ(list.m_nChosen, -1);
        EXPECT_EQ(list.m_nChannel, 15);
    }
    Option("Graphics", "Use Sprite Outlines", "0");
    // The outline option is read in the constructor, so each change of it needs a new object to
    // show; the one made earlier keeps the value it was built with.
    EXPECT_EQ(PlainAnimation().m_bOutline, 0);
    // Unset, it is the options' own default: on only where the renderer has frame buffers.
    RemoveOption("Graphics", "Use Sprite Outlines");
    EXPECT_EQ(PlainAnimation().m_bOutline, RenderHasFramebuffer() ? 1 : 0);

    EXPECT_EQ(a.HasFalseColor(), 1);
    EXPECT_TRUE(a.CanLieDown());
    EXPECT_TRUE(a.IsDetectedByInfravision());
    EXPECT_EQ(a.GetTargetRadius(), 35);
    EXPECT_EQ(a.GetCastFrame(), 4);
    EXPECT_EQ(a.GetBloodColor(), 47);
    EXPECT_STREQ(a.GetDeathSound(), "FAL_02B");
    EXPECT_EQ(a.GetSoundFrequency(), -1);
    EXPECT_EQ(a.GetPersonalSpace(), 3);
    EXPECT_EQ(a.GetEllipseRect(), &a.m_rEllipse);
    EXPECT_EQ(a.IsEmerged(), 1);
    EXPECT_EQ(a.IsAwakeReversed(), 1);
    EXPECT_TRUE(a.IsFirstFrame() && a.IsLastFrame() && a.IsFrameInSequence());
    // Six answers that should be 0 are added up to be checked at once, so a failure shows the
    // total and not which of them differed.
    EXPECT_EQ(a.GetListType() + a.IsInvulnerable() + a.IsMirroredDirection() + a.GetPathSmooth() + a.IsRunning() +
                  a.HasTriggeredSound(),
              0);
    EXPECT_EQ(a.GetSoundTriggerFrame(), -1);
    EXPECT_EQ(a.GetMainFrame(), -1);
    EXPECT_EQ(a.GetPartPalette(0), nullptr);
    EXPECT_STREQ(a.GetArmorSound(), "");
    EXPECT_STREQ(a.GetWalkSoundPrefix(), "");
    // The request comes back unchanged. The answer is 32 bits wide, so 0xFFFF must return as 65535
    // and not as -1.
    for (uint16_t id : {uint16_t(0), uint16_t(12), uint16_t(77), uint16_t(0xFFFF)}) EXPECT_EQ(a.SetSequence(id), id);

    // The rectangle and the point start with values other than the expected ones, so the checks
    // prove that they were written. The texts and names below are filled beforehand for the same
    // reason.
    CRectangle rect{1, 2, 3, 4};
    CPosition centre{5, 6};
    a.GetSelectionBounds(rect, centre);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 1024);
    EXPECT_EQ(rect.bottom, 1024);
    EXPECT_EQ(centre.x, 512);
    EXPECT_EQ(centre.y, 512);
    EXPECT_EQ(a.GetFrameExtent(rect, centre, 0), 0);
    a.GetDirectionOffset(centre);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    int32_t cycle = 0, frame = 0;
    EXPECT_FALSE(a.GetSequenceAndFrame(cycle, frame));
    CTextString texts[4] = {"x", "x", "x", "x"};
    EXPECT_FALSE(a.GetCurrentResRefs(texts[0], texts[1], texts[2], texts[3]));
    a.GetPartResRef(texts[0], 0);
    EXPECT_TRUE(texts[0].IsEmpty());
    CResourceName name("FULL");
    a.PickRandomResRef(name);
    EXPECT_FALSE(name.IsSet());
    name = CResourceName("FULL");
    a.GetWalkSound(name, 3);
    EXPECT_FALSE(name.IsSet());

    // There are two values: the type's own scale, here 9, and the current one. Setting the current
    // one to 4 leaves the 9 in place, and the reset copies it back.
    a.m_nMoveScale = 9;
    a.SetCurrentMoveScale(4);
    EXPECT_EQ(a.GetCurrentMoveScale(), 4);
    a.ResetMoveScale();
    EXPECT_EQ(a.GetCurrentMoveScale(), 9);
    EXPECT_EQ(a.GetMoveScale(), 9);
    a.SetBrightest(1);
    a.SetMultiplyBlend(1);
    EXPECT_EQ(a.m_bBrightest + a.m_bMultiplyBlend, 2);
    // The appearance operations do nothing in the base.
    static constexpr uint8_t kColors[7] = {1, 2, 3, 4, 5, 6, 7};
    static constexpr uint16_t kValues[6] = {34, 33, 33, 0, 0, 0};
    // No expectation follows; the calls only have to accept ordinary arguments and return.
    a.SetArmorCode('4', kColors);
    a.SetHelmetCode("H1", kColors);
    a.SetShieldCode("D2", kColors);
    a.SetWeaponCode("S1", kColors, 0x400, kValues);
}

// Each case makes a new animation, presets the ellipse's right edge and calls CalculateEllipse the
// given number of times. The right edge is both input and result, which is why repeated calls grow
// the ellipse. With space 5 in mode 1 the first call scales 32 and 19 by 1.1, cut to 35 and 20;
// the second starts from the stored 35, takes 21 for the bottom, and ends at 38 and 23.
TEST_F(AnimationBaseTest, SelectionEllipseFromPersonalSpaceOrTheDescription) {
    struct SCase {
        int mode;
        bool touch;
        uint8_t space;
        int32_t ellipse;
        int calls;
        CRectangle expected;
    } cases[] = {
        {3, false, 0, 0, 1, {-1, 0, 1, 0}},   {1, false, 1, 0, 1, {-1, 0, 1, 0}},
        {3, false, 3, 0, 1, {-17, -13, 17, 13}}, {1, false, 3, 0, 1, {-17, -9, 17, 9}},
        {2, false, 3, 0, 1, {-17, -9, 17, 9}},   {1, true, 3, 0, 1, {-22, -12, 22, 12}},  // 16 x 1.4, 9 x 1.4
        {3, true, 3, 0, 1, {-17, -13, 17, 13}},  // touch scales only outside mode 3
        {3, false, 3, 20, 1, {-22, -16, 22, 16}},  // the description's value wins over the space
        {3, false, 3, 0, 2, {-18, -13, 18, 13}},  // 17 scaled again: 18, bottom 12 x 1.1
        {1, false, 5, 0, 1, {-35, -20, 35, 20}},  // 32 and 19
        {1, false, 5, 0, 2, {-38, -23, 38, 23}},  // then 35 and 21
    };
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    dimmInit();
    // The option has to be set before the application is constructed for the touch interface to be
    // on, which the ASSERT confirms. The loop then switches the flag directly for each case.
    Option("Program Options", "Fake Touch UI", "1");
    m_app = std::make_unique<CVastelHollin>(1, argv);
    ASSERT_TRUE(m_app->IsTouchUI());
    for (const SCase& c : cases) {
        m_app->m_bTouchUI = c.touch ? 1 : 0;
        g_nEngineMode = c.mode;
        PlainAnimation a;
        a.m_nPersonalSpace = c.space;
        // Zero lets the ellipse come from the personal space; another value stands for one given
        // by the description.
        a.m_rEllipse.right = c.ellipse;
        for (int i = 0; i < c.calls; ++i) a.CalculateEllipse();
        const CRectangle& r = a.m_rEllipse;
        EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<int32_t>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << "mode " << c.mode << " touch " << c.touch << " space " << int(c.space) << " calls " << c.calls;
    }
    m_app.reset();
    PlainAnimation alone;  // no application: no touch interface
    g_nEngineMode = 1;
    alone.CalculateEllipse();
    EXPECT_EQ(alone.m_rEllipse.right, 17);
}

TEST(AnimationBase, DirectionValuesComeInPairsFirstInTheLowHalf) {
    PlainAnimation a;
    // Eight pairs, each shared by two neighbouring facings: 2 and 3 both read entries 2 and 3,
    // which are -10 and 10.
    const int16_t steps[16] = {0, 10, -10, 10, -10, 0, -10, -10, 0, -10, 10, -10, 10, 0, 10, 10};
    a.SetDirectionTable(steps);
    for (int facing = 0; facing < 16; ++facing) {
        int32_t value = 0;
        a.GetDirectionValue(value, facing);
        const int pair = facing / 2;
        // Each step passes through uint16_t before it is widened. Without that, -10 would extend
        // its sign and fill the high half with ones, hiding the second step of the pair.
        EXPECT_EQ(uint32_t(value), uint32_t(uint16_t(steps[2 * pair])) | (uint32_t(uint16_t(steps[2 * pair + 1])) << 16))
            << facing;
    }
    int32_t value = 0;
    a.GetDirectionValue(value, 2);
    EXPECT_EQ(uint32_t(value), 0x000AFFF6u);  // -10 in the low half, 10 in the high
    int32_t outside = 0;
    a.GetDirectionValue(outside, 18);  // facings wrap at 16
    EXPECT_EQ(outside, value);
}

// Answers the ready sequence for ids it has no cycles for.
class ReadyOnlyAnimation : public PlainAnimation {
public:
    // Ids up to and including SEQ_SLEEP are accepted as they are. The holder test asks for 40,
    // which lies above it, and gets SEQ_READY.
    int32_t SetSequence(uint16_t sequence) override { return sequence <= SEQ_SLEEP ? sequence : SEQ_READY; }
};

TEST(AnimationHolder, SequenceRequestsAndTheSizeValue) {
    CAnimationHolder holder;
    EXPECT_EQ(holder.SetSequence(10), 10);  // no animation: the request itself
    EXPECT_EQ(holder.m_nRequestedSequence, 10);
    EXPECT_EQ(CCreatureAnimation::GetAnimationSizeValue(holder), 0);
    holder.m_pAnimation = std::make_unique<ReadyOnlyAnimation>();
    // The holder returns the animation's answer but stores the raw request, so the two differ when
    // the animation substitutes a sequence.
    EXPECT_EQ(holder.SetSequence(40), CCreatureAnimation::SEQ_READY);
    EXPECT_EQ(holder.m_nRequestedSequence, 40);
    EXPECT_EQ(holder.SetSequence(CCreatureAnimation::SEQ_WALK), CCreatureAnimation::SEQ_WALK);

    holder.m_pAnimation->m_nPersonalSpace = 5;
    holder.m_nPersonalSpace = 9;
    EXPECT_EQ(CCreatureAnimation::GetAnimationSizeValue(holder), 5);
    // A flag other than the override bit must not bring in the holder's own space of 9; the
    // animation's 5 still counts.
    holder.m_nFlags = 2;
    EXPECT_EQ(CCreatureAnimation::GetAnimationSizeValue(holder), 5);
    holder.m_nFlags = CAnimationHolder::kPersonalSpaceOverridden;
    EXPECT_EQ(CCreatureAnimation::GetAnimationSizeValue(holder), 9);
}

// ---- combat-round schedules ----

class CombatRoundTest : public AnimationBaseTest {};

TEST_F(CombatRoundTest, CodesFromTheSchedulesInTheirBounds) {
    // Number 4 is left out here because the small picture below takes its place.
    for (int n : {1, 2, 3, 5}) Install("override/RNDBASE" + std::to_string(n) + ".bmp", Text(Schedule(n, 52, 11)));
    // Narrower than the round and fewer than 11 variants; every pixel of it is marked.
    CBitmapSource small;
    small.m_nWidth = 20;
    small.m_nHeight = 5;
    small.m_palette = MakeRampPalette();
    // 20 x 5 pixels, each with index 9, so a read inside the picture gives 9 and one outside it
    // gives 0.
    small.m_pixels.assign(100, 9);
    Install("override/RNDBASE4.bmp", Text(WriteBitmap(small)));
    CBitmapSource truecolour;
    truecolour.m_nBits = 24;
    truecolour.m_nWidth = 52;
    truecolour.m_nHeight = 11;
    truecolour.m_pixels.assign(52 * 11 * 3, 0x40);
    Install("override/TRUECOL.bmp", Text(WriteBitmap(truecolour)));
    dimmInit();
    g_nEngineMode = 3;  // a round of 51 ticks
    PlainAnimation a;
    // Row v of the n-attack schedule marks the ticks (v + k x 52 / n) mod 52, k < n.
    struct SCase {
        // Worked rows: 3 attacks, variant 3, k = 2 gives 3 + 104 / 3 = 37; 5 attacks, variant 10,
        // k = 4 gives 10 + 208 / 5 = 51. The code 15 marks a tick past the round, but attacks or a
        // variant out of bounds give 0 even there, as 6, 0, 52 and 1, 11, 52 show.
        int attacks, variant, tick;
        uint8_t code;
    } cases[] = {
        {1, 0, 0, 1},    {1, 0, 1, 0},   {1, 4, 4, 1},     {2, 0, 26, 1},  {2, 10, 36, 1}, {3, 3, 37, 1},
        {5, 10, 51, 1},  // the round's last tick still reads the schedule
        {5, 10, 52, 15}, {1, 0, 255, 15},
        {0, 0, 0, 0},    {6, 0, 0, 0},   {255, 0, 0, 0},   {6, 0, 52, 0},  // attacks outside 1..5
        {1, 11, 11, 0},  {1, 200, 0, 0}, {1, 11, 52, 0},   // variant outside 0..10
        {4, 4, 19, 9},   {4, 5, 19, 0},  {4, 4, 20, 0},    {4, 10, 51, 0},  // outside the small one
    };
    for (const SCase& c : cases)
        EXPECT_EQ(a.GetCombatRoundCode(uint8_t(c.attacks), uint8_t(c.variant), uint8_t(c.tick)), c.code)
            << c.attacks << " " << c.variant << " " << c.tick;

    // The same object follows the change, so the round length is looked up at the call and not
    // kept from construction. The length itself is still a tick of the round: 20 reads the
    // schedule and 21 gives 15.
    Option("Game Options", "Round Length", "20");
    EXPECT_EQ(a.GetCombatRoundCode(1, 0, 20), 0);
    EXPECT_EQ(a.GetCombatRoundCode(1, 0, 21), 15);
    EXPECT_EQ(a.GetCombatRoundCode(4, 0, 19), 9);
    RemoveOption("Game Options", "Round Length");
    g_nEngineMode = 1;  // a round of 100 ticks
    // Tick 100 is inside the round but beyond the picture's 52 columns, so it reads 0 and not 15.
    EXPECT_EQ(a.GetCombatRoundCode(1, 0, 100), 0);
    EXPECT_EQ(a.GetCombatRoundCode(1, 0, 101), 15);
    EXPECT_EQ(a.GetCombatRoundCode(1, 0, 0), 1);

    // Renaming the bitmap swaps the schedule for one attack in place. A picture that has no
    // indexes, or a name that no file answers to, gives code 0 and no failure.
    a.m_combatRoundImages[0].m_bitmap.SetName(CResourceName("TRUECOL"));
    EXPECT_EQ(a.GetCombatRoundCode(1, 0, 0), 0);  // 24 bits: no palette indexes
    a.m_combatRoundImages[0].m_bitmap.SetName(CResourceName("NOSUCH"));
    EXPECT_EQ(a.GetCombatRoundCode(1, 0, 0), 0);
}

TEST_F(CombatRoundTest, ASchedulePaintedByImageMagickReadsAsItsOwnColourMap) {
    // Uncompressed, and as ImageMagick writes it by default: RLE8, which loads as 32 bits.
    const std::string path = InstallPath("override/RNDBASE2.bmp"), packed = InstallPath("override/RNDBASE3.bmp");
    // The gradient is 11 wide and 24 high, one shade for each row. Turned by 90 degrees it has 24
    // columns for the ticks and 11 rows for the variants, each column in a colour of its own.
    const std::string picture = "convert -size 11x24 gradient:black-white -rotate 90 -type Palette ";
    ASSERT_TRUE(test::Run("mkdir -p " + test::Quote(InstallPath("override")) + " && " + picture + "-compress none BMP3:" +
                          test::Quote(path) + " && " + picture + "BMP3:" + test::Quote(packed)));
    // Guards the premise of the 32-bit checks at the end: had the tool written this copy
    // uncompressed, they would test nothing about RLE8.
    ASSERT_NE(test::RunOutput("identify -verbose " + test::Quote(packed)).find("Compression: RLE"), std::string::npos);
    // identify's colour map (index: colour) and convert's colour of every pixel.
    std::map<int, std::string> colourMap;
    std::istringstream verbose(test::RunOutput("identify -verbose " + test::Quote(path)));
    std::string line;
    bool inMap = false;
    while (std::getline(verbose, line)) {
        if (line.find("Colormap:") != std::string::npos) {
            inMap = true;
            continue;
        }
        if (!inMap) continue;
        const size_t colon = line.find(':'), hash = line.find('#');
        // The entries follow the heading without a gap, so the first line that lacks a colon or a
        // hash ends the map. From an entry the number before the colon becomes the key, and the
        // hash with its six digits becomes the colour.
        if (colon == std::string::npos || hash == std::string::npos) break;
        colourMap[std::stoi(line.substr(0, colon))] = line.substr(hash, 7);
    }
    ASSERT_GE(colourMap.size(), 24u);
    std::istringstream pixels(test::RunOutput("convert " + test::Quote(path) + " txt:-"));
    dimmInit();
    PlainAnimation a;
    ASSERT_EQ(a.m_combatRoundImages[1].GetBitCount(), 8);
    int checked = 0;
    while (std::getline(pixels, line)) {
        // The text form opens with a header line that starts with a hash; the pixel lines start
        // with their coordinates.
        if (line.empty() || line[0] == '#') continue;
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d:", &x, &y), 2) << line;
        const std::string colour = line.substr(line.find('#'), 7);
        // Two attacks select RNDBASE2. The column is passed as the tick and the row as the
        // variant, so x and y change places in the call.
        const int index = a.GetCombatRoundCode(2, uint8_t(y), uint8_t(x));
        // An index absent from the map yields an empty text, which fails the comparison instead of
        // stopping the test.
        EXPECT_EQ(colourMap[index], colour) << x << "," << y;
        ++checked;
    }
    // Without this count the loop would also pass if the tool had printed no pixels.
    EXPECT_EQ(checked, 24 * 11);
    EXPECT_EQ(a.GetCombatRoundCode(2, 0, 24), 0);  // past the picture's width, inside the round
    EXPECT_EQ(a.m_combatRoundImages[2].GetBitCount(), 32);
    for (int x = 0; x < 24; ++x) EXPECT_EQ(a.GetCombatRoundCode(3, 0, uint8_t(x)), 0) << x;  // no indexes
}

// ---- the shared bodies over one body image ----

TEST_F(AnimationBaseTest, SharedBodiesWorkOnTheCurrentImage) {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    // The frames are 24, 25 and 26 pixels wide, so the extents below also tell which frame was
    // measured.
    for (int n = 0; n < 3; ++n) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(24 + n);
        f.m_nHeight = 16;
        f.m_nCenterX = 12;
        f.m_nCenterY = 8;
        f.m_pixels.assign(size_t(f.m_nWidth) * 16, 3);
        s.m_frames.push_back(f);
    }
    s.m_cycles = {{0, 1, 2}, {2}};
    Install("override/TBODG1.bam", Text(WriteCellAnimation(s)));
    dimmInit();
    BodyAnimation a;
    a.m_body.m_animation.SetName(CResourceName("TBODG1"));
    ASSERT_TRUE(a.m_body.m_animation.GetName().IsSet());

    CRectangle rect;
    CPosition centre;
    a.m_bOutline = 0;
    // Without an outline the margin is 1 on each side, and it is also the answer: frame 0 of 24 x
    // 16 becomes 26 x 18, and its centre 12, 8 moves to 13, 9.
    EXPECT_EQ(a.GetFrameExtent(rect, centre, 0), 1);
    EXPECT_EQ((std::vector<int32_t>{rect.left, rect.top, rect.right, rect.bottom, centre.x, centre.y}),
              (std::vector<int32_t>{0, 0, 26, 18, 13, 9}));
    EXPECT_EQ(a.m_nHeight, 16);  // taken from the first frame while it was 0
    a.m_bOutline = 1;
    a.m_nHeight = 40;
    a.NextFrame();
    // With the outline the margin is 6: frame 1 of 25 x 16 becomes 37 x 28, centre 18, 14. The
    // height was set to 40 beforehand to show that a value other than 0 is kept.
    EXPECT_EQ(a.GetFrameExtent(rect, centre, 0), 6);
    EXPECT_EQ((std::vector<int32_t>{rect.left, rect.top, rect.right, rect.bottom, centre.x, centre.y}),
              (std::vector<int32_t>{0, 0, 37, 28, 18, 14}));
    EXPECT_EQ(a.m_nHeight, 40);

    // Frames 0, 1, 2 of cycle 0: first and last as the image steps.
    a.m_body.SetFrame(0);
    EXPECT_TRUE(a.IsFirstFrame());
    EXPECT_FALSE(a.IsLastFrame());
    a.NextFrame();
    a.NextFrame();
    EXPECT_FALSE(a.IsFirstFrame());
    EXPECT_TRUE(a.IsLastFrame());
    EXPECT_TRUE(a.IsFrameInSequence());
    // One step back from the last frame, so the position reported below is 1, in cycle 0.
    a.PreviousFrame();
    int32_t cycle = -1, frame = -1;
    EXPECT_TRUE(a.GetSequenceAndFrame(cycle, frame));
    EXPECT_EQ(cycle, 0);
    EXPECT_EQ(frame, 1);
    // The frame is set again after the cycle changes, so the check does not depend on where the
    // previous cycle stood.
    a.m_body.SetSequence(1);
    a.m_body.SetFrame(0);
    EXPECT_TRUE(a.IsLastFrame());  // a cycle of one frame

    // The body's name goes into the first text and the other three are cleared, hence their
    // filling of x.
    CTextString texts[4] = {"", "x", "x", "x"};
    EXPECT_TRUE(a.GetCurrentResRefs(texts[0], texts[1], texts[2], texts[3]));
    EXPECT_STREQ(texts[0].c_str(), "TBODG1");
    EXPECT_TRUE(texts[1].IsEmpty() && texts[2].IsEmpty() && texts[3].IsEmpty());
    // Part 0 answers with the prefix alone, not with the name of the loaded image; with a single
    // body, part 1 clears the text.
    a.GetPartResRef(texts[0], 0);
    EXPECT_STREQ(texts[0].c_str(), "TBOD");
    a.GetPartResRef(texts[0], 1);
    EXPECT_TRUE(texts[0].IsEmpty());
}

// ---- the sample installation ----

class SampleScheduleTest : public test::SampleInstallationTest {
protected:
    // This fixture does not derive from AnimationBaseTest, so it needs a guard of its own.
    ModeGuard m_mode;
};

// Each attack of a round starts with its number (10 + k) and strikes once (code 9).
TEST_F(SampleScheduleTest, EveryRowMarksAsManyTicksAsAttacks) {
    g_nEngineMode = 3;
    PlainAnimation a;
    for (int attacks = 1; attacks <= 5; ++attacks)
        for (int variant = 0; variant <= 10; ++variant) {
            int strikes = 0;
            std::vector<int> starts;
            // In mode 3 the round ends at tick 51. One tick more would return 15 and be counted
            // below as the start of an attack numbered 5.
            for (int tick = 0; tick <= 51; ++tick) {
                const int code = a.GetCombatRoundCode(uint8_t(attacks), uint8_t(variant), uint8_t(tick));
                strikes += code == 9;
                if (code >= 10) starts.push_back(code - 10);
            }
            EXPECT_EQ(strikes, attacks) << attacks << " attacks, variant " << variant;
            std::vector<int> expected;
            for (int k = 0; k < attacks; ++k) expected.push_back(k);
            // The starts are gathered in tick order, so this checks their order as well as their
            // number: three attacks must give 0, 1, 2.
            EXPECT_EQ(starts, expected) << attacks << " attacks, variant " << variant;
        }
}

}  // namespace
