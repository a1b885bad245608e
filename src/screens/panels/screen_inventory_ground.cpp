// The inventory's ground pile and its pages, handing the held item to another member, and the
// sounds of items taken and put down.
#include <cstdint>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "resources/text/text_table.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "screens/panels/screen_inventory.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"

namespace {

// Finds and pages the ground pile of the selected member, chooses the sounds of moved items and
// tests whether a held item can reach another member. Pile ids are cached by portrait:
// GetGroundPileId fills the cache and the page methods go through it. ResetGroundState and
// FlushGroundPiles both invalidate it, but only the latter sends resync messages. The ground
// offset counts items, not pages, and moves by the page size. Sounds are sought from the most
// specific source to the most general, ending in the built-in table.
constexpr uint32_t kStateDead = 0x800;
// 512 pixels, the vertical distance counted four thirds.
constexpr int64_t kReachSquared = 0x40000;

// A take / drop pair of sound names.
struct SSoundPair {
    const char* take;
    const char* drop;
};

// The built-in sounds by item type: the base name (a GAM_ name takes "A" and "B", an INT_12 name
// takes nothing and "1") or a pair, and engine mode 3's where it differs.
struct SBuiltInSound {
    const char* base;
    SSoundPair pair;
    // Null here and in pair3 means that engine mode 3 uses the common entry.
    const char* base3;
    SSoundPair pair3;
};

// Types not listed, and the -1 that BuiltInSound passes, take the default row. A row has either a
// base or a pair for the common case, so a null base must come with a filled pair.
SBuiltInSound BuiltInSoundOf(int type) {
    auto same = [](const char* base) { return SBuiltInSound{base, {}, nullptr, {}}; };
    switch (type) {
    case 1: return same("GAM_14");
    case 3: case 4: return same("GAM_18");
    case 5: case 31: return same("GAM_20");
    case 6: case 73: return {"GAM_18", {}, "INT_12A", {}};
    case 7: return same("GAM_22");
    case 8: return {"GAM_23", {}, nullptr, {"Z_KEY1", "Z_KEY2"}};
    case 9: return {"GAM_38", {}, nullptr, {"Z_DRINK1", "Z_DRINK2"}};
    case 10: return same("GAM_43");
    case 11: case 37: return same("GAM_25");
    case 12: return same("GAM_26");
    case 14: return same("GAM_27");
    case 15: return same("GAM_28");
    case 16: return {"GAM_29", {}, nullptr, {"Z_DAGGR1", "Z_DAGGR2"}};
    case 17: return same("GAM_30");
    case 18: return same("GAM_31");
    case 19: case 20: return same("GAM_41");
    case 21: case 25: return same("GAM_33");
    case 22: case 23: return same("GAM_34");
    case 26: case 29: return same("GAM_39");
    case 27: return {"GAM_40", {}, nullptr, {"Z_XBOW3", "Z_XBOW4"}};
    case 30: return same("GAM_32");
    case 32: return same("GAM_36");
    case 33: return {"GAM_37", {}, nullptr, {"Z_COIN1", "Z_COIN2"}};
    case 34: return {"GAM_24", {}, nullptr, {"Z_GEM2A", "Z_GEM2B"}};
    case 35: return {"GAM_39", {}, nullptr, {"Z_GEM1A", "Z_GEM1B"}};
    case 39: return same("INT_12K");
    case 40: return {nullptr, {"Z_METAL3", "Z_METAL4"}, nullptr, {}};
    case 74: return same("INT_12L");
    case 75: return same("INT_12C");
    case 76: return same("INT_12P");
    case 77: return {nullptr, {"Z_METAL7", "Z_METAL8"}, nullptr, {}};
    default: return {"GAM_21", {}, "INT_12R", {}};
    }
}

// "GAM_14" gives "GAM_14A" for take and "GAM_14B" for drop; "INT_12K" gives "INT_12K" and
// "INT_12K1".
CTextString SoundFromBase(const char* base, bool take) {
    CTextString name(base);
    if (name.Left(3) == "GAM") return name + (take ? "A" : "B");
    return take ? name : name + "1";
}

CTextString BuiltInSound(int type, uint16_t appearance, bool take) {
    // Type 2 is told apart by its appearance code, letter in the high byte and digit in the low
    // one. 0x4133 is 'A' and '3', so it takes GAM_16, in engine mode 3 as well.
    if (type == 2) {
        const char letter = char(appearance >> 8 & 0xFF), digit = char(appearance & 0xFF);
        const char* base = nullptr;
        if (letter == 'A' || letter == 'a')
            base = digit == '2' ? "GAM_15" : digit == '3' ? "GAM_16" : digit == '4' ? "GAM_17" : nullptr;
        else if (letter == 'W' || letter == 'w')
            base = "GAM_36";
        if (base != nullptr) return SoundFromBase(base, take);
        // An unrecognised appearance matches no case and so gets the default row.
        type = -1;
    }
    const SBuiltInSound row = BuiltInSoundOf(type);
    const bool mode3 = g_nEngineMode == 3;
    // The order matters: mode 3 entries override the common ones, and a pair is tried before a
    // base because the base may be null. Taking type 8 gives "Z_KEY1" in mode 3 and "GAM_23A"
    // otherwise.
    if (mode3 && row.pair3.take != nullptr) return CTextString(take ? row.pair3.take : row.pair3.drop);
    if (mode3 && row.base3 != nullptr) return SoundFromBase(row.base3, take);
    if (row.pair.take != nullptr) return CTextString(take ? row.pair.take : row.pair.drop);
    return SoundFromBase(row.base, take);
}

CGameContainer* InvFindContainer(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    // The kind is checked before the cast, so an id that names another sort of object gives null,
    // just like an unknown id.
    return object != nullptr && object->GetObjectType() == ObjectKind::kContainer ? static_cast<CGameContainer*>(object)
                                                                                  : nullptr;
}

}  // namespace

