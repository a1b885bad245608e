#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "rules/rule_book.h"
#include "rules/rules_fixture.h"
#include "writers/item_writer.h"

namespace test {

// Rule tables plus item, spell and store files written by the project's writers into the
// installation's override folder; the rule book built is the active one while a test runs.
class ItemsTest : public RulesTest {
protected:
    void TearDown() override {
        SetActiveRuleBook(nullptr);
        RulesTest::TearDown();
    }
    CRuleBook& BuildActive() {
        CRuleBook& rules = Build();
        SetActiveRuleBook(&rules);
        return rules;
    }
    void Item(const std::string& name, const SItemFile& item) { InstallBytes(name + ".itm", WriteItemFile(item)); }
    void Spell(const std::string& name, const SSpellFile& spell) { InstallBytes(name + ".spl", WriteSpellFile(spell)); }
    void Store(const std::string& name, const CStoreFileContents& store, bool oldVersion = false) {
        InstallBytes(name + ".sto", WriteStoreFile(store, oldVersion));
    }
    void InstallBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
        Install("override/" + file, std::string(bytes.begin(), bytes.end()));
    }

    // An item of a type with a price, a stack size and a lore requirement.
    static SItemFile Simple(uint16_t type, uint32_t price = 100, uint16_t maxStack = 1, uint16_t lore = 0) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_nPrice = price;
        item.m_header.m_nMaxStack = maxStack;
        item.m_header.m_nLoreToIdentify = lore;
        return item;
    }
    static CItemAbility Ability(uint8_t type, uint16_t charges = 0, uint32_t flags = 0) {
        CItemAbility a;
        a.m_nType = type;
        a.m_nCharges = charges;
        a.m_dwFlags = flags;
        return a;
    }
    static CEffectBlock Effect(uint16_t opcode, uint8_t timing = 0, int32_t param1 = 0) {
        CEffectBlock e;
        e.m_nOpcode = opcode;
        e.m_nTiming = timing;
        e.m_nParam1 = param1;
        return e;
    }
};

}  // namespace test
