// Character files read back into a new game: names, quick buttons, biographies and portraits, the
// files refused, and an independent reader of the format.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/text_string_list.h"
#include "game/party/character_file.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "game/saves/previous_game_import.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/panels/screen_character.h"
#include "screens/world/screen_world.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "support/temp_dir.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"

namespace {

constexpr int kBiographyEntry = CCreatureBaseStats::kBiographyEntry;

class CharacterFilesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        // The mode is a global that some tests change and that decides whether an import takes a
        // biography, so each test starts from 0.
        g_nEngineMode = 0;
    }
    // A character file of that name from a creature of the creature writer, the header's fields
    // as given; extra bytes are appended after the creature data.
    void WriteCharacter(const char* name, CCharacterFile header, uint32_t biography, const std::string& extra = "",
                        const char* largePortrait = "HEROL") {
        SCreatureFile creature;
        creature.Portraits("HEROS", largePortrait);
        creature.m_header.m_storedStats.m_soundSet[kBiographyEntry] = biography;
        // Write puts the 100-byte header in front of the creature image and returns the whole
        // file.
        std::vector<uint8_t> file = header.Write(WriteCreatureFileImage(creature));
        file.insert(file.end(), extra.begin(), extra.end());
        // A failed ASSERT returns only from this helper, so the calling test goes on and fails
        // again at its import.
        ASSERT_TRUE(dimmWriteResourceFile("home:/characters", name, CCharacterFile::kType, file.data(), int(file.size())));
    }
    // Reads the file from the home folder on disk rather than through the resource calls, so a
    // test sees exactly the bytes that were written.
    std::vector<uint8_t> Bytes(const char* name, int type) {
        const std::string path = HomePath(std::string("characters/") + name + "." + dimmTypeToExtension(type));
        const std::string bytes = test::ReadFile(path);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    std::string Override(uint32_t reference) {
        CTextString text;
        // The marker keeps a reference without an override apart from one whose text is empty.
        if (!m_app->GetStringTable().GetOverrides().Get(int32_t(reference), text)) return "<none>";
        return text.c_str();
    }
};

// The exported file comes back whole: the name as its 32 stored bytes, the version byte, the
// buttons' slots, the biography of the slot and the independent reader's view of the same bytes.
TEST_F(CharacterFilesTest, AnExportedCharacterComesBackWithItsNameVersionAndBiography) {
    m_app->GetStringTable().GetOverrides().Load();
    CGameSprite* hero = NewCreature();
    // Forty characters against 32 stored bytes: the cut falls right after "all ", so the trailing
    // blank has to survive the round trip as well.
    hero->m_name = "A name of forty characters, all of them.";
    hero->m_storedStats.m_nXP = 2950001;
    // The six import slots own the references 0xF0000D to 0xF00012, so this is slot 1's. The
    // import below uses slot 3, which shows that the text moves to the new slot's reference.
    hero->m_storedStats.m_soundSet[kBiographyEntry] = 0xF0000E;
    m_app->GetStringTable().GetOverrides().Set(0xF0000E, "Raised by the river wardens.");
    Game().ExportCharacter(hero->m_id, CTextString("ORWEN"), 0);
    const std::vector<uint8_t> file = Bytes("ORWEN", CCharacterFile::kType);
    // Later lines subtract the header's 100 bytes from this size, so a missing or cut file has to
    // stop the test here.
    ASSERT_GT(file.size(), CCharacterFile::kHeaderSize);

    std::string report;
    const std::string path = HomePath("characters/ORWEN.chr");
    // The script parses the file without any of the game's code, so an error made alike in the
    // writer and the reader would still show.
    ASSERT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/character_file.py '") + path + "'", report), 0)
        << report;
    EXPECT_NE(report.find("version V2.1"), std::string::npos) << report;
    EXPECT_NE(report.find("name 'A name of forty characters, all '"), std::string::npos) << report;
    // The creature data starts at byte 100 and its length is all the rest, with nothing between or
    // after.
    EXPECT_NE(report.find("creature 100 " + std::to_string(file.size() - 100)), std::string::npos) << report;

    uint8_t version = 0;
    const int32_t id = Game().ImportCharacter(CTextString("ORWEN"), version, 3);
    ASSERT_NE(id, 0);
    CGameSprite* back = FindCreatureById(id);
    ASSERT_NE(back, nullptr);
    // The version byte holds the major number in the high four bits and the minor in the low four:
    // V2.1 gives 0x21 and V2.0 gives 0x20.
    EXPECT_EQ(version, 0x21);
    EXPECT_STREQ(back->m_name.c_str(), "A name of forty characters, all ");
    EXPECT_EQ(back->m_resRef, CResourceName("ORWEN"));
    // 0xF0000D + 3 = 0xF00010.
    EXPECT_EQ(back->m_storedStats.m_soundSet[kBiographyEntry], 0xF00010u) << "slot 3";
    EXPECT_EQ(Override(0xF00010), "Raised by the river wardens.");
}

