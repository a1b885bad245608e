// The sample installation's voices as the game reads them: its "SPEECH" table, the party's voice
// on the character generation template and the lamplighter's, each line with its text and a
// sound the installation holds.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "writers/sample_area.h"
#include "writers/sample_speech.h"

namespace {

// Each test turns creature bytes into a live sprite with Made, then passes it to ExpectGroups,
// which resolves the sprite's voice groups through the string table to text and sound. SetUp
// builds the application, world screen and game that this path needs, and TearDown takes them down
// again. The engine mode and the object id table are globals, so both are reset around each test.
class SampleVoices : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        GetObjectIdTable().Empty();
        // The program name is a writable array because argv holds plain char pointers, which a
        // string literal cannot initialise. The list ends in a null pointer as main's does, and
        // the count of 1 leaves that out.
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        // A failed open is fatal here, so the test body is skipped instead of failing at each
        // fetch.
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
    }
    // The application goes first, while the engine mode it ran under is still set; the saved mode
    // is put back before the base fixture cleans up.
    void TearDown() override {
        m_app.reset();
        GetObjectIdTable().Empty();
        g_nEngineMode = m_nOldMode;
        SampleInstallationTest::TearDown();
    }
    static CGameSprite* Made(std::span<const uint8_t> bytes) {
        return CGameSprite::Create(bytes, 0, CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF, -1, -1, 0, 0);
    }
    // Each group's usable lines: a text and a sound of the installation.
    static void ExpectGroups(CGameSprite& c, std::initializer_list<std::pair<int, int>> groups) {
        for (const auto& [kind, count] : groups) {
            SCOPED_TRACE(testing::Message() << "kind " << kind);
            int first = -1;
            // The call also stores the group's first index in first, which the loop below relies
            // on. An expected count of 0 asserts that the group is absent, and the loop then runs
            // no times. A mismatch returns from this helper only, so the calling test goes on.
            ASSERT_EQ(c.GetSoundSetGroup(kind, first), count);
            for (int i = first; i < first + count; ++i) {
                CStringFetchResult line;
                // The sound set stores unsigned string references, while the group gives indexes
                // into that set; an unused entry, 0xFFFFFFFF, becomes -1 in the cast.
                ASSERT_TRUE(g_pVastelHollin->GetStringTable().Fetch(int32_t(c.m_storedStats.m_soundSet[i]), line));
                EXPECT_FALSE(line.m_text.IsEmpty()) << i;
                EXPECT_TRUE(dimmResourceExists(line.m_sound.m_name.GetText().c_str(), 4)) << line.m_sound.m_name.View();
            }
        }
    }

    std::unique_ptr<CVastelHollin> m_app;
    int m_nOldMode = 3;
};

TEST_F(SampleVoices, TheMembersAndTheLamplightersLinesHaveTheirTextsAndSounds) {
    CResource* base = dimmFindResource(CResourceName("CHARBASE"), 1009, false);
    // The null test must come first, and Demand must succeed before the data pointer and size are
    // read below.
    ASSERT_TRUE(base != nullptr && base->Demand());
    CGameSprite* member = Made(std::span<const uint8_t>(base->m_pData, size_t(base->m_nSize)));
    ASSERT_NE(member, nullptr);
    ExpectGroups(*member, {{SampleSpeech::kKindStart, 1}, {SampleSpeech::kKindSelection, 4},
                           {SampleSpeech::kKindCommand, 3}, {SampleSpeech::kKindAnnoyed, 2}});
    // The battle cry, the remark and the banter's two sides, each a group of its own.
    ExpectGroups(*member, {{SampleSpeech::kKindBattleCry, 1}, {SampleSpeech::kKindRemark, 1},
                           {SampleSpeech::kKindBanterAsk, 1}, {SampleSpeech::kKindBanterAnswer, 1}});
    // With one line in the group the random choice has a single outcome, so an exact index can be
    // expected.
    EXPECT_EQ(member->ChooseRandomVoiceLine(SampleSpeech::kKindBanterAsk), SampleSpeech::kBanterAskFirst);
    EXPECT_EQ(member->ChooseRandomVoiceLine(SampleSpeech::kKindBanterAnswer), SampleSpeech::kBanterAnswerFirst);
    EXPECT_EQ(member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry], 0xFFFFFFFFu);
    EXPECT_STREQ(member->m_scriptName.c_str(), SampleSpeech::kMadeCharacterScriptName);

    SCreatureFile lamplighter;
    lamplighter.Name(0xFFFFFFFF).HitPoints(8, 8).Animation(0x4410).Identity(128, 1, 1, 0, 0, 2, 0);
    SampleSpeech::GiveSoundSet(lamplighter, SampleSpeech::EVoice::kLamplighter);
    // The image is written after GiveSoundSet, since the bytes hold only what the description
    // contains at this point.
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(lamplighter);
    CGameSprite* ysolde = Made(bytes);
    ASSERT_NE(ysolde, nullptr);
    ExpectGroups(*ysolde, {{SampleSpeech::kKindStart, 2}, {SampleSpeech::kKindSelection, 2},
                           {SampleSpeech::kKindCommand, 0}});
}

TEST_F(SampleVoices, SefasMoodRemarksAndTheGnawersScreamHaveTheirTextsAndSounds) {
    const std::vector<uint8_t> sefaBytes = WriteCreatureFileImage(SampleArea::Sefa());
    CGameSprite* sefa = Made(sefaBytes);
    ASSERT_NE(sefa, nullptr);
    ExpectGroups(*sefa, {{3, 1}, {4, 1}, {5, 1}, {6, 1}});
    // The result is a sound-set index, not a string reference: kinds 3 to 6 give 13 to 16.
    for (int group = 3; group <= 6; ++group) EXPECT_EQ(sefa->ChooseRandomVoiceLine(group), 10 + group);
    // Her side of a banter with the made character, each way round: her question (kind 25) and her
    // answer (kind 32), the INTERACT cells that pair the two and the sample's beat.
    ExpectGroups(*sefa, {{SampleSpeech::kKindBanterAsk, 1}, {SampleSpeech::kKindBanterAnswer, 1}});
    // These are the string references stored at the indexes, as opposed to the indexes themselves.
    EXPECT_EQ(sefa->m_storedStats.m_soundSet[SampleSpeech::kBanterAskFirst], 4270u);
    EXPECT_EQ(sefa->m_storedStats.m_soundSet[SampleSpeech::kBanterAnswerFirst], 4271u);
    const CRuleBook& rules = m_app->GetGame()->GetRuleBook();
    const CTextString made(SampleSpeech::kMadeCharacterScriptName), her("Sefa");
    EXPECT_STREQ(rules.m_tabINTERACT.GetAt(made, her).c_str(), "i1");
    EXPECT_STREQ(rules.m_tabINTERACT.GetAt(her, made).c_str(), "i1");
    // Paired with herself she has no cell of her own, so the lookup falls back to the table's
    // default.
    EXPECT_EQ(rules.m_tabINTERACT.GetAt(her, her), rules.m_tabINTERACT.GetDefault());
    EXPECT_EQ(rules.GetBanterFrequency(), 900);
    EXPECT_EQ(rules.GetBanterProbability(), 50);
    EXPECT_EQ(rules.GetBanterSpecialProbability(), 1);
    const std::vector<uint8_t> gnawerBytes = WriteCreatureFileImage(SampleArea::Gnawer());
    CGameSprite* gnawer = Made(gnawerBytes);
    ASSERT_NE(gnawer, nullptr);
    ExpectGroups(*gnawer, {{2, 1}});
}

}  // namespace
