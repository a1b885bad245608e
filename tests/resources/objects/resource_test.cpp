/*
 * Tests how raw bytes become typed resources. The factory picks a class from the type number, the
 * bytes are attached to the resource, and Demand parses them, giving null when a signature or
 * table does not fit. Accessors then answer null or a count of 0 for an index outside the parsed
 * tables. The last tests use the catalog fixture to follow a resource through lookup by name,
 * loading and release.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "resources/catalog_fixture.h"
#include "core/types/byte_writer.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "resources/objects/resource_types.h"
#include "support/log_capture.h"

namespace {

using test::CatalogTest;

// A resource made as a local value, holding the given bytes.
template <typename T>
bool Parses(T& r, const std::string& bytes) {
    // malloc(0) may return null, so empty input still gets a one-byte block; the size handed on
    // stays 0. Parsing happens in Demand, so its result tells whether the bytes were accepted.
    void* copy = std::malloc(bytes.size() ? bytes.size() : 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(&r, copy, int(bytes.size()), false, false);
    return r.Demand() != nullptr;
}

TEST(ResourceFactory, MakesTheClassOfEachType) {
    CResourceFactory factory;
    // The last two cases compare typeid, because a dynamic_cast to the base class would succeed
    // for every resource and could not show that a type without its own class gets plain
    // CResource.
    struct SCase {
        int type;
        bool (*is)(CResource*);
    } cases[] = {
        {1005, [](CResource* r) { return dynamic_cast<CResourceItem*>(r) != nullptr; }},
        {1006, [](CResource* r) { return dynamic_cast<CResourceSpell*>(r) != nullptr; }},
        {1033, [](CResource* r) { return dynamic_cast<CResourceText*>(r) != nullptr; }},
        {1029, [](CResource* r) { return dynamic_cast<CResourceText*>(r) != nullptr; }},
        {1019, [](CResource* r) { return dynamic_cast<CResourceRaw*>(r) != nullptr; }},
        {5, [](CResource* r) { return dynamic_cast<CResourceRaw*>(r) != nullptr; }},
        {2051, [](CResource* r) { return dynamic_cast<CResourceWithValue*>(r) != nullptr; }},
        {1001, [](CResource* r) { return dynamic_cast<CResourceTileMap*>(r) != nullptr; }},
        {1014, [](CResource* r) { return dynamic_cast<CResourceStore*>(r) != nullptr; }},
        {2, [](CResource* r) { return typeid(*r) == typeid(CResource); }},
        {4242, [](CResource* r) { return typeid(*r) == typeid(CResource); }},
    };
    for (const SCase& c : cases) {
        CResource* r = factory.Create(c.type);
        EXPECT_TRUE(c.is(r)) << c.type;
        EXPECT_EQ(r->m_nType, c.type);
        delete r;
    }
    // Registering a creator for a type number changes what Create makes for it from then on.
    factory.RegisterCoreType(1, [] { return static_cast<CResource*>(new CResourceRaw()); });
    CResource* r = factory.Create(1);
    EXPECT_NE(dynamic_cast<CResourceRaw*>(r), nullptr);
    delete r;
}

TEST(ResourceTypes, SignatureTable) {
    // Several versions can be valid for one type, as with 1013, and 1014 accepts two spellings of
    // its signature. Type 1022 accepts even empty data, while 1019 takes the five bytes "VVC x"
    // but not "VVC" alone.
    struct SCase {
        int type;
        const char* bytes;
        bool parses;
    } cases[] = {
        {1009, "CRE V1.0", true},  {1009, "CRE V1.1", false}, {1010, "AREAV1.0", true}, {1011, "DLG V1.0", true},
        {1013, "GAMEV2.0", true},  {1013, "GAMEV1.1", true},  {1013, "GAMEV2.1", true}, {1013, "GAMEV1.0", false},
        {1014, "STORV1.1", true},  {1014, "STOOV1.1", true},  {1014, "STORV1.0", false}, {1015, "WMAPV1.0", true},
        {1016, "EFF V2.0", true},  {1018, "CHR V1.0", true},  {1018, "CHR V2.1", true}, {1018, "CHR V3.0", false},
        {1002, "CHUIV1  ", false} /* too short for its tables */, {1009, "CRE", false},
        {1022, "", true},          {1019, "VVC x", true},     {1019, "VVC", false},
    };
    CResourceFactory factory;
    for (const SCase& c : cases) {
        CResource* r = factory.Create(c.type);
        // Full signatures get four more bytes so that data follows them; the shorter strings are
        // left alone because their length is part of the case.
        EXPECT_EQ(Parses(*r, std::string(c.bytes) + (std::strlen(c.bytes) >= 8 ? "...." : "")), c.parses)
            << c.type << " " << c.bytes;
        delete r;
    }
}