// The reads the user's file could abuse, each refused with a log line naming the file and the
// offset, no creature left behind; the version byte counts as soon as the header is read.
TEST_F(CharacterFilesTest, AFileNotExactlyHeaderAndCreatureIsRefusedWithItsOffset) {
    struct Case {
        const char* name;
        uint32_t offset;
        int32_t lengthChange;
        std::string extra;
        const char* log;
        uint8_t version;
    };
    // The offset is the header field at byte 40 and the length the one at byte 44. PASTEND plus a
    // length of 16 or more leaves the signed 32-bit range. WRAPS plus 0x400, for example, would
    // come to 0x300 in 32 bits and look like a place inside the file, so the bounds check must not
    // add in 32 bits. SHORTER claims one byte more than there is.
    const Case cases[] = {
        {"APPENDED", 100, 0, "x", "APPENDED.CHR: file not exactly the header and the creature data at byte offset 44",
         0x20},
        {"PASTEND", 0x7FFFFFF0, 0, "", "PASTEND.CHR: creature data past the end at byte offset 40", 0x20},
        {"WRAPS", 0xFFFFFF00u, 0, "", "WRAPS.CHR: creature data past the end at byte offset 40", 0x20},
        {"INHEAD", 40, 0, "", "INHEAD.CHR: creature data inside the header at byte offset 40", 0x20},
        {"SHORTER", 100, 1, "", "SHORTER.CHR: creature data past the end at byte offset 40", 0x20},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SCreatureFile creature;
        CCharacterFile header;
        std::vector<uint8_t> file = header.Write(WriteCreatureFileImage(creature));
        // The true creature length plus the case's change, worked out in 64 signed bits so that
        // the change may have either sign.
        const uint32_t length = uint32_t(int64_t(file.size() - 100) + k.lengthChange);
        for (int i = 0; i < 4; ++i) {
            // Patches both fields low byte first over the valid header: 0x7FFFFFF0 is stored as F0
            // FF FF 7F. Everything else in the file stays correct, so the refusal can only come
            // from the field under test.
            file[0x28 + size_t(i)] = uint8_t(k.offset >> (8 * i));
            file[0x2C + size_t(i)] = uint8_t(length >> (8 * i));
        }
        file.insert(file.end(), k.extra.begin(), k.extra.end());
        ASSERT_TRUE(dimmWriteResourceFile("home:/characters", k.name, CCharacterFile::kType, file.data(), int(file.size())));
        // Made after the file is written and anew for each case, so the line found belongs to this
        // import.
        test::LogCapture log;
        // A creature left behind would hold an id, and with no free slot below it would raise the
        // highest index.
        const int16_t highest = GetObjectIdTable().GetHighestIndex();
        uint8_t version = 0;
        EXPECT_EQ(Game().ImportCharacter(CTextString(k.name), version, 0), 0);
        // Set even though the import fails, because the header itself was readable.
        EXPECT_EQ(version, k.version);
        EXPECT_TRUE(log.Contains(k.log)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_EQ(GetObjectIdTable().GetHighestIndex(), highest) << "no creature was built";
    }

    // Too short to hold a creature: refused before the header counts.
    const std::string shortFile = "CHR V2.0" + std::string(97, 'x');
    // Eight signature bytes and 97 more make 105, enough for the 100-byte header but not for a
    // creature. The version must therefore keep its 7.
    ASSERT_TRUE(dimmWriteResourceFile("home:/characters", "TINY", CCharacterFile::kType, shortFile.data(), 105));
    uint8_t version = 7;
    test::LogCapture log;
    EXPECT_EQ(Game().ImportCharacter(CTextString("TINY"), version, 0), 0);
    EXPECT_EQ(version, 7);
    EXPECT_TRUE(log.Contains("TINY.CHR: shorter than a character file at byte offset 105"));
    EXPECT_EQ(Game().ImportCharacter(CTextString("MISSING"), version, 0), 0);
    // Long enough to get past the length check, so the version text is what gets it refused.
    const std::string other = "CHR V3.0" + std::string(200, 'x');
    ASSERT_TRUE(dimmWriteResourceFile("home:/characters", "NEWER", CCharacterFile::kType, other.data(), 208));
    EXPECT_EQ(Game().ImportCharacter(CTextString("NEWER"), version, 0), 0);
    EXPECT_TRUE(log.Contains("NEWER.CHR: no \"CHR \" of version V1.0, V2.0 or V2.1 at byte offset 0"));
}

// The biography rules of the import: a BIO file under the slot's reference only outside a
// campaign and engine mode 2; otherwise a stored import-slot reference is dropped, any other kept.
TEST_F(CharacterFilesTest, TheBiographyLandsUnderTheSlotOnlyWhenTheGameTakesIt) {
    // The overrides are loaded before the import, which stores a biography's text there under the
    // slot's reference.
    m_app->GetStringTable().GetOverrides().Load();
    struct Case {
        const char* name;
        bool bio;
        int32_t campaignFlags;
        int mode;
        uint32_t stored;
        uint8_t slot;
        uint32_t expected;
    };
    // WITHBIO goes to 0xF0000D + 2. LASTSLOT holds the last of the six slot references and is
    // dropped, while KEPTREF is one above and stays. CAMPAIGN and BADSLOT have a BIO file that is
    // not taken, so their stored slot reference is dropped. MODETWO does not take its file either,
    // but its reference lies outside the slot range and is kept.
    const Case cases[] = {
        {"WITHBIO", true, 0, 0, 0xF00353, 2, 0xF0000F},
        {"NOBIO", false, 0, 0, 0xF0000F, 3, 0xFFFFFFFF},
        {"LASTSLOT", false, 0, 0, 0xF00012, 0, 0xFFFFFFFF},
        {"KEPTREF", false, 0, 0, 0xF00013, 0, 0xF00013},
        {"CAMPAIGN", true, 1, 0, 0xF0000D, 1, 0xFFFFFFFF},
        {"MODETWO", true, 0, 2, 0xF00353, 1, 0xF00353},
        {"BADSLOT", true, 0, 0, 0xF00011, 9, 0xFFFFFFFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteCharacter(k.name, CCharacterFile(), k.stored);
        // The text carries the case's name, so a biography left in the overrides by another case
        // would not match.
        const std::string text = std::string("The life of ") + k.name;
        if (k.bio)
            ASSERT_TRUE(dimmWriteResourceFile("home:/characters", k.name, CCharacterFile::kBiographyType, text.data(),
                                              int(text.size())));
        Game().m_nCampaignFlags = k.campaignFlags;
        g_nEngineMode = k.mode;
        uint8_t version = 0;
        CGameSprite* creature = FindCreatureById(Game().ImportCharacter(CTextString(k.name), version, k.slot));
        // Both settings go back before the first ASSERT, which could otherwise leave the test with
        // the global mode still changed.
        g_nEngineMode = 0;
        Game().m_nCampaignFlags = 0;
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(creature->m_storedStats.m_soundSet[kBiographyEntry], k.expected);
        // Only a reference in the slot range has its text in the overrides. Among these cases that
        // is WITHBIO alone.
        if (k.expected >= 0xF0000D && k.expected <= 0xF00012) EXPECT_EQ(Override(k.expected), text);
    }
}

// A large portrait without its picture falls back to the medium one when that exists.
TEST_F(CharacterFilesTest, AMissingLargePortraitFallsBackToTheMediumOne) {
    CBitmapSource picture;
    picture.m_nBits = 24;
    picture.m_nWidth = picture.m_nHeight = 2;
    picture.m_pixels.assign(12, 0x80);
    const std::vector<uint8_t> bmp = WriteBitmap(picture);
    ASSERT_TRUE(dimmWriteResourceFile("home:/portraits", "HEROM", 1, bmp.data(), int(bmp.size())));
    ASSERT_TRUE(dimmWriteResourceFile("home:/portraits", "BOTHL", 1, bmp.data(), int(bmp.size())));
    ASSERT_TRUE(dimmWriteResourceFile("home:/portraits", "BOTHM", 1, bmp.data(), int(bmp.size())));
    // The fallback swaps the final L for an M. HEROL has no picture but HEROM does; BOTHL has its
    // own and keeps it; NONEL has neither and stays as it is. HEROS has no picture either, but it
    // does not end in L, so it is left alone although HEROM exists.
    const std::pair<const char*, const char*> cases[] = {
        {"HEROL", "HEROM"}, {"BOTHL", "BOTHL"}, {"NONEL", "NONEL"}, {"HEROS", "HEROS"}};
    for (const auto& [large, expected] : cases) {
        SCOPED_TRACE(large);
        // The prefix gives each case a character file of its own, so no case can read the file of
        // the one before.
        const std::string name = std::string("P") + large;
        WriteCharacter(name.c_str(), CCharacterFile(), 0xFFFFFFFF, "", large);
        uint8_t version = 0;
        CGameSprite* creature = FindCreatureById(Game().ImportCharacter(CTextString(name.c_str()), version, 0));
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(creature->m_storedStats.m_resLargePortrait, CResourceName(expected));
    }
}

// Slot 6 or more, or an empty party slot, is the character being made while its screen is active;
// only the six slots own a reference, so slot 6 takes the creation screen's slot. In a session the
// character screen's table is rebuilt and its script told.
TEST_F(CharacterFilesTest, TheBiographyOfNoPartySlotIsTheCharacterBeingMade) {
    m_app->GetStringTable().GetOverrides().Load();
    m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
    CScreenCreateChar& chargen = *m_app->GetEngineCreateChar();
    CGameSprite* made = NewCreature();
    chargen.m_nCharacterId = made->m_id;
    chargen.m_nCharacterSlot = 4;
    // A reference into the creature, so each check below reads the current value without looking
    // it up again.
    uint32_t& reference = made->m_storedStats.m_soundSet[kBiographyEntry];
    reference = 0xFFFFFFFF;
    // The creation screen exists but is not the active one, so the call must find no creature and
    // change nothing.
    Game().SetCharacterBiography(7, CTextString("Not while another screen shows."));
    EXPECT_EQ(reference, 0xFFFFFFFFu);
    m_app->m_pActiveEngine = &chargen;
    Game().SetCharacterBiography(7, CTextString("Made at the hearth."));
    // Slot 7 owns no reference, so the creation screen's slot counts: 0xF0000D + 4 = 0xF00011.
    EXPECT_EQ(reference, 0xF00011u) << "the creation screen's slot 4";
    EXPECT_EQ(Override(0xF00011), "Made at the hearth.");
    // Party slot 1 is empty, so the text again goes to the character being made. But 1 is one of
    // the six slots, so its own reference 0xF0000E is used.
    Game().SetCharacterBiography(1, CTextString("An empty party slot."));
    EXPECT_EQ(reference, 0xF0000Eu);
    // The text under the earlier reference is removed when the creature moves to another one;
    // otherwise slot 4 would keep a biography that nobody uses.
    EXPECT_EQ(Override(0xF00011), "<none>");

    m_app->m_pEngineCharacter = std::make_unique<CScreenCharacter>();
    m_app->m_pActiveEngine = m_app->GetEngineCharacter();
    CGameSprite* member = NewCreature();
    // With a member in slot 0 the calls below reach that creature and no longer the one being
    // made.
    Game().m_aPartyIds[0] = member->m_id;
    // Stands in for the screen's own script function and counts how often the game calls it.
    Script("refreshed = 0 function updateAttrTable() refreshed = refreshed + 1 end");
    // The same call as the one made in the session below, but it must not touch the script.
    Game().SetCharacterBiography(0, CTextString("Alone."));
    OpenSession(true);
    Game().SetCharacterBiography(0, CTextString("In company."));
    EXPECT_EQ(Override(0xF0000D), "In company.");
    lua_getglobal(L, "refreshed");
    EXPECT_EQ(lua_tointeger(L, -1), 1) << "only in a session";
    // lua_getglobal left the value on the stack, so it is popped to leave the shared state
    // balanced.
    lua_pop(L, 1);
    // The active screen is a plain pointer to one the app owns, so it is cleared before the
    // fixture takes the game down.
    m_app->m_pActiveEngine = nullptr;
}

TEST_F(CharacterFilesTest, TheImportSourceAndTheCampaignIconFollowTheGameKind) {
    // The second line, "*", is the table's default value. PLAIN has that same "*" in its ICON
    // column, so it is a campaign with a row but no icon of its own.
    Game().m_ruleTables->m_tabCAMPAIGN.ParseText("2DA V1.0\n*\n ICON DESCRIPTION\nDUSK 4 1\nPLAIN * 2\n");
    struct Case {
        int32_t expansion, campaignFlags, campaignSet;
        const char* campaign;
        int mode;
        bool importOnly;
        int icon;
    };
    // Expansion 1 and 2 share icon 1, but only 1 is import-only. Campaign flags give icon 2. Modes
    // 1 and 2 are import-only while 3 is not. A set campaign takes its icon from the table: 4 for
    // DUSK, 0 for PLAIN. NONE has no row and gives 0 although the expansion and campaign flags are
    // set too, so the campaign's name comes before both.
    const Case cases[] = {
        {0, 0, 0, "", 0, false, 0}, {1, 0, 0, "", 0, true, 1},     {2, 0, 0, "", 0, false, 1},
        {0, 1, 0, "", 0, true, 2},  {0, 0, 0, "", 1, true, 0},     {0, 0, 0, "", 2, true, 0},
        {0, 0, 0, "", 3, false, 0}, {0, 0, 1, "DUSK", 0, true, 4}, {0, 0, 1, "PLAIN", 0, true, 0},
        {1, 1, 1, "NONE", 0, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.expansion << k.campaignFlags << k.campaignSet << k.campaign << k.mode);
        Game().m_nExpansionFlags = k.expansion;
        Game().m_nCampaignFlags = k.campaignFlags;
        Game().m_bCampaignSet = k.campaignSet;
        Game().m_sCampaign = k.campaign;
        g_nEngineMode = k.mode;
        EXPECT_EQ(Game().IsCharacterFileImportOnly(), k.importOnly);
        EXPECT_EQ(Game().GetCampaignIcon(), k.icon);
    }
}

}  // namespace

namespace {

// Each name is followed by a bar, so an empty list gives an empty string and the order and any
// duplicates show in one comparison.
std::string ListedNames(const std::unique_ptr<CTextStringList>& list) {
    std::string names;
    // GetNext returns the entry at p and moves p on, to null after the last one, so the loop
    // header has no step of its own.
    for (CTextStringList::Position p = list->GetHeadPosition(); p != nullptr;) names += list->GetNext(p).c_str() + std::string("|");
    return names;
}

std::string PortraitPicture(uint32_t width, uint32_t height) {
    CBitmapSource picture;
    picture.m_nBits = 24;
    picture.m_nWidth = width;
    picture.m_nHeight = height;
    // Bitmap rows are padded to a multiple of four bytes: 21 pixels take 63 bytes and are stored
    // as 64, 13 take 39 and are stored as 40.
    picture.m_pixels.assign(size_t(((width * 3 + 3) & ~3u) * height), 0x40);
    const std::vector<uint8_t> bytes = WriteBitmap(picture);
    return std::string(bytes.begin(), bytes.end());
}

// The lists the character screens offer, over an installation of files made here.
class CharacterListsTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Three places that can hold sounds. ABCDEF has two files to show that a set is listed
        // once, ghij1 is in lower case, and OTHER1 lies in the override folder, whose sounds must
        // not count as a set.
        for (const char* sound : {"sounds/ABCDEF1.wav", "sounds/ABCDEF2.wav", "sounds/ghij1.wav",
                                  "lang/en_US/sounds/KLMN1.wav", "override/OTHER1.wav"})
            Install(sound, "RIFF");
        for (const char* script : {"override/ROGUEAI.bs", "override/WARDEN.bs"}) Install(script, "SC\n");
        // The leading digit sorts the characters: 0 for one from outside a campaign, 1 for one
        // from within, and none for one offered in both.
        for (const char* character : {"characters/0PLAIN.chr", "characters/1DUSK.chr", "characters/ORWEN.chr"})
            Home(character, "CHR V2.0");
        Home("portraits/ASHL.bmp", PortraitPicture(21, 33));
        Home("portraits/ASHM.bmp", PortraitPicture(13, 21));
        // 1024 pixels is the widest portrait still listed, and WIDEL is one pixel over. X is too
        // short a name, NINECHARS is one character too long, and BROKEN has only the two signature
        // bytes.
        Home("portraits/EMBERS.bmp", PortraitPicture(1024, 2));
        Home("portraits/WIDEL.bmp", PortraitPicture(1025, 2));
        Home("portraits/X.bmp", PortraitPicture(4, 4));
        Home("portraits/NINECHARS.bmp", PortraitPicture(4, 4));
        Home("portraits/BROKEN.bmp", "BM");
        // Runs last, so the game starts with all the files already in place.
        Start();
    }
};

