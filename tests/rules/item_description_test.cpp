// The usability text of item descriptions and the item table the UI scripts read.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "rules/items_fixture.h"
#include "rules/item_instance.h"

namespace {

using test::ItemsTest;

// Writes item files with chosen restrictions and compares the description text built from them.
// The order matters: Texts() and UsableBy() supply the data, BuildActive() builds the rules over
// it, and Describe() then makes an item and returns its text.
class DescriptionTest : public ItemsTest {
protected:
    // Engine texts named by what they stand for.
    void Texts(std::vector<std::pair<int32_t, std::string>> extra = {}) {
        std::vector<std::pair<int32_t, std::string>> texts = {
            {1, "A sword."},        {2, "Blade"},           {0xF004CA, "NOTUSE"}, {0xF004CC, "USE"},
            {0xF0050A, "NOBODY"},   {0xF00387, "CG"},       {0xF00386, "CE"},     {0xF00388, "CN"},
            {0xF0045E, "NE"},       {0xF00439, "LE"},       {0xF0045F, "NG"},     {0xF0043A, "LG"},
            {0xF004C7, "TN"},       {0xF0043B, "LN"},       {0xF00343, "BARD"},   {0xF0038D, "CLERIC"},
            {0xF003C7, "DRUID"},    {0xF0052E, "DRUID2"},   {0xF00461, "FIGHTER"}, {0xF0050B, "MAGE"},
            {0xF00459, "MONK"},     {0xF0046D, "PALADIN"},  {0xF0047E, "RANGER"}, {0xF004BF, "THIEF"},
            {0xF00428, "K4000"},    {0xF00424, "K40"},      {0xF00425, "K80"},    {0xF003CA, "HUMAN"},
            {0xF003C9, "ELF"},      {7, "Only the chosen"}, {8, "Not the wicked"}};
        // An extra text with a known id replaces the default, and others are appended, so a test
        // can change the length of one line and keep the rest.
        for (auto& e : extra) {
            bool replaced = false;
            for (auto& t : texts)
                if (t.first == e.first) {
                    t.second = e.second;
                    replaced = true;
                }
            if (!replaced) texts.push_back(e);
        }
        Strings(texts);
    }
    // The usability bits name those who may not use the item. The kit mask is split into four
    // bytes, highest first: 0x4040 becomes 0, 0, 0x40 and 0x40.
    void UsableBy(const std::string& name, uint32_t usability, uint32_t kits,
                  std::vector<CEffectBlock> restrictions = {}) {
        SItemFile item = Simple(20);
        item.m_header.m_dwUsability = usability;
        item.m_header.m_nKitUsability1 = uint8_t(kits >> 24);
        item.m_header.m_nKitUsability2 = uint8_t(kits >> 16);
        item.m_header.m_nKitUsability3 = uint8_t(kits >> 8);
        item.m_header.m_nKitUsability4 = uint8_t(kits);
        item.m_header.m_nUnidentifiedName = 2;
        item.m_header.m_nIdentifiedName = 2;
        item.m_header.m_nIdentifiedDescription = 1;
        item.m_headerEffects = std::move(restrictions);
        Item(name, item);
    }
    std::string Describe(const char* name) {
        CItemInstance item;
        item.ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 1);
        return item.BuildDescription().c_str();
    }
    // The power chooses the list the text belongs to: 1 for those who may use the item, 0 for
    // those who may not. m_nSpecial holds the id of the text.
    static CEffectBlock Restriction(uint8_t power, int32_t text) {
        CEffectBlock e;
        e.m_nOpcode = CEffectBlock::kUsabilityOpcode;
        e.m_nPower = power;
        e.m_nSpecial = text;
        return e;
    }
};