TEST(ResourceTypes, TextsDescramble) {
    CResourceText plain;
    ASSERT_TRUE(Parses(plain, "\xFFplain text"));
    EXPECT_STREQ(plain.m_text.c_str(), "\xFFplain text");
    std::string scrambled = "\xFF\xFF";
    const std::string clear = "IF True() THEN RESPONSE #100 END";
    // XOR undoes itself, so applying the key here makes text that parsing turns back. The key
    // position counts from the first byte after the two 0xFF marks, and a single 0xFF, as in the
    // plain text above, is not a mark.
    for (size_t i = 0; i < clear.size(); ++i) scrambled += char(clear[i] ^ kTextScrambleKey[i % 64]);
    CResourceText text;
    ASSERT_TRUE(Parses(text, scrambled));
    EXPECT_EQ(std::string(text.m_text.c_str()), clear);
    EXPECT_EQ(text.m_text.GetLength(), int(scrambled.size()) - 2);
    uint8_t two[2] = {0xFF, 0xFF};
    int length = 2;
    // A text of just the two marks is valid and becomes empty; one byte is too short to hold them.
    EXPECT_TRUE(DescrambleText(two, length));
    EXPECT_EQ(length, 0);
    length = 1;
    EXPECT_FALSE(DescrambleText(two, length));
}

// Builds a 114-byte header, 56 bytes per ability and 48 per effect, each effect starting with its
// own index. The counts written and the number of effect blocks present are separate arguments, so
// a caller can make them disagree. abilityOffset changes only the stored offsets, not where the
// tables really lie.
std::string ItemBytes(uint16_t abilities, uint16_t firstEffect, uint16_t effectCount, uint16_t headerEffects,
                      int effectBlocks, uint32_t abilityOffset = 114) {
    CByteWriter w;
    w.Bytes("ITM V1  ", 8);
    w.Zeros(100 - 8);
    const uint32_t effectOffset = abilityOffset + abilities * 56u;
    w.U32(abilityOffset);
    w.U16(abilities);
    w.U32(effectOffset);
    w.U16(0);
    w.U16(headerEffects);
    for (int i = 0; i < abilities; ++i) {
        const size_t start = w.Size();
        w.Zeros(30);
        w.U16(effectCount);
        w.U16(firstEffect);
        w.Zeros(56 - (w.Size() - start));
    }
    for (int i = 0; i < effectBlocks; ++i) {
        w.U16(uint16_t(i));
        w.Zeros(46);
    }
    return test::Text(w.Data());
}

TEST(ResourceTypes, ItemAccessorsStayInsideTheData) {
    CResourceItem item;
    // Both abilities use effects 1 and 2 and the header uses effect 0, so three blocks are needed.
    // Effect 1 of ability 0 is block 1 + 1 = 2, which the index byte confirms below.
    ASSERT_TRUE(Parses(item, ItemBytes(2, 1, 2, 1, 3)));
    EXPECT_NE(item.GetAbility(1), nullptr);
    EXPECT_EQ(item.GetAbility(2), nullptr);
    EXPECT_EQ(item.GetAbilityEffectCount(0), 2);
    EXPECT_EQ(item.GetAbilityEffectCount(5), 0);
    ASSERT_NE(item.GetAbilityEffect(0, 1), nullptr);
    EXPECT_EQ(item.GetAbilityEffect(0, 1)[0], 2);
    EXPECT_EQ(item.GetAbilityEffect(0, 2), nullptr);
    EXPECT_EQ(item.GetHeaderEffectCount(), 1);
    EXPECT_NE(item.GetHeaderEffect(0), nullptr);
    // Block 1 exists, but the header claims only one effect, so the count is the limit and not the
    // data.
    EXPECT_EQ(item.GetHeaderEffect(1), nullptr);

    test::LogCapture log;
    CResourceItem shortEffects;
    EXPECT_FALSE(Parses(shortEffects, ItemBytes(2, 1, 2, 1, 2)));
    EXPECT_TRUE(log.Contains("effect table of 3 blocks lies outside the data"));
    CResourceItem badTable;
    // The offset lies far past the data and, with one ability added, also exceeds the largest
    // signed 32-bit value.
    EXPECT_FALSE(Parses(badTable, ItemBytes(1, 0, 0, 0, 0, 0x7FFFFFF0)));
    EXPECT_EQ(badTable.GetHeaderEffectCount(), -1);
    CResourceSpell spell;
    EXPECT_FALSE(Parses(spell, "SPL V1  "));
}