TEST_F(CharacterListsTest, TheScreensListTheirCharactersPortraitsSoundSetsAndScripts) {
    EXPECT_EQ(ListedNames(Game().GetCharacterResourceList()), "0PLAIN|1DUSK|ORWEN|") << "no campaigns: every file";
    // With a campaign table present the digit starts to matter: 1DUSK drops out while no campaign
    // is set. Once one is set, 0PLAIN drops out in its place.
    Game().m_ruleTables->m_tabCAMPAIGN.ParseText("2DA V1.0\n*\n ICON\nDUSK 4\n");
    EXPECT_EQ(ListedNames(Game().GetCharacterResourceList()), "0PLAIN|ORWEN|");
    Game().m_bCampaignSet = 1;
    EXPECT_EQ(ListedNames(Game().GetCharacterResourceList()), "1DUSK|ORWEN|");

    EXPECT_EQ(ListedNames(Game().ListCustomPortraits()), "ASH|EMBER|")
        << "base names once; too wide, too short or long a name, or no picture, left out";
    // The names come out in upper case without their number, so ABCDEF1 and ABCDEF2 become one
    // entry. The language folder's KLMN is included.
    EXPECT_EQ(ListedNames(Game().ListSoundSets()), "ABCDEF|GHIJ|KLMN|");
    EXPECT_EQ(ListedNames(Game().ListCompiledScripts()), "ROGUEAI|WARDEN|");
}

