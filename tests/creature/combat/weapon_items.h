// Items of the item writer for the weapon tests: abilities, item files installed before the
// catalog starts, and items put into a creature's slots.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "writers/item_writer.h"

namespace weapon_items {

inline CItemAbility Ability(uint8_t type, uint8_t count = 1, uint8_t sides = 6, uint8_t launcherKind = 0,
                            int16_t bonus = 0) {
    CItemAbility a;
    a.m_nType = type;
    a.m_nDiceThrown = count;
    a.m_nDiceSides = sides;
    a.m_nLauncherRequired = launcherKind;
    a.m_nDamageBonus = bonus;
    return a;
}

class WeaponItemsTest : public test::GameTest {
protected:
    void Write(const char* name, const SItemFile& item) {
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    // The item's animation code is the first two letters of its name.
    void Item(const char* name, uint16_t type, uint32_t flags, std::vector<CItemAbility> abilities) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_animation[0] = name[0];
        item.m_header.m_animation[1] = name[1];
        item.m_abilities = std::move(abilities);
        Write(name, item);
    }
    // One of the item in the slot (emptied for no name).
    static CItemInstance* Put(CGameSprite& creature, int slot, const char* name) {
        creature.m_inventory[slot].reset();
        if (name == nullptr) return nullptr;
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        creature.m_inventory[slot].reset(item);
        return item;
    }
};

}  // namespace weapon_items
