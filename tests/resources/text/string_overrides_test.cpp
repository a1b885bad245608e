/*
 * Tests the live override strings, which sit in the Lua table OverrideStrings and are saved as a
 * resource named "default". Load must come first, since lookups find nothing before it. From there
 * the tests follow adding, saving, loading both stored forms, and replacing everything with bytes
 * from another instance. Data that cannot be read must not bring in a partial set of strings.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/types/text_string.h"
#include "resources/catalog_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/override_strings_file.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_overrides.h"
#include "support/log_capture.h"
#include "writers/string_table_writer.h"

namespace {

using test::CatalogTest;

class StringOverridesTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        dimmInit();
    }

    std::string Get(int32_t reference) {
        CTextString text;
        return m_overrides.Get(reference, text) ? text.c_str() : "<none>";
    }

    static void PutSaved(int type, const std::vector<uint8_t>& bytes) {
        // Callers may pass a temporary vector, so the resource must not depend on this pointer
        // once the call returns. The cast is needed only because the parameter is not const.
        dimmSetResourceData(dimmFindResource(CResourceName("default"), type, true),
                            const_cast<uint8_t*>(bytes.data()), int(bytes.size()), true, true);
    }

    static std::vector<uint8_t> Saved() {
        CResource* r = dimmFindResource(CResourceName("default"), 1031, false);
        const uint8_t* data = r ? r->Demand() : nullptr;
        return data ? std::vector<uint8_t>(data, data + r->m_nSize) : std::vector<uint8_t>();
    }

    CStringOverrides m_overrides;
};

TEST_F(StringOverridesTest, AddNumbersAfterTheHighestReferenceInUse) {
    EXPECT_EQ(Get(5), "<none>");  // not enabled before Load
    m_overrides.Load();
    EXPECT_TRUE(m_overrides.IsEnabled());
    EXPECT_EQ(m_overrides.Add("a"), 3000000);
    EXPECT_EQ(m_overrides.Add("b"), 3000001);
    // A reference stored directly (by a script or Set) is never handed out again.
    m_overrides.Set(3000002, "set");
    EXPECT_EQ(m_overrides.Add("c"), 3000003);
    m_overrides.Remove(3000000);
    // The removed 3000000 is not filled again; numbering goes on from the highest reference, now
    // 3000003.
    EXPECT_EQ(m_overrides.Add("d"), 3000004);
    EXPECT_EQ(Get(3000002), "set");
    EXPECT_EQ(Get(3000000), "<none>");
    m_overrides.Set(-1, "ignored");
    EXPECT_EQ(Get(-1), "<none>");
    m_overrides.Remove(-1);
    // A false value in the script table does not count as an override.
    luaL_dostring(L, "OverrideStrings[77] = false");
    EXPECT_EQ(Get(77), "<none>");
}

TEST_F(StringOverridesTest, SaveAndLoadKeepEveryReferenceAndText) {
    m_overrides.Load();
    m_overrides.Set(1000, "replaces a file text");
    m_overrides.Add("first added");
    m_overrides.Set(3000005, "after a gap");
    m_overrides.Set(12, "");
    m_overrides.Save();

    CStringOverrides loaded;
    loaded.Load();
    // Only 3000000 and 3000005 count; 1000 and 12 lie below the range that Add hands out.
    EXPECT_EQ(loaded.GetInUseCount(), 2);
    CTextString text;
    ASSERT_TRUE(loaded.Get(1000, text));
    EXPECT_STREQ(text, "replaces a file text");
    ASSERT_TRUE(loaded.Get(3000000, text));
    EXPECT_STREQ(text, "first added");
    ASSERT_TRUE(loaded.Get(12, text));
    EXPECT_STREQ(text, "");
    // The count alone (2) would hand out 3000002..3000005 and overwrite the saved 3000005.
    EXPECT_EQ(loaded.Add("next"), 3000006);
    ASSERT_TRUE(loaded.Get(3000005, text));
    EXPECT_STREQ(text, "after a gap");

    // The stored size and copy follow the saved resource.
    const int size = loaded.GetSavedSize();
    EXPECT_EQ(size_t(size), Saved().size());
    std::vector<uint8_t> copy(size_t(size) + 4, 0xEE);
    // The result is the number of bytes copied, limited by both the saved size and the room given.
    EXPECT_EQ(loaded.CopySaved(copy.data(), size + 4), size);
    EXPECT_EQ(loaded.CopySaved(copy.data(), 7), 7);
}

TEST_F(StringOverridesTest, TheOlderPairLoadsWithUnsignedReferences) {
    std::vector<uint8_t> toh, tot;
    const std::vector<COverrideString> strings = {
        {3000001, std::string(700, 'q') + " \t\n"}, {0xFFFFFFF0u, "high"}, {4, ""}};
    WriteOverrideStringsV1(strings, toh, tot);
    PutSaved(1031, toh);
    PutSaved(1030, tot);
    m_overrides.Load();
    // The count is 0 after loading the older form although 3000001 is present, so Add cannot rely
    // on it and must still give 3000002 below.
    EXPECT_EQ(m_overrides.GetInUseCount(), 0);
    EXPECT_EQ(Get(3000001), std::string(700, 'q'));
    EXPECT_EQ(Get(4), "");
    // 4294967280 is 0xFFFFFFF0 read as unsigned; a signed reading would have stored the text under
    // -16. This high reference must not push the numbering of Add upwards either.
    luaL_dostring(L, "return OverrideStrings[4294967280]");
    EXPECT_STREQ(lua_tostring(L, -1), "high");
    lua_pop(L, 1);
    EXPECT_EQ(m_overrides.Add("x"), 3000002);
}

TEST_F(StringOverridesTest, ForeignAndCraftedResourcesLeaveTheOverridesEmpty) {
    test::LogCapture log;
    PutSaved(1031, {'N', 'O', 'P', 'E', 2, 0, 0, 0});
    m_overrides.Load();
    // Data with a foreign signature gives no strings, but the overrides still count as loaded and
    // can be used.
    EXPECT_TRUE(m_overrides.IsEnabled());

    std::vector<uint8_t> crafted = WriteOverrideStrings(std::vector<COverrideString>{{7, "seven"}});
    crafted.pop_back();  // the text loses its terminator
    PutSaved(1031, crafted);
    m_overrides.Load();
    EXPECT_EQ(Get(7), "<none>");
    EXPECT_TRUE(log.Contains("override strings not loaded: default.toh: override text has no terminator"));

    std::vector<uint8_t> toh, tot;
    WriteOverrideStringsV1(std::vector<COverrideString>{{8, std::string(1024, 'z')}}, toh, tot);  // two full blocks
    tot[520] = 0;  // the first block links back to itself
    tot[524 + 520] = tot[524 + 521] = tot[524 + 522] = tot[524 + 523] = 0;  // and the second to the first
    PutSaved(1031, toh);
    PutSaved(1030, tot);
    m_overrides.Load();
    EXPECT_EQ(Get(8), std::string(512, 'z'));  // a self-link ends the chain
    tot[520] = 0x0C;
    tot[521] = 0x02;  // 524: the second block, which leads back to the first
    // Only the TOT is put in again, as the TOH still points to the first block. The chain 0, 524,
    // 0 has no end, so the whole text is dropped instead of being cut.
    PutSaved(1030, tot);
    m_overrides.Load();
    EXPECT_EQ(Get(8), "<none>");
    EXPECT_TRUE(log.Contains("loops"));
}

TEST_F(StringOverridesTest, ReplaceChecksAnotherPlayersBytesFirst) {
    CStringOverrides host;
    host.Load();
    host.Set(55, "from the host");
    // The host never calls Save here, yet the bytes taken this way must already hold reference 55,
    // as the last checks show.
    std::vector<uint8_t> bytes(size_t(host.GetSavedSize()));
    host.CopySaved(bytes.data(), int(bytes.size()));

    m_overrides.Load();
    m_overrides.Set(9, "mine");
    m_overrides.Save();
    const std::vector<uint8_t> before = Saved();

    test::LogCapture log;
    std::vector<uint8_t> crafted = bytes;
    // Byte 24 starts the text offset of the first entry, after the 20-byte header and the 4-byte
    // reference. The offset becomes 65535.
    crafted[24] = 0xFF;  // the text offset points far outside
    crafted[25] = 0xFF;
    EXPECT_FALSE(m_overrides.Replace(crafted.data(), int(crafted.size())));
    EXPECT_TRUE(log.Contains("refused"));
    EXPECT_FALSE(m_overrides.Replace(bytes.data(), 10));
    EXPECT_FALSE(m_overrides.Replace(nullptr, 0));
    // After three refused calls both the saved resource and the live strings must be as before, so
    // the bytes have to be checked before anything is changed.
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Get(9), "mine");

    EXPECT_TRUE(m_overrides.Replace(bytes.data(), int(bytes.size())));
    EXPECT_EQ(Get(55), "from the host");
    // A successful Replace swaps the whole set, so the player's own string does not survive it.
    EXPECT_EQ(Get(9), "<none>");
}

}  // namespace