TEST(ResourceTypes, TileMapTablesAreChecked) {
    CByteWriter w;
    w.Bytes("WED V1.3", 8);
    w.U32(1);   // overlays
    w.U32(1);   // doors
    w.U32(32);  // overlay table
    w.U32(56);  // secondary header
    w.U32(76);  // doors
    w.U32(102); // door tile cells
    // overlay: 2 x 1 tiles at 104
    w.U16(2);
    w.U16(1);
    w.Zeros(12);
    // Offsets count from the start of the data: two tile entries of 10 bytes run from 104 to 124,
    // and the index table takes the last 4 bytes, up to 128.
    w.U32(104);
    w.U32(124);
    w.Zeros(20);  // secondary header
    w.Zeros(26);  // door
    w.Zeros(2);
    w.Zeros(20);  // tile entries
    w.Zeros(4);
    CResourceTileMap wed;
    ASSERT_TRUE(Parses(wed, test::Text(w.Data())));
    EXPECT_NE(wed.GetTileEntryAt(0, 1, 0), nullptr);
    EXPECT_EQ(wed.GetTileEntryAt(0, 2, 0), nullptr);
    EXPECT_EQ(wed.GetTileEntry(0, 2), nullptr);
    EXPECT_EQ(wed.GetOverlay(1), nullptr);
    EXPECT_NE(wed.GetDoor(0), nullptr);
    EXPECT_EQ(wed.GetDoor(1), nullptr);
    int left = 0;
    EXPECT_NE(wed.GetTileIndexTable(0, &left), nullptr);
    EXPECT_EQ(left, 4);
    std::vector<uint8_t> broken = w.Data();
    broken[8] = 9;  // nine overlays do not fit
    // Nine overlays of 24 bytes would run from 32 to 248, but the data ends at 128.
    CResourceTileMap bad;
    EXPECT_FALSE(Parses(bad, test::Text(broken)));
}

TEST_F(CatalogTest, HoldersFollowTheirName) {
    Install("override/SPWI101.spl", "SPL V1  ");
    dimmInit();
    CResourceHolder<1006> spell(CResourceName("spwi101"));
    // These 8 bytes are too short to parse as a spell, so the holder finds its resource without
    // loading it.
    EXPECT_NE(spell.GetResource(), nullptr);
    EXPECT_TRUE(spell.GetName() == CResourceName("SPWI101"));
    CResource* held = spell.GetResource();
    spell.SetName(CResourceName("SPWI101"));
    EXPECT_EQ(spell.GetResource(), held);
    spell.SetName(CResourceName("UNKNOWN"));
    EXPECT_EQ(spell.GetResource(), nullptr);
    EXPECT_FALSE(spell.GetName().IsSet());
    EXPECT_EQ(spell.DemandData(), nullptr);
    EXPECT_EQ(spell.DemandSize(), 0);
    const int before = dimmGetRegisteredCount();
    spell.SetName(CResourceName());
    // An empty name must not add an entry to the catalog.
    EXPECT_EQ(dimmGetRegisteredCount(), before);
    CCreatureFileRef creature;
    creature.SetName(CResourceName("SPWI101"));
    EXPECT_EQ(creature.GetResource(), nullptr) << "a holder looks up its own type only";
    spell.SetName(CResourceName("SPWI101"));
    // Release drops the resource but keeps the name, unlike setting an unknown name, which clears
    // both.
    spell.Release();
    EXPECT_EQ(spell.GetResource(), nullptr);
    EXPECT_TRUE(spell.GetName() == CResourceName("SPWI101"));
}

TEST_F(CatalogTest, TextResourceGivesItsText) {
    Install("override/words.2da", "2DA V1.0");
    dimmInit();
    auto* text = dynamic_cast<CResourceText*>(dimmFindResource(CResourceName("WORDS"), 1012, false));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText().c_str(), "2DA V1.0");
    dimmReleaseData(text);
    EXPECT_TRUE(text->m_text.IsEmpty());
    // No such file is installed; the last argument true is what makes this lookup give a resource
    // that can be used.
    auto* none = dynamic_cast<CResourceText*>(dimmFindResource(CResourceName("NONE"), 1012, true));
    EXPECT_TRUE(none->GetText().IsEmpty());
}

}  // namespace
