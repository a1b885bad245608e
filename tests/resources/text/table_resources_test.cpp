// The readers over resources found through the catalog.
#include <gtest/gtest.h>

#include "core/types/byte_writer.h"
#include "resources/catalog_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/ini_reader.h"
#include "resources/text/random_string_list.h"
#include "resources/objects/resource.h"
#include "resources/text/text_table.h"
#include "script/id_table.h"

namespace {

using test::CatalogTest;

// Builds the scrambled form of a table: two 0xFF bytes as a mark, then the text XORed with a
// 64-byte key that repeats. The key position counts from the first byte after the mark, so text
// byte 64 uses key byte 0 again. XOR undoes itself, so the same key restores the text.
std::string Scrambled(const std::string& text) {
    std::string out = "\xFF\xFF";
    for (size_t i = 0; i < text.size(); ++i) out += char(uint8_t(text[i]) ^ kTextScrambleKey[i & 63]);
    return out;
}

// Runs each reader through the catalog. Names are given without extension and in another case than
// the installed files, so the lookup has to ignore case. A load that finds nothing must leave the
// reader empty, even if it held data before.
TEST_F(CatalogTest, TablesIniListsAndIdsLoadByName) {
    Install("override/Rules.2DA", "2DA V1.0\n*\nA B\nROW1 x y\n");
    Install("override/scramble.2da", Scrambled("2DA V1.0\n0\nVALUE\nONE 1\n"));
    Install("override/Anim.ini", "[general]\nanimation_type=A\n");
    CByteWriter list;
    // A count of 2, then two pairs of numbers; the picks come from the first number of a pair,
    // here 10 or 20.
    list.U32(2);
    for (int32_t v : {10, 1, 20, 3}) list.I32(v);
    Install("override/greet.src", test::Text(list.Data()));
    Install("override/ACTION.IDS", "IDS V1.0\n3 Attack(O:Target*)\n0x10 Wait(I:Seconds*)\n");
    dimmInit();

    CTextTable rules;
    rules.Load("rules");
    EXPECT_STREQ(rules.GetAt("B", "row1"), "y");
    EXPECT_STREQ(rules.GetAt("B", "nothing"), "*");
    CTextTable scrambled;
    scrambled.Load("SCRAMBLE");
    // A readable 1 here shows that the text was unscrambled before it was parsed.
    EXPECT_EQ(scrambled.GetIntAt(0, 0), 1);
    CTextTable variant;
    variant.LoadVariant("RULES");
    EXPECT_STREQ(variant.GetAtIndex(0, 0), "x y");
    CTextTable missing;
    missing.Load("NOSUCH");
    EXPECT_EQ(missing.GetRowCount(), 0);
    EXPECT_STREQ(missing.GetAt("A", "ROW1"), "");
    // A table read again from another name drops what it held.
    rules.Load("NOSUCH");
    EXPECT_STREQ(rules.GetAt("B", "ROW1"), "");

    CIniReader ini;
    EXPECT_EQ(ini.Load("ANIM"), 1);
    EXPECT_STREQ(ini.FindValue("GENERAL", "Animation_Type")->m_value, "A");
    EXPECT_EQ(ini.Load("NOSUCH"), 0);
    EXPECT_EQ(ini.GetSectionCount(), 0u);

    CRandomStringList strings;
    EXPECT_EQ(strings.Load("GREET"), 2);
    EXPECT_EQ(strings.PickFor(0x7FFF), 20);
    EXPECT_EQ(strings.Load("NOSUCH"), 0);

    std::unique_ptr<CIdTable> ids = CIdTable::CIdTableFromResource("action");
    ASSERT_EQ(ids->GetCount(), 2u);
    EXPECT_FALSE(ids->IsIndexed());
    EXPECT_STREQ(ids->FindById(16)->m_name, "Wait");
    CIdTable indexed;
    indexed.Load("ACTION", true);
    EXPECT_TRUE(indexed.IsIndexed());
    EXPECT_EQ(indexed.FindBySymbol("attack", false)->m_id, 3);
    indexed.Load("", true);
    EXPECT_EQ(indexed.GetCount(), 0u);
    EXPECT_EQ(indexed.FindById(3), nullptr);
}

}  // namespace
