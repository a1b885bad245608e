/*
 * Checks the registry that ties downloadable packs to the content they bring, first on registries
 * of its own and then on the shared one behind DlcRegistry(). Packs are added in order and
 * numbered from 1, content entries refer to a pack by that number, and the DLC settings can switch
 * a pack off. Lua scripts fill the same shared registry, so the tests on it need it empty at the
 * start.
 */
#include <gtest/gtest.h>

#include "resources/catalog_fixture.h"
#include "core/settings/options_store.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/resource_catalog.h"
#include <climits>

namespace {

using test::CatalogTest;

TEST(DlcRegistry, GrowsAsTheArrayRulesSay) {
    CDlcRegistry registry;
    std::vector<int> capacities;
    for (int i = 0; i < 10; ++i) {
        registry.AddDlc(("pack" + std::to_string(i)).c_str(), "", i, 0, "", "");
        capacities.push_back(registry.GetCapacity());
    }
    // The first record makes room for 1; after that a full array grows by 4 at these sizes, at the
    // 2nd, 6th and 10th record.
    EXPECT_EQ(capacities, (std::vector<int>{1, 5, 5, 5, 5, 9, 9, 9, 9, 13}));
    EXPECT_EQ(registry.GetCount(), 10);
    EXPECT_EQ(registry.GetRecord(1)->m_nDisplayName, 0);
    EXPECT_EQ(registry.GetRecord(10)->m_nDisplayName, 9);
    EXPECT_EQ(registry.GetRecord(0), nullptr);
    EXPECT_EQ(registry.GetRecord(11), nullptr);
    CDlcRecord r;
    r.m_sName = "placed";
    // SetRecordAt counts from 0, unlike GetRecord: index 14 gives 15 records, and the gap from
    // index 10 to 13 is filled with empty ones.
    registry.SetRecordAt(14, r);
    EXPECT_EQ(registry.GetCount(), 15);
    EXPECT_TRUE(registry.GetRecord(12)->m_sName.IsEmpty());
    registry.Clear();
    EXPECT_EQ(registry.GetCapacity(), 0);
}

TEST(DlcRegistry, NamesAndContent) {
    CDlcRegistry registry;
    registry.AddDlc("MixedCase", "t", 5, 1, "a", "b");
    EXPECT_NE(registry.FindByName("MIXEDCASE"), nullptr);
    EXPECT_EQ(registry.FindByName("other"), nullptr);
    registry.AddContent("Zeta", 1);
    registry.AddContent("alpha", 1);
    registry.AddContent("Beta", -1);
    ASSERT_NE(registry.FindContent("Zeta"), nullptr);
    EXPECT_EQ(registry.FindContent("zeta"), nullptr);
    EXPECT_EQ(registry.FindContent("Beta")->m_nRecord, -1);
    EXPECT_LT(CDlcRegistry::CompareContentNames("Z", "a"), 0);
    EXPECT_LT(CDlcRegistry::CompareContentNames("a", "ab"), 0);
    // Bytes compare as unsigned: 0xC3 is 195 and sorts after z (122), where a signed char would
    // make it negative.
    EXPECT_GT(CDlcRegistry::CompareContentNames("\xC3", "z"), 0);
    EXPECT_EQ(CDlcRegistry::CompareContentNames("same", "same"), 0);
}

TEST_F(CatalogTest, EnabledContentFollowsTheDlcSetting) {
    DlcRegistry().AddDlc("Pack1", "", 0, 0, "", "");
    DlcRegistry().AddDlc("", "", 0, 0, "", "");
    DlcRegistry().AddContent("inPack", 1);
    DlcRegistry().AddContent("noPack", -1);
    DlcRegistry().AddContent("unnamed", 2);
    EXPECT_TRUE(IsDlcEnabled("inPack"));
    EXPECT_FALSE(IsDlcEnabled("noPack"));
    EXPECT_FALSE(IsDlcEnabled("unnamed"));
    EXPECT_FALSE(IsDlcEnabled("unregistered"));
    EXPECT_TRUE(HasDlc("pack1"));
    SetOption("DLC", "Pack1", "2");
    // A pack without a setting counts as enabled, 1 enables it too, and 2 turns it off along with
    // its content.
    EXPECT_FALSE(IsOptionDlcEnabled("Pack1"));
    EXPECT_FALSE(IsDlcEnabled("inPack"));
    SetOption("DLC", "Pack1", "1");
    EXPECT_TRUE(IsDlcEnabled("inPack"));
}

TEST_F(CatalogTest, DlcScriptFunctionsCheckTheirArguments) {
    dimmInit();
    Script("Velmora_AddDLC('P', 'x', 7.9, -2.5, 'y', 'z') Velmora_AddDLCContent('c', 1.7)");
    ASSERT_EQ(DlcRegistry().GetCount(), 1);
    EXPECT_EQ(DlcRegistry().GetRecord(1)->m_nDisplayName, 7);
    // Fractions are cut toward zero, so -2.5 gives -2 and not -3.
    EXPECT_EQ(DlcRegistry().GetRecord(1)->m_nValue, -2);
    EXPECT_EQ(DlcRegistry().FindContent("c")->m_nRecord, 1);
    Script("ok = pcall(Velmora_AddDLCContent, {}, 1)  assert(not ok)  ok = pcall(Velmora_AddDLC)  assert(not ok)");
    Script("Velmora_AddDLCContent('huge', 1e300)");
    // The value is held to the int range, since converting a double that does not fit is undefined
    // in C++.
    EXPECT_EQ(DlcRegistry().FindContent("huge")->m_nRecord, INT_MAX);
}

}  // namespace