// ---- sounds ----

CTextString CScreenInventory::GetItemMoveSound(const CItemInstance& item, bool take) {
    // The item's own sounds count only in engine mode 3; an unset one falls through to the table.
    if (g_nEngineMode == 3) {
        const CResourceName own = take ? item.GetTakeSound().GetResourceName() : item.GetDropSound().GetResourceName();
        if (own.IsSet()) return own.GetText();
    }
    if (const CRuleBook* rules = GetActiveRuleBook()) {
        const CTextTable& table = rules->m_tabITEMTYPE;
        const CTextString cell = table.GetAt(CTextString(take ? "TAKESOUND" : "DROPSOUND"), DecimalText(item.GetItemType()));
        // A missing row or column reads the table's default, which names no sound.
        if (!cell.IsEmpty() && cell != "0" && cell != table.GetDefault()) return cell;
    }
    return BuiltInSound(item.GetItemType(), item.GetAnimationCode(), take);
}

void CScreenInventory::PlayItemTakeSound(const CItemInstance& item) {
    PlayInterfaceSound(GetItemMoveSound(item, true).c_str());
}

void CScreenInventory::PlayItemDropSound(const CItemInstance& item) {
    PlayInterfaceSound(GetItemMoveSound(item, false).c_str());
}

void CScreenInventory::PlayItemMoveSounds(const CItemInstance& item) {
    PlayItemTakeSound(item);
    PlayItemDropSound(item);
}

// Either pointer may be null. For a swap both are given, and the drop sound is started before the
// take sound.
void CScreenInventory::PlayItemMoveSounds(const CItemInstance* putDown, const CItemInstance* pickedUp) {
    if (putDown != nullptr) PlayItemDropSound(*putDown);
    if (pickedUp != nullptr) PlayItemTakeSound(*pickedUp);
}

// ---- the ground pile ----

int32_t CScreenInventory::GetGroundPileId(int portrait, bool force) {
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = Game();
    if (member == nullptr || game == nullptr || member->m_pArea == nullptr) return -1;
    // Force skips only this hit point test. The early -1 results up to here are not cached, so a
    // later call tries again.
    if (!force && member->GetStoredHitPoints() <= 0) return -1;
    // A portrait outside 0 to 5 still gets an answer, but it is looked up on each call.
    const bool cached = portrait >= 0 && portrait < kGroundPiles;
    if (cached && m_abGroundPileValid[portrait]) return m_anGroundPileId[portrait];
    int32_t id = game->GetOrCreateGroundPile(member->m_id);
    const CGameContainer* pile = InvFindContainer(id);
    if (pile == nullptr) {
        id = -1;
    } else if (pile->m_dwFlags & CGameContainer::kFlagLocked) {
        ShowInventoryError(kTextPileLocked);
        id = -1;
    } else if (pile->m_nTrapped != 0) {
        ShowInventoryError(pile->m_nTrapDetected != 0 ? kTextPileTrapFound : kTextPileTrapped);
        id = -1;
    }
    if (cached) {
        // A refusal is stored as -1 too, so a locked or trapped pile posts its notice once and not
        // at each query, until the cache is invalidated.
        m_anGroundPileId[portrait] = id;
        m_abGroundPileValid[portrait] = 1;
    }
    return id;
}