TEST_F(DescriptionTest, TheShorterListIsShown) {
    Texts();
    UsableBy("CHAOS", 0x01, 0);
    // 0x80 is the cleric and 0x100 the cleric / mage pair. Once the mage bit 0x40000 is set as
    // well, as in the next item, the pair gets no line of its own because both halves are listed.
    UsableBy("CLERICS", 0x80 | 0x100, 0);
    UsableBy("CLMAGE", 0x80 | 0x40000 | 0x100, 0);
    // With the whole mask set, one line saying nobody replaces the long list. With no bits set, as
    // in the item after it, there is no text at all.
    UsableBy("NOBODY", 0xFFFFFFFF, 0x4000);
    UsableBy("ANYONE", 0, 0);
    UsableBy("HUMANS", 0x1000000, 0);
    BuildActive();
    EXPECT_EQ(Describe("CHAOS"), "NOTUSE\nCG\nCE\nCN");
    EXPECT_EQ(Describe("CLERICS"), "NOTUSE\nCLERIC\nCLERIC / MAGE");
    EXPECT_EQ(Describe("CLMAGE"), "NOTUSE\nCLERIC\nMAGE");
    EXPECT_EQ(Describe("NOBODY"), "NOTUSE\nNOBODY");
    EXPECT_EQ(Describe("ANYONE"), "");
    EXPECT_EQ(Describe("HUMANS"), "NOTUSE\nELF");  // the race row's first bit has the elf text here
    EXPECT_EQ(Describe("NOSUCH"), "");
}

TEST_F(DescriptionTest, UsableListsWithSpecialistMages) {
    // A long kit text makes the not-usable list the longer one, so the usable list shows.
    Texts({{0xF00428, std::string(400, 'x')}});
    // Clerics and the kits 0x4000 and 0x40 are shut out. The 400-character text belongs to 0x4000,
    // which makes the not-usable list far longer than the usable one.
    UsableBy("SPECIAL", 0x80, 0x4000 | 0x40);
    BuildActive();
    const std::string text = Describe("SPECIAL");
    // rfind with position 0 looks at the start of the text alone, so a result of 0 means that it
    // begins with this list.
    EXPECT_EQ(text.rfind("USE\nBARD\nDRUID\nFIGHTER\nMONK\nPALADIN\nRANGER\nDRUID2\nTHIEF\nCLERIC / K80\n", 0), 0u) << text;
    EXPECT_EQ(text.find("\nMAGE\n"), std::string::npos);  // the mage alone only without the 0x4000 kit bit
    EXPECT_NE(text.find("\nK80 / THIEF"), std::string::npos);
    EXPECT_EQ(text.find("K40\n"), std::string::npos);  // a kit that may not use it is not usable
}

TEST_F(DescriptionTest, EqualLengthsShowTheUsableListUnlessRestricted) {
    // With U = 0x01 the usable list is 19 lines, three of them joined (" / "): 28 characters when
    // its texts are empty. The not-usable list is three lines and the chaotic-good text.
    std::vector<std::pair<int32_t, std::string>> empty;
    // Blanks the texts of both lists except chaotic good, so the lengths come from line breaks and
    // separators: 19 breaks + 3 * 3 characters of " / " = 28.
    for (int32_t r : {0xF0045E, 0xF00439, 0xF0045F, 0xF0043A, 0xF004C7, 0xF0043B, 0xF00343, 0xF0038D, 0xF003C7,
                      0xF0052E, 0xF00461, 0xF0050B, 0xF00459, 0xF0046D, 0xF0047E, 0xF004BF, 0xF00386, 0xF00388})
        empty.push_back({r, ""});
    auto equal = empty;
    // 25 characters + 3 line breaks = 28, a tie with the usable list.
    equal.push_back({0xF00387, std::string(25, 'g')});
    Texts(equal);
    UsableBy("EVEN", 0x01, 0);
    UsableBy("EVENFX", 0x01, 0, {Restriction(0, 0)});
    BuildActive();
    EXPECT_EQ(Describe("EVEN").rfind("USE\n", 0), 0u);
    // The restriction effect tips the tie to the not-usable list. The two breaks at the end stand
    // before the blanked lines for chaotic evil and chaotic neutral.
    EXPECT_EQ(Describe("EVENFX"), "NOTUSE\n" + std::string(25, 'g') + "\n\n");
}

TEST_F(DescriptionTest, ShorterByOneShowsTheNotUsableList) {
    std::vector<std::pair<int32_t, std::string>> empty;
    for (int32_t r : {0xF0045E, 0xF00439, 0xF0045F, 0xF0043A, 0xF004C7, 0xF0043B, 0xF00343, 0xF0038D, 0xF003C7,
                      0xF0052E, 0xF00461, 0xF0050B, 0xF00459, 0xF0046D, 0xF0047E, 0xF004BF, 0xF00386, 0xF00388})
        empty.push_back({r, ""});
    // One character less than in the tie: 24 + 3 = 27 against 28, so the not-usable list is the
    // shorter one and is shown without a restriction effect.
    empty.push_back({0xF00387, std::string(24, 'g')});
    Texts(empty);
    UsableBy("UNEVEN", 0x01, 0);
    BuildActive();
    EXPECT_EQ(Describe("UNEVEN").rfind("NOTUSE\n", 0), 0u);
}

