/*
 * Covers saved games in two forms: the save set, one file holding the resources changed during
 * play, and the cloud copies of whole save folders. Resources put into the catalog with the save
 * set stamp are written out, forgotten and read back. Reading works in two steps: the file is
 * checked and unpacked into a staged set, and only a complete set is taken into the catalog. That
 * is why a broken file leaves the catalog as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "resources/catalog_fixture.h"
#include "core/types/byte_writer.h"
#include "core/types/random.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog/save_set.h"
#include "support/largest_allocation.h"
#include "support/log_capture.h"

namespace {

using test::CatalogTest;

// Registers a resource and gives it a malloc copy of the bytes, as if the game had changed it. The
// block is handed over and not freed here.
CResource* PutSaved(const char* name, int type, const std::string& bytes) {
    CResource* r = dimmFindResource(CResourceName(name), type, true);
    void* copy = std::malloc(bytes.size());
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(r, copy, int(bytes.size()), false, true);
    return r;
}

// The fixed seed makes the bytes the same on every run. It also resets the engine's own random
// generator.
std::string Noise(size_t n) {
    EngineSeed(7);
    std::string s(n, '\0');
    for (char& c : s) c = char(EngineRand() & 0xFF);
    return s;
}

TEST_F(CatalogTest, SaveSetRoundTripSkipsTheGameState) {
    dimmInit();
    PutSaved("AR0100", 1010, "AREA V1.0 the area");
    PutSaved("VASTEL", 1013, "GAMEV2.0 game state");
    const std::string noise = Noise(70000);  // does not compress: the buffer must still hold it
    PutSaved("NOISE", 1016, noise);
    ASSERT_TRUE(dimmCreatePath("home:/save"));
    ASSERT_TRUE(dimmWriteSaveSet("home:/save/VASTEL.sav"));
    const std::string file = test::ReadFile(HomePath("save/VASTEL.sav"));
    EXPECT_EQ(file.substr(0, 8), "SAV V1.0");
    // Record names are stored as plain text in the file, so a search for the name shows that the
    // game state was left out.
    EXPECT_EQ(file.find("VASTEL.gam"), std::string::npos);

    // Forgetting comes first, so that what is loaded afterwards can only come from the file.
    dimmForgetSaveSet();
    EXPECT_EQ(Loaded("AR0100", 1010), "<none>");
    ASSERT_TRUE(dimmReadSaveSet("home:/save/VASTEL.sav"));
    EXPECT_EQ(Loaded("AR0100", 1010), "AREA V1.0 the area");
    EXPECT_EQ(Loaded("NOISE", 1016), noise);
    EXPECT_EQ(dimmFindResource(CResourceName("AR0100"), 1010, false)->m_nFolder, dimmGetSaveSetStamp());
}

TEST_F(CatalogTest, ReadingTwiceTakesTheSecondCopy) {
    dimmInit();
    PutSaved("AR0100", 1010, "first");
    ASSERT_TRUE(dimmWriteSaveSet("home:/one.sav"));
    PutSaved("AR0100", 1010, "second");
    ASSERT_TRUE(dimmWriteSaveSet("home:/two.sav"));
    ASSERT_TRUE(dimmReadSaveSet("home:/one.sav"));
    ASSERT_TRUE(dimmReadSaveSet("home:/two.sav"));
    EXPECT_EQ(Loaded("AR0100", 1010), "second");
    // A folder that holds the resource takes it over from the save set on the next scan.
    Home("override/AR0100.are", "from a folder");
    dimmScanFolders("*", "*");
    EXPECT_EQ(Loaded("AR0100", 1010), "from a folder");
}

TEST_F(CatalogTest, ForeignOrMissingSaveSetChangesNothing) {
    dimmInit();
    EXPECT_FALSE(dimmReadSaveSet("home:/absent.sav"));
    Home("foreign.sav", "NOT A SAVE SET");
    EXPECT_FALSE(dimmReadSaveSet("home:/foreign.sav"));
    Home("lower.sav", "sav v1.0");
    // The file is a header with no records, which is a valid, empty set.
    EXPECT_TRUE(dimmReadSaveSet("home:/lower.sav")) << "the signature is compared without regard to case";
    EXPECT_FALSE(dimmWriteSaveSet("home:/no/such/folder/x.sav"));
}

// A save set whose second record is broken in one way is refused whole: the good first record is
// not taken either, and what the catalog held before stays.
TEST_F(CatalogTest, CraftedSaveSetsAreRefused) {
    dimmInit();
    PutSaved("GOOD", 1005, "held before");
    // Builds a well-formed record: name length with the terminator counted, name and zero byte,
    // full size, compressed size, then the zlib data.
    auto record = [](const std::string& name, const std::string& bytes) {
        CByteWriter w;
        saveset::WriteRecord(w, name, test::Bytes(bytes));
        return test::Text(w.Data());
    };
    const std::string good = "SAV V1.0" + record("GOOD.itm", "good bytes");
    // Copies the number in the byte order of the machine, which matches the file on a
    // little-endian one.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // Each tail breaks one field and keeps those before it valid, so that the log text shows which
    // check refused it. A.itm with its zero byte gives the name length 6. The last two tails are
    // intact records, refused for the name alone.
    struct SCase {
        const char* what;
        std::string tail;
        const char* log;
    } cases[] = {
        {"cut name length", "\x05\x00", "past the end"},
        {"name length 0", u32(0), "out of range"},
        {"name length huge", u32(0xFFFFFFF0), "out of range"},
        {"name unterminated", u32(4) + "ABCD" + u32(1) + u32(1) + "x", "not one terminated text"},
        {"declared size over the cap", u32(6) + "A.itm" + std::string(1, '\0') + u32(0x7FFFFFFF) + u32(1) + "x",
         "over the limit"},
        {"compressed size past the end", u32(6) + "A.itm" + std::string(1, '\0') + u32(4) + u32(999) + "x",
         "past the end"},
        {"not zlib", u32(6) + "A.itm" + std::string(1, '\0') + u32(4) + u32(4) + "junk", "does not inflate"},
        {"path pieces", record("../X.itm", "evil"), "is no resource name"},
        {"name too long", record("ABCDEFGHIJ.itm", "long"), "is no resource name"},
    };
    for (const SCase& c : cases) {
        Home("crafted.sav", good + c.tail);
        test::LogCapture log;
        EXPECT_FALSE(dimmReadSaveSet("home:/crafted.sav")) << c.what;
        EXPECT_TRUE(log.Contains(c.log)) << c.what;
        EXPECT_TRUE(log.Contains("crafted.sav")) << c.what;
        // The good record ahead of the broken one must not have replaced this text, and A must not
        // have been registered.
        EXPECT_EQ(Loaded("GOOD", 1005), "held before") << c.what;
        EXPECT_EQ(dimmFindResource(CResourceName("A"), 1005, false), nullptr) << c.what;
    }
    // A record of an unknown type is skipped, the rest read.
    Home("unknown.sav", "SAV V1.0" + record("ODD.xyz", "odd") + record("NEXT.itm", "next"));
    EXPECT_TRUE(dimmReadSaveSet("home:/unknown.sav"));
    EXPECT_EQ(Loaded("NEXT", 1005), "next");
}

// Declared sizes meet the file and the limits before anything of that size exists: a member that
// declares 100 MiB, one whose compressed bytes would be 100 MiB of a (sparse) file that long, one
// that declares more than the file holds, and a file larger than any set are each refused with the
// file and the offset named, the largest allocation of the read far below what they declare.
TEST_F(CatalogTest, SaveSetSizesAreCheckedBeforeAnythingIsAllocated) {
    dimmInit();
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The signature takes 8 bytes, the name length 4 and the name 6, so the full size stands at
    // offset 18 and the compressed size at 22, the offsets the messages name.
    const std::string head = std::string("SAV V1.0") + u32(6) + "A.itm" + std::string(1, '\0');
    constexpr uint32_t kHundredMiB = 100u << 20;
    // In the second case the file is 64 bytes longer than the compressed size, so the data would
    // fit and only the limit can refuse it. In the third, 60 MiB is claimed but a single byte
    // follows, so the end of the file refuses it.
    struct SCase {
        const char* what;
        std::string bytes;
        uint64_t fileSize;  // the file is extended (sparsely) to this size; 0 leaves it
        const char* log;
    } cases[] = {
        {"100 MiB declared", head + u32(kHundredMiB) + u32(4) + "junk", 0, "over the limit at byte offset 18"},
        {"100 MiB compressed", head + u32(64) + u32(kHundredMiB), uint64_t(kHundredMiB) + 64, "over the limit at byte offset 22"},
        {"more than the file", head + u32(64) + u32(60u << 20) + "x", 0, "past the end"},
        {"larger than any set", "SAV V1.0", uint64_t(300) << 20, "more than a save set may hold"},
    };
    // A recorder that saw nothing would let the checks below pass for no reason, so it is first
    // tried on a known block of 2 MiB.
    if (test::CLargestAllocation::Available()) {
        test::CLargestAllocation seen;
        std::vector<uint8_t> two(size_t(2) << 20, 1);
        EXPECT_GE(seen.Largest(), two.size()) << "the recorder sees what is allocated";
    }
    for (const SCase& c : cases) {
        Home("big.sav", c.bytes);
        if (c.fileSize != 0) std::filesystem::resize_file(HomePath("big.sav"), c.fileSize);
        saveset::SStagedSet set;
        std::string error;
        // Created after the file is written, so that only the read is measured.
        test::CLargestAllocation largest;
        EXPECT_FALSE(dimmReadSaveSetImage("home:/big.sav", set, error, "SAVE/VASTEL.SAV")) << c.what;
        if (test::CLargestAllocation::Available()) EXPECT_LT(largest.Largest(), size_t(1) << 20) << c.what;
        EXPECT_NE(error.find(c.log), std::string::npos) << c.what << ": " << error;
        // rfind from position 0 tests whether the error starts with the label passed in, which
        // stands in place of the real path.
        EXPECT_EQ(error.rfind("SAVE/VASTEL.SAV: ", 0), 0u) << c.what << ": " << error;
        EXPECT_TRUE(set.m_resources.empty()) << c.what;
    }
    // A whole set read apart is found by name and type, without regard to case, and is not in the
    // catalog until it is taken.
    CByteWriter w;
    saveset::WriteHeader(w);
    saveset::WriteRecord(w, "AR0100.are", test::Bytes("stored area"));
    Home("whole.sav", test::Text(w.Data()));
    saveset::SStagedSet set;
    std::string error;
    ASSERT_TRUE(dimmReadSaveSetImage("home:/whole.sav", set, error)) << error;
    ASSERT_NE(set.Find("ar0100", 1010), nullptr);
    EXPECT_EQ(set.Find("AR0100", 1005), nullptr);
    EXPECT_EQ(Loaded("AR0100", 1010), "<none>");
    // Taking the set moves its contents into the catalog; until then the look-up above finds
    // nothing.
    dimmTakeSaveSet(std::move(set));
    EXPECT_EQ(Loaded("AR0100", 1010), "stored area");
    EXPECT_EQ(dimmFindResource(CResourceName("AR0100"), 1010, false)->m_nFolder, dimmGetSaveSetStamp());
    EXPECT_FALSE(dimmReadSaveSetImage("home:/absent.sav", set, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST_F(CatalogTest, CloudSavesCopyOnlyWhenNewer) {
    dimmInit();
    // Packs a folder with the two save files into a zip in cloudsave and writes its version to a
    // .meta file beside it. The cd into the folder keeps its path out of the entry names. The zip
    // command must be installed, and the lambda has to return void because ASSERT is used in it.
    auto cloud = [&](const std::string& name, const std::string& content, const char* version) {
        test::TempDir tree;
        ASSERT_TRUE(test::WriteFile(tree / "VASTEL.gam", content));
        ASSERT_TRUE(test::WriteFile(tree / "VASTEL.sav", content));
        ASSERT_TRUE(dimmCreatePath("home:/cloudsave"));
        ASSERT_EQ(std::system(("cd '" + tree.path() + "' && zip -q -r '" + HomePath("cloudsave/" + name) + "' .").c_str()), 0);
        Home("cloudsave/" + name + ".meta", version);
    };
    Home("save/000000001-Quick/VASTEL.gam", "local");
    Home("save/000000001-Quick/VASTEL.sav", "local");
    // The local save has version 20, the same as its cloud copy, so nothing is copied for it. The
    // second cloud save has no local folder and is unpacked to save/000000002-Other, the name
    // between save_ and .cloud.
    Home("save/000000001-Quick/save_000000001-Quick.cloud.meta", "20");
    cloud("save_000000001-Quick.cloud", "same age", "20");
    cloud("save_000000002-Other.cloud", "fresh", "7");
    cloud("save_.._escape.cloud", "evil", "9");
    test::LogCapture log;
    dimmCopyFromCloud();
    EXPECT_EQ(test::ReadFile(HomePath("save/000000001-Quick/VASTEL.gam")), "local");
    EXPECT_FALSE(test::FileExists(HomePath("save/000000001-Quick_CLOUD_VERSION")));
    EXPECT_EQ(test::ReadFile(HomePath("save/000000002-Other/VASTEL.gam")), "fresh");
    EXPECT_EQ(test::ReadFile(HomePath("save/000000002-Other/save_000000002-Other.cloud.meta")), "7");
    EXPECT_TRUE(log.Contains("cloudName = save_000000002-Other.cloud"));

    // Version 21 beats the local 20. The cloud copy goes into a folder of its own with
    // _CLOUD_VERSION added, so the local save is not overwritten. The text is still same age,
    // because only the version file changed.
    Home("cloudsave/save_000000001-Quick.cloud.meta", "21");
    dimmCopyFromCloud();
    EXPECT_EQ(test::ReadFile(HomePath("save/000000001-Quick_CLOUD_VERSION/VASTEL.gam")), "same age");
    EXPECT_EQ(test::ReadFile(HomePath("save/000000001-Quick/VASTEL.gam")), "local");
    // The path is given without .meta, which the function adds itself.
    EXPECT_EQ(dimmReadMetaVersion(HomePath("save/000000001-Quick_CLOUD_VERSION/save_000000001-Quick.cloud").c_str()), 21u);
    // A missing version file reads as 0.
    EXPECT_EQ(dimmReadMetaVersion(HomePath("nothing").c_str()), 0u);
}

}  // namespace