void CScreenInventory::ResetGroundState() {
    m_nGroundOffset = 0;
    // Only the flags are cleared. The ids keep their old values and mean nothing until their flag
    // is set again.
    for (uint8_t& valid : m_abGroundPileValid) valid = 0;
}

void CScreenInventory::SendPileResync(int32_t pileId) const {
    SendToRouter(new CMessageSetContainerItem(CItemInstance(), CMessageSetContainerItem::kAppend, 1, pileId, pileId));
}

void CScreenInventory::FlushGroundPiles() {
    for (int p = 0; p < kGroundPiles; ++p) {
        // Both tests are needed: a refused pile is marked valid but holds -1, and there is nothing
        // to resync for it.
        if (m_abGroundPileValid[p] && m_anGroundPileId[p] != -1) SendPileResync(m_anGroundPileId[p]);
        m_abGroundPileValid[p] = 0;
    }
}

int CScreenInventory::GetGroundPageSize() const {
    const CRuleBook* rules = GetActiveRuleBook();
    // 0 without a rule book, so callers must check the size before dividing by it.
    return rules != nullptr ? rules->GetItemSlotCount(kGround) : 0;
}

int CScreenInventory::GetCurrentGroundPage() const {
    const int size = GetGroundPageSize();
    return size > 0 ? m_nGroundOffset / size : 0;
}

int CScreenInventory::GetMaxGroundPage() {
    const int size = GetGroundPageSize();
    const int32_t pile = GetGroundPileId(m_nSelectedCharacter, false);
    const CVelGame* game = Game();
    if (pile == -1 || size <= 0 || game == nullptr) return 0;
    // With 6 slots, 12 items give (12 - 1) / 6 = 1, so pages 0 and 1; a 13th item opens page 2.
    const int count = game->GetContainerItemCountById(pile);
    // The last page is the one holding the last item: a full page offers no empty one after it.
    return count > 0 ? (count - 1) / size : 0;
}

void CScreenInventory::OnGroundPage(int delta) {
    const int32_t pile = GetGroundPileId(m_nSelectedCharacter, false);
    const CVelGame* game = Game();
    if (pile == -1 || game == nullptr) return;
    // With 6 slots and an offset of 6, a delta of 1 asks for 12: accepted with 13 items, refused
    // with 12, where the offset stays at 6. Going back past the start stops at 0.
    int offset = m_nGroundOffset + GetGroundPageSize() * delta;
    if (offset < 0) offset = 0;
    // Only a page that shows an item; the first page stays for an empty pile.
    if (offset == 0 || offset < game->GetContainerItemCountById(pile)) m_nGroundOffset = offset;
    RefreshCharacterTable();
}

// ---- reach ----

bool CScreenInventory::IsWithinReach(int dx, int dy) {
    // Widened to 64 bits because the square of a large map distance would overflow an int.
    // Straight up or down, 384 pixels gives 16 * 147456 / 9 = 262144, exactly the limit, and 385
    // is out of reach.
    const int64_t x = dx, y = dy;
    return x * x + (16 * y * y) / 9 <= kReachSquared;
}

bool CScreenInventory::CanReachHeldItemOwner(int portrait) const {
    // An item without an origin can go to anyone, so no test of the receiver is made here.
    if (m_nTempItemOwner == -1) return true;
    const CGameSprite* owner = GetMember(m_nTempItemOwner);
    const CGameSprite* receiver = GetMember(portrait);
    if (owner == nullptr || receiver == nullptr || owner->m_pArea == nullptr || receiver->m_pArea == nullptr) return false;
    // Only the receiver's death refuses the move; an item taken from a dead owner can still be
    // handed on.
    if (receiver->GetActiveStats().m_dwStateFlags & kStateDead) return false;
    // Positions can be compared only within one area, so this must come before the distance test.
    if (owner->m_pArea->m_resName != receiver->m_pArea->m_resName) return false;
    return IsWithinReach(owner->m_pos.x - receiver->m_pos.x, owner->m_pos.y - receiver->m_pos.y);
}