TEST_F(DescriptionTest, RestrictionEffectsAndTheItemUseTable) {
    Texts();
    // An effect of power 1 decides the result: its text takes the place of the alignment list, and
    // the power 0 text beside it is not shown.
    UsableBy("CHOSEN", 0x01, 0, {Restriction(1, 7), Restriction(0, 8)});
    UsableBy("WICKED", 0, 0, {Restriction(0, 8)});
    UsableBy("NAMED", 0x01, 0);
    UsableBy("NAMED2", 0, 0);
    // Rows are keyed by the item's resource name. The named user replaces the list that NAMED
    // would get from its 0x01 bit.
    Table("ITEM_USE", "0", "USER FLAG", {"NAMED ALDRIC 2", "NAMED2 BRENNA 2"});
    BuildActive();
    EXPECT_EQ(Describe("CHOSEN"), "USE\nOnly the chosen");
    EXPECT_EQ(Describe("WICKED"), "NOTUSE\nNot the wicked");
    EXPECT_EQ(Describe("NAMED"), "USE\nALDRIC");
    EXPECT_EQ(Describe("NAMED2"), "USE\nBRENNA");  // no restrictions: the user text at the end
}

TEST_F(DescriptionTest, ScriptsReadTheItemTable) {
    Texts();
    UsableBy("BLADE", 0x01, 0);
    SItemFile bag = Simple(36);
    bag.m_header.m_icon = CResourceName("IBAG01");
    bag.m_header.m_descriptionIcon = CResourceName("CBAG01");
    Item("BAG", bag);
    SItemFile wand = Simple(35);
    wand.m_abilities = {Ability(3, 12)};
    Item("WAND", wand);
    Item("ARROWS", Simple(5, 1, 40));
    Table("NOCHARGE", "*", "V", {"WAND 1"});
    // The rules are rebuilt after the mode is set and the items are made anew inside the loop, so
    // nothing carries over from mode 1 to mode 3.
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        BuildActive();
        CItemInstance blade, bagItem, wandItem, arrows;
        blade.ConstructFromRecord(CResourceName("BLADE"), 1, 0, 0, 0, 1);
        bagItem.ConstructFromRecord(CResourceName("BAG"), 1, 0, 0, 0, 0);
        wandItem.ConstructFromRecord(CResourceName("WAND"), 9, 0, 0, 0, 1);
        arrows.ConstructFromRecord(CResourceName("ARROWS"), 25, 0, 0, 0, 1);
        for (CItemInstance* item : {&blade, &bagItem, &wandItem, &arrows}) {
            // The item table is left on top of the stack; lua_setglobal pops it and stores it
            // under the item's resource name, which the script below uses as a variable.
            item->PushItemTable(L);
            lua_setglobal(L, item->GetResRef().GetText().c_str());
        }
        Script(mode == 3 ? "engine_mode_three = true" : "engine_mode_three = false");
        // Mode 3 gives the plain description, while mode 1 adds a blank line and the usability
        // text. The wand has a NOCHARGE row: its usages are absent in mode 3 but still 9 in mode
        // 1. A single blade reports count 0, whereas the stack of arrows reports 25.
        Script(R"(
            assert(BLADE.name == "Blade", BLADE.name)
            assert(BLADE.res == "BLADE" and BLADE.count == 0 and BLADE.identified == 1 and BLADE.isBag == 0)
            if engine_mode_three then
                assert(BLADE.description == "A sword.", BLADE.description)
                assert(WAND.usages == nil)
            else
                assert(BLADE.description == "A sword.\n\nNOTUSE\nCG\nCE\nCN", BLADE.description)
                assert(WAND.usages == 9)
            end
            assert(BAG.isBag == 1 and BAG.icon == "IBAG01" and BAG.descPicture == "CBAG01")
            assert(BAG.identified == 1 and BAG.tint == "")
            assert(ARROWS.count == 25 and ARROWS.usages == 0)
        )");
    }
}

}  // namespace