TEST_F(CharacterListsTest, AMissingPortraitFolderIsMadeAndListsNothing) {
    // SetUp put portraits in this folder, so it is removed whole to get the state of a home folder
    // that never had one.
    std::filesystem::remove_all(HomePath("portraits"));
    EXPECT_EQ(ListedNames(Game().ListCustomPortraits()), "");
    EXPECT_TRUE(std::filesystem::is_directory(HomePath("portraits")));
}

}  // namespace

namespace {

// The sample installation's characters from outside a new game: its exported character with its
// biography, its previous game's party, marked companion and variables, its custom portraits.
class SampleCharactersTest : public test::SampleGameTest {
protected:
    SampleCharactersTest() : SampleGameTest(0) {}
    void SetUp() override {
        SampleGameTest::SetUp();
        m_app->GetStringTable().GetOverrides().Load();
    }
};

TEST_F(SampleCharactersTest, TheSamplesCharactersComeIntoANewGame) {
    CVelGame& game = *m_app->GetGame();
    // The imports below work on a running game, so a new one is started first.
    game.NewGame(true, false);
    uint8_t version = 0;
    CGameSprite* idris = FindCreatureById(game.ImportCharacter(CTextString("SMPLIDRS"), version, 1));
    ASSERT_NE(idris, nullptr);
    EXPECT_STREQ(idris->m_name.c_str(), "Idris Fenwood");
    EXPECT_EQ(idris->m_storedStats.m_soundSet[kBiographyEntry], 0xF0000Eu);
    CTextString biography;
    ASSERT_TRUE(m_app->GetStringTable().GetOverrides().Get(0xF0000E, biography));
    // rfind with position 0 can match only at the very start, so this tests for a prefix without
    // searching the rest of the text.
    EXPECT_EQ(std::string(biography.c_str()).rfind("Idris kept the ferry at the ford", 0), 0u) << biography.c_str();

    CPreviousGameImport previous;
    ASSERT_TRUE(previous.Load("install:/previous"));
    EXPECT_EQ(previous.m_nVersionCode, 0x11);
    EXPECT_EQ(ListedNames(previous.GetPreviousGameCharacters(false)), "Corvin Hale|Maren Ashby|");
    CGameSprite* maren = FindCreatureById(previous.ImportCharacterByName(CTextString("Maren Ashby")));
    ASSERT_NE(maren, nullptr);
    // The party list gives display names, and the same name finds the character again for the
    // import.
    EXPECT_STREQ(maren->m_name.c_str(), "Maren Ashby");
    previous.ImportPreviousGameVariables(game, true);
    // The second argument is the value returned for a missing variable. With -1, a variable that
    // was never imported differs from one that came over as 0.
    EXPECT_EQ(game.m_globalVariables->GetInt("HELPED_FERRYMAN", -1), 1);
    EXPECT_EQ(game.m_globalVariables->GetInt("LEDGER_DEBT", -1), 40);
    EXPECT_EQ(game.m_globalVariables->GetInt("SAW_COMET", -1), -1) << "VARIMPRT does not name it";
    EXPECT_NE(game.m_namedCreatures->Find("BRANNOC"), nullptr) << "the marked companion joins";

    for (const char* portrait : {"SMPLCUSL", "SMPLWIDL"}) {
        const std::string bytes = test::ReadFile(std::string("custom-portraits/") + portrait + ".bmp");
        // An empty read means that the sample picture was not found. Without this stop the list
        // below would come out wrong for a reason that has nothing to do with the portrait rules.
        ASSERT_FALSE(bytes.empty()) << portrait;
        ASSERT_TRUE(dimmWriteResourceFile("home:/portraits", portrait, 1, bytes.data(), int(bytes.size())));
    }
    // The listed name is the file's name without its size letter, so SMPLCUSL appears as SMPLCUS.
    EXPECT_EQ(ListedNames(game.ListCustomPortraits()), "SMPLCUS|") << "the 1025 pixels wide one is left out";
}

}  // namespace
