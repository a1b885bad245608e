/*
 * Builds containers and ground piles from area records, keeps their item lists, and writes them
 * back as a record with its vertices and items, for a rebuild or for the network. Create and
 * CreatePile register the object for an id before it enters an area. Changes to the list either go
 * out as messages or are made locally; a local AddItem sets a mark, and the next AIUpdate replaces
 * the whole object with a new one made from its own record. List slots can be null, so the loops
 * here test each item before using it. In a session, only the owning machine closes such gaps.
 */
#include "world/objects/game_container.h"

#include <algorithm>
#include <cstdio>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/polygon.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/world/message_store.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/objects/resource.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/text/text_table.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "script/compiled_script.h"
#include "world/objects/area_object_common.h"
#include "world/objects/area_outline.h"
#include "world/area/game_area.h"

namespace {

CResourceName ReadName(const CContainerRecord& r, size_t offset) {
    return CResourceName(r.GetText(offset, CResourceName::kLength));
}
void WriteName(CContainerRecord& r, size_t offset, const CResourceName& name) {
    r.SetText(offset, CResourceName::kLength, name.View());
}

// A "%hi" cell: the leading decimal number as 16 bits, 0 when there is none.
uint16_t ShortCell(const CTextString& cell) {
    short value = 0;
    if (std::sscanf(cell.c_str(), "%hi", &value) != 1) return 0;
    return uint16_t(value);
}
// The 32-bit counterpart of ShortCell, again 0 when the cell has no number. It reads the flags
// column of an item table, where -1 becomes a mask with every bit set.
uint32_t IntCell(const CTextString& cell) {
    int value = 0;
    if (std::sscanf(cell.c_str(), "%d", &value) != 1) return 0;
    return uint32_t(value);
}

// An empty string counts as blank too, since the search then also finds nothing; Create relies on
// this to keep nameless containers out of the area's name table.
bool IsBlank(const std::string& name) { return name.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

CGameContainer::CGameContainer() : CGameScriptedObject(ObjectKind::kContainer) {}

CGameContainer::~CGameContainer() = default;

CGameContainer::CGameContainer(CGameArea*, const CContainerRecord& source, std::span<const CAreaVertex> vertices,
                               std::span<const CStoredItemRecord> items)
    : CGameScriptedObject(ObjectKind::kContainer) {
    CContainerRecord r = source;
    m_nContainerType = uint16_t(r.GetField(CContainerRecord::kTypeOffset, 2));
    const CPosition position{int32_t(r.GetField(CContainerRecord::kPositionOffset, 2)),
                             int32_t(r.GetField(CContainerRecord::kPositionOffset + 2, 2))};
    // 2: a pile without a box takes the search-map cell of its position.
    CRectangle box{int32_t(r.GetField(CContainerRecord::kBoxOffset, 2)),
                   int32_t(r.GetField(CContainerRecord::kBoxOffset + 2, 2)),
                   int32_t(r.GetField(CContainerRecord::kBoxOffset + 4, 2)),
                   int32_t(r.GetField(CContainerRecord::kBoxOffset + 6, 2))};
    // Only a pile with four zero edges gets a made-up box, 16 wide and 12 high. Position (100, 50)
    // gives left 96, right 111, top 48 and bottom 59, both far edges inclusive. At y 65535 the top
    // is 65532 and the bottom is held at 65535 instead of 65543.
    if (m_nContainerType == kTypePile && box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0) {
        box.left = position.x & ~0xF;
        box.right = position.x | 0xF;
        box.top = (position.y / 12) * 12;
        // The box is stored in 16 bits: a pile on the last row of cells keeps its bottom there,
        // so the record it writes builds the same pile again.
        box.bottom = std::min(box.top + 11, 0xFFFF);
    }
    // 3
    m_rBox = CRectangle{box.left, box.top, box.right + 1, box.bottom + 1};
    m_scriptName = ReadName(r, CContainerRecord::kScriptOffset);
    m_sName = std::string(r.GetText(CContainerRecord::kNameOffset, CContainerRecord::kNameSize));
    m_nLockDifficulty = int16_t(r.GetField(CContainerRecord::kLockDifficultyOffset, 2));
    m_dwFlags = r.GetField(CContainerRecord::kFlagsOffset, 4);
    m_nTrapDetection = int16_t(r.GetField(CContainerRecord::kTrapDetectionOffset, 2));
    m_nTrapRemoval = int16_t(r.GetField(CContainerRecord::kTrapRemovalOffset, 2));
    m_nTrapped = int16_t(r.GetField(CContainerRecord::kTrappedOffset, 2));
    m_nTrapDetected = int16_t(r.GetField(CContainerRecord::kTrapDetectedOffset, 2));
    m_nTrapLaunchX = int16_t(r.GetField(CContainerRecord::kTrapLaunchXOffset, 2));
    m_nTrapLaunchY = int16_t(r.GetField(CContainerRecord::kTrapLaunchYOffset, 2));
    m_nTriggerRange = int16_t(r.GetField(CContainerRecord::kTriggerRangeOffset, 2));
    m_sOwner = std::string(r.GetText(CContainerRecord::kOwnerOffset, CContainerRecord::kOwnerSize));
    m_key = ReadName(r, CContainerRecord::kKeyOffset);
    m_nBreakDifficulty = r.GetField(CContainerRecord::kBreakDifficultyOffset, 4);
    m_nLockpickString = r.GetField(CContainerRecord::kLockpickStringOffset, 4);
    // release() gives up ownership of the compiled script, so the script slot receives a raw
    // pointer. Without a script name, slot 0 is left alone.
    if (m_scriptName.IsSet()) SetScript(0, CCompiledScript::CCompiledScriptFromResource(m_scriptName).release());
    // 4: runs past their tables are dropped, as doors drop theirs (in 64 bits: the rebuild and
    // the network form reach here without the loader's checks).
    m_outline = SimplifyOutline(AreaVertexRun(vertices, r.GetRunFirst(CContainerRecord::kOutline),
                                              r.GetRunCount(CContainerRecord::kOutline)));
    // Both numbers are widened before they are added: a first index of 0xFFFFFFFF with a count of
    // 2 would wrap to 1 in 32 bits and pass the size test below.
    const uint64_t firstItem = r.GetRunFirst(CContainerRecord::kItems);
    const uint64_t itemCount = r.GetRunCount(CContainerRecord::kItems);
    // 5
    if (itemCount != 0 && firstItem + itemCount <= items.size())
        for (const CStoredItemRecord& item : items.subspan(size_t(firstItem), size_t(itemCount))) AddItemsOfRecord(item);
    // 6
    if (m_nContainerType == kTypePile) {
        // A pile is used from the middle of its box, whatever position its record gave: the box
        // 96..111 by 48..59 gives (103, 53). The icons come after the items, because
        // AddItemsOfRecord appends without refreshing them.
        m_ptUse = CPosition{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        UpdatePileIcons();
    } else {
        m_ptUse = position;
    }
}

// Unlike the record form, pileBox is taken as it is, so its right and bottom must already be
// exclusive. The new-pile mark lets IsOver accept the pile while it is still empty, until AIUpdate
// or PassTime clears the mark.
CGameContainer::CGameContainer(const CRectangle& pileBox) : CGameScriptedObject(ObjectKind::kContainer) {
    m_nContainerType = kTypePile;
    m_rBox = pileBox;
    m_ptUse = CPosition{(pileBox.left + pileBox.right) / 2, (pileBox.top + pileBox.bottom) / 2};
    m_bNewPile = 1;
}

CGameContainer* CGameContainer::CreatePile(CGameArea* area, const CRectangle& pileBox) {
    auto* pile = new CGameContainer(pileBox);
    int32_t id = -1;
    // When the id table refuses the pile, it is freed before the area has seen it and the caller
    // gets null, so the result has to be tested.
    if (GetObjectIdTable().Add(id, pile) != CObjectIdTable::kDone) {
        delete pile;
        return nullptr;
    }
    pile->AddToArea(area, pile->m_ptUse, 0, 1);
    // The object-id table announces what this player makes; the pile is announced once it stands in
    // its area, whose name its data carries.
    if (CMultiplayerMessages* messages = GetApplicationMessages()) messages->AnnounceContainer(pile->m_id);
    return pile;
}

// One stored record can stand for many items. A name starting with "T2" is loaded as a text table
// with one item a row: name in column 0, the three usage values in 1 to 3, expiry in 4 and flags
// in 5. The record's own usage, expiry and flags are then ignored. Any other name gives exactly
// one item.
void CGameContainer::AddItemsOfRecord(const CStoredItemRecord& record) {
    if (record.m_name.StartsWith("T2")) {
        CTextTable table;
        table.Load(std::string(record.m_name.View()).c_str());
        for (int row = 0; row < table.GetRowCount(); ++row) {
            auto item = std::make_unique<CItemInstance>();
            item->ConstructFromRecord(CResourceName(table.GetAtIndex(0, row)), ShortCell(table.GetAtIndex(1, row)),
                                      ShortCell(table.GetAtIndex(2, row)), ShortCell(table.GetAtIndex(3, row)),
                                      ShortCell(table.GetAtIndex(4, row)), IntCell(table.GetAtIndex(5, row)));
            m_items.push_back(std::move(item));
        }
        return;
    }
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(record.m_name, record.m_nUsage[0], record.m_nUsage[1], record.m_nUsage[2],
                              record.m_nExpiry, record.m_dwFlags);
    // Building the item may give it another name than the record asked for. The container then no
    // longer matches its source, and m_bChanged tells Create to queue it for the other machines.
    if (!(item->GetResRef() == record.m_name)) m_bChanged = true;
    m_items.push_back(std::move(item));
}

// Needs the record's run indices to fit the two spans passed with it; a run that reaches past its
// span is dropped. Returns null, with the container already freed, when the id table refuses it.
CGameContainer* CGameContainer::Create(CGameArea* area, const CContainerRecord& record,
                                       std::span<const CAreaVertex> vertices, std::span<const CStoredItemRecord> items) {
    auto* container = new CGameContainer(area, record, vertices, items);
    int32_t id = -1;
    // 7
    if (GetObjectIdTable().Add(id, container) != CObjectIdTable::kDone) {
        delete container;
        return nullptr;
    }
    container->AddToArea(area, container->m_ptUse, 0, 1);
    // A container from a record starts with all three marks clear, so the first AIUpdate neither
    // rebuilds nor removes it, and an empty pile cannot be picked.
    container->m_bRemove = 0;
    container->m_bNewPile = 0;
    container->m_bRebuild = 0;
    // 8
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // Only the host of an active session queues changed containers. The list entry is the id
    // itself cast to a pointer, so it must be cast back and never dereferenced or freed.
    if (container->m_bChanged && area != nullptr && network != nullptr && network->IsSessionActive() &&
        network->IsHost())
        area->m_lContainerSync.AddTail(reinterpret_cast<void*>(intptr_t(id)));
    // 9
    container->m_objectSpecifier.m_name = CTextString(container->m_sName.c_str());
    // A rebuild from AIUpdate comes through here as well, which enters the name again with the new
    // object's id; the old id stops being the one to look up.
    if (area != nullptr && !IsBlank(container->m_sName)) area->m_cObjectNames.SetInt(container->m_sName, id);
    return container;
}

// The inverse of the record constructor. The three outputs are replaced, not appended to. Only the
// run counts are filled in; the first indices are left to the caller, who knows where the vectors
// will sit in a larger table. AIUpdate sets both to 0.
void CGameContainer::Marshal(CContainerRecord& out, std::vector<CAreaVertex>& vertices,
                             std::vector<CStoredItemRecord>& items) const {
    out = CContainerRecord();
    out.SetText(CContainerRecord::kNameOffset, CContainerRecord::kNameSize, m_sName);
    // The use point is written as the position. For a pile this is the box centre, not the
    // position first read, but it does not move the pile, because a box that is not all zero is
    // taken as stored.
    out.SetField(CContainerRecord::kPositionOffset, 2, uint32_t(m_ptUse.x));
    out.SetField(CContainerRecord::kPositionOffset + 2, 2, uint32_t(m_ptUse.y));
    out.SetField(CContainerRecord::kTypeOffset, 2, m_nContainerType);
    out.SetField(CContainerRecord::kLockDifficultyOffset, 2, uint16_t(m_nLockDifficulty));
    out.SetField(CContainerRecord::kFlagsOffset, 4, m_dwFlags);
    out.SetField(CContainerRecord::kTrapDetectionOffset, 2, uint16_t(m_nTrapDetection));
    out.SetField(CContainerRecord::kTrapRemovalOffset, 2, uint16_t(m_nTrapRemoval));
    out.SetField(CContainerRecord::kTrappedOffset, 2, uint16_t(m_nTrapped));
    out.SetField(CContainerRecord::kTrapDetectedOffset, 2, uint16_t(m_nTrapDetected));
    out.SetField(CContainerRecord::kTrapLaunchXOffset, 2, uint16_t(m_nTrapLaunchX));
    out.SetField(CContainerRecord::kTrapLaunchYOffset, 2, uint16_t(m_nTrapLaunchY));
    out.SetField(CContainerRecord::kBoxOffset, 2, uint32_t(m_rBox.left));
    out.SetField(CContainerRecord::kBoxOffset + 2, 2, uint32_t(m_rBox.top));
    // The record keeps inclusive far edges while m_rBox is half-open, so the 1 added by the
    // constructor comes off again: 112 in memory is 111 in the record.
    out.SetField(CContainerRecord::kBoxOffset + 4, 2, uint32_t(m_rBox.right - 1));
    out.SetField(CContainerRecord::kBoxOffset + 6, 2, uint32_t(m_rBox.bottom - 1));
    WriteName(out, CContainerRecord::kScriptOffset, m_scriptName);
    out.SetField(CContainerRecord::kTriggerRangeOffset, 2, uint16_t(m_nTriggerRange));
    out.SetText(CContainerRecord::kOwnerOffset, CContainerRecord::kOwnerSize, m_sOwner);
    WriteName(out, CContainerRecord::kKeyOffset, m_key);
    out.SetField(CContainerRecord::kBreakDifficultyOffset, 4, m_nBreakDifficulty);
    out.SetField(CContainerRecord::kLockpickStringOffset, 4, m_nLockpickString);
    vertices = ToAreaVertices(m_outline);
    items.clear();
    // Null slots are skipped, so the stored items are dense and an item's place in the record can
    // be lower than its slot here.
    for (const std::unique_ptr<CItemInstance>& item : m_items)
        if (item) items.push_back(item->ToStoredRecord());
    // The counts come from the vectors just filled rather than from m_items, whose size may
    // include null slots.
    out.SetRunCount(CContainerRecord::kOutline, uint32_t(vertices.size()));
    out.SetRunCount(CContainerRecord::kItems, uint32_t(items.size()));
}

// The byte order is fixed: a one-byte length and the area name, two 16-bit counts, the record, the
// vertices, then the items. The counts come before the record so that a reader knows how much
// follows it. A container outside an area writes length 0 and no name bytes.
void CGameContainer::MarshalForNetwork(std::vector<uint8_t>& out) const {
    CContainerRecord record;
    std::vector<CAreaVertex> vertices;
    std::vector<CStoredItemRecord> items;
    Marshal(record, vertices, items);
    CByteWriter w;
    const std::string_view area = m_pArea != nullptr ? m_pArea->m_resName.View() : std::string_view();
    w.U8(uint8_t(area.size()));
    w.Bytes(reinterpret_cast<const uint8_t*>(area.data()), area.size());
    w.U16(uint16_t(vertices.size()));
    w.U16(uint16_t(items.size()));
    record.Write(w);
    for (const CAreaVertex& v : vertices) v.Write(w);
    for (const CStoredItemRecord& item : items) item.Write(w);
    out = w.Take();
}

// Whole steps of 4500 ticks (15 * 60 * 5), rounded down: 8999 ticks give 1 and 9000 give 2.
// Without a game the result is 0.
int32_t CGameContainer::CurrentHour() {
    const CVelGame* game = Game();
    const uint32_t ticks = game != nullptr ? game->GetGameTime() : 0;
    return int32_t(ticks / 15 / 60 / 5);
}

// Reading a slot can change the list, because expiry is settled here. Null means a bad index, an
// empty slot or an item that has just expired and been taken out.
CItemInstance* CGameContainer::GetItem(int index) {
    if (index < 0 || size_t(index) >= m_items.size() || !m_items[size_t(index)]) return nullptr;
    CItemInstance* item = m_items[size_t(index)].get();
    const int32_t expiry = item->GetExpiry();
    // Expiry 0 means the item does not expire. Otherwise it goes once the hour reaches expiry -
    // 255: with 300 it is still returned at hour 44 and expires at hour 45.
    if (expiry == 0 || expiry - 255 > CurrentHour()) return item;
    const CResourceName replacement = item->GetReplacementResRef();
    if (replacement.IsSet()) {
        // The replacement reuses the same object and slot, so later slot numbers stay as they
        // were.
        item->SetResRef(replacement);
        return item;
    }
    // Erasing moves the later items down by one, so a caller that walks the slots by index must
    // look at this index again or it will skip an item.
    m_items.erase(m_items.begin() + index);
    return nullptr;
}

namespace {

bool ContainerSessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

}  // namespace

void CGameContainer::CompactItems() {
    // Slot numbers are shared between the machines: only the owner renumbers them, and says so.
    const bool session = ContainerSessionActive();
    // A machine that does not own the container leaves here with the gaps still in its list and
    // its icons not refreshed.
    if (session && !IsOwnedLocally()) return;
    m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
    UpdatePileIcons();
    if (session) SendToRouter(new CMessageContainerItems(this, m_id, m_id));
}

int32_t CGameContainer::CountItemByResRef(const CResourceName& name) const {
    int32_t count = 0;
    for (const std::unique_ptr<CItemInstance>& item : m_items) {
        if (!item || !(item->GetResRef() == name)) continue;
        // Stackable items count by their first usage value, others as one each: stacks of 20 and
        // 15 under one name give 35, two unstackable items give 2.
        count += item->GetMaxStack() >= 2 ? int32_t(item->GetRawUsage(0)) : 1;
    }
    return count;
}

bool CGameContainer::HasItemOfType(uint16_t itemType) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [itemType](const auto& item) { return item && item->GetItemType() == itemType; });
}

// An item must carry every bit of the mask. With mask 6, flags 4 fail and flags 7 match, unless
// skipFlagged is set, which passes over items with bit 0. Mask 0 matches the first item that is
// not skipped.
bool CGameContainer::HasItemWithFlags(uint32_t mask, bool skipFlagged) const {
    for (const std::unique_ptr<CItemInstance>& item : m_items) {
        if (!item) continue;
        const uint32_t flags = item->GetFlags();
        if (skipFlagged && (flags & 1) != 0) continue;
        if ((flags & mask) == mask) return true;
    }
    return false;
}

// An untrapped container records the opening directly on itself, while a sprung trap is sent as a
// message. The opened trigger is not added when the trap goes off.
void CGameContainer::SpringTrapOnOpen(const CObjectSpecifier& opener) {
    if (m_nTrapped == 0) {
        AddTrigger(CScriptTrigger(kTriggerOpened, opener, 0));
        return;
    }
    SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerTrapSprung, opener, 0), m_id, m_id));
    if ((m_dwFlags & kFlagResetTrap) != 0) return;
    // Cleared before the message below is built, so that the message carries the new state. A trap
    // with the reset flag has already returned and stays set for the next opener.
    m_nTrapped = 0;
    SendToRouter(new CMessageContainerTrapState(m_dwFlags, m_nTrapped, m_nTrapDetected, m_id, m_id));
}

// Counts filled slots only, so the result can be smaller than the list and must not serve as an
// upper bound for slot numbers.
int CGameContainer::CountItems() const {
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& item) { return item != nullptr; }));
}

// Gives the first matching slot, or -1. The number holds only until the list is compacted or an
// expired item before it is erased.
int CGameContainer::FindItemByResRef(const CResourceName& name) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] != nullptr && m_items[i]->GetResRef() == name) return int(i);
    return -1;
}

// Adds up the first usage value of every gold stack, so stacks of 300 and 50 return 350. The
// stacks are emptied in place, because erasing inside the loop would invalidate it; CompactItems
// then closes the gaps where this machine may.
int32_t CGameContainer::TakeGold() {
    uint32_t sum = 0;
    const CResourceName gold(kGoldItem);
    for (std::unique_ptr<CItemInstance>& item : m_items)
        if (item && item->GetResRef() == gold) {
            sum += item->GetRawUsage(0);
            item.reset();
        }
    // Compacted as any other change of the list, so that the other machines see it.
    CompactItems();
    return int32_t(sum);
}

// Takes the first items that have a ground icon, up to kPileIcons, in list order. The code that
// changes the list directly has to call this afterwards, or the pile shows its old contents.
void CGameContainer::UpdatePileIcons() {
    if (m_nContainerType != kTypePile) return;
    m_nPileIcons = 0;
    for (const std::unique_ptr<CItemInstance>& item : m_items) {
        if (m_nPileIcons >= kPileIcons) break;
        if (!item) continue;
        const CResourceName icon = item->GetGroundIcon();
        CCellImage& image = m_aPileIcons[m_nPileIcons];
        image.m_animation.SetName(icon);
        image.SetSequence(0);
        image.SetFrame(0);
        image.ClearLock();
        // An item without an icon has filled the image but is not counted, so the next item
        // overwrites that same place and the used images stay contiguous.
        if (icon.IsSet()) ++m_nPileIcons;
    }
    // The selected character's script table would be rebuilt here; the party's UI tables do not
    // exist yet, so nothing reads it.
}

// Applies a long stretch of time at once. False means the pile has run empty and is marked for
// AIUpdate to remove; in every other case the result is true. Exactly kTicksPerDay is not yet
// enough to clear a pile.
bool CGameContainer::PassTime(int32_t ticks) {
    m_bNewPile = 0;
    m_nFlashCountdown = areaobject::FlashAfterTicks(m_nFlashCountdown, ticks);
    if (ticks <= kTicksPerDay || m_nContainerType != kTypePile || (m_dwFlags & kFlagKeptPile) != 0) return true;
    // A day-old pile keeps only what carries item flag bit 0, and what a bag in it kept.
    for (const std::unique_ptr<CItemInstance>& item : m_items)
        if (item && item->GetItemType() == kItemTypeBag) EmptyBag(*item);
    // The bags are emptied before this step because a bag without flag bit 0 is itself erased
    // here, and its name is needed to reach its store. Null slots go as well.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [](const std::unique_ptr<CItemInstance>& item) {
                                     return !item || (item->m_dwFlags & 1) == 0;
                                 }),
                  m_items.end());
    UpdatePileIcons();
    if (!m_items.empty()) return true;
    m_bRemove = 1;
    return false;
}

// Moves the flagged stock of a bag into this container and clears the bag's store. The store comes
// from one of three places: the host's cached copy, a client's local copy kept in step by
// messages, or, outside a session, a local copy that is written back at the end. Each way of
// taking the store has its matching close in the last branch.
void CGameContainer::EmptyBag(const CItemInstance& bag) {
    const CResourceName name = bag.GetResRef();
    CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    const bool host = session && network->IsHost();
    CVelGame* game = Game();
    CShop local;
    CShop* store = &local;
    if (host) {
        // The host works on its cached copy, which every machine's changes reach.
        store = game != nullptr ? game->DemandStore(name, false) : nullptr;
        // A missing game ends here too, so the host branch at the end can use game without another
        // test.
        if (store == nullptr) return;
    } else {
        local.LoadFromResource(name);
        constexpr uint32_t kBagStoreSignature = 0x524F5453u;  // "STOR"; a stale copy carries another
        if (session && local.m_nSignature != kBagStoreSignature) {
            // The host changed the bag since this copy was read: fetch its copy, else skip the bag.
            CVastelHollin* app = g_pVastelHollin;
            if (app == nullptr ||
                !app->GetMultiplayerMessages().RequestResourceFromHost(name, CStoreFileRef::kType, true, true))
                return;
            local.LoadFromResource(name);
        } else if (session) {
            SendToRouter(new CMessageDemandStore(name, -1, -1));
        }
    }
    // A store of another type is left as it is; it is still released below in a session.
    if (store->GetStoreType() == CShop::kContainerType) {
        for (int i = 0; i < store->GetStockEntryCount(); ++i) {
            const CStoreStockEntry* entry = store->GetStockEntry(i);
            // The same flag bit 0 that PassTime goes by: entries without it are lost together with
            // the bag's stock.
            if (entry == nullptr || (entry->m_dwFlags & 1) == 0) continue;
            // One append message goes out for each piece: a count of 3 sends three, and a count of
            // 0 still sends one.
            for (uint32_t n = 0; n < std::max<uint32_t>(1, entry->m_nCount); ++n) {
                CItemInstance kept;
                kept.ConstructFromRecord(entry->m_name, entry->m_nUsage[0], entry->m_nUsage[1], entry->m_nUsage[2],
                                         entry->m_nExpiry, entry->m_dwFlags);
                SendToRouter(new CMessageSetContainerItem(kept, CMessageSetContainerItem::kAppend, 0, m_id, m_id));
            }
        }
        // Every entry leaves the store; the other machines' copies follow one message an entry.
        for (int i = 0; i < store->GetStockEntryCount(); ++i) {
            const CStoreStockEntry* entry = store->GetStockEntry(i);
            // The exhausting form empties a whole entry in one message; a count from the file could
            // otherwise ask for billions of one-item removals.
            if (session && entry != nullptr) SendToRouter(new CMessageStoreRemoveItem(name, entry->m_name, 1, -1, -1));
            // Entries are marked inside the loop and pruned after it, so that the index stays in
            // step with the entries while the loop runs.
            store->MarkStockItem(i, true);
        }
        store->PruneStock();
    }
    if (host) {
        game->ReleaseStore(name);
    } else if (session) {
        SendToRouter(new CMessageReleaseStore(name, -1, -1));
    } else if (store->GetStoreType() == CShop::kContainerType) {
        // Outside a session the changes exist only in the local copy. Without this write, the next
        // load of the bag would bring its whole stock back.
        store->WriteToResource();
    }
}

// With three slots, index 1 replaces that item, while -1 or 3 appends. A null item empties a valid
// slot without shifting the others, and with an index out of range it adds nothing.
void CGameContainer::SetItem(int index, std::unique_ptr<CItemInstance> item) {
    if (index >= 0 && size_t(index) < m_items.size())
        m_items[size_t(index)] = std::move(item);
    else if (item)
        m_items.push_back(std::move(item));
    UpdatePileIcons();
    // The owner tells the other machines every change of its list.
    if (ContainerSessionActive() && IsOwnedLocally()) SendToRouter(new CMessageContainerItems(this, m_id, m_id));
}

// With send set, the list is not touched here: the item travels in a message, and slot and flag
// matter only then. Without it, the item is appended and both are ignored. The result is true on
// every path, even for a null item, so it does not tell whether anything was added.
bool CGameContainer::AddItem(std::unique_ptr<CItemInstance> item, uint8_t flag, int16_t slot, bool send) {
    if (!item) return true;
    if (send) {
        SendToRouter(new CMessageSetContainerItem(*item, slot, flag, m_id, m_id));
        return true;
    }
    m_items.push_back(std::move(item));
    // The next AIUpdate replaces this object with one under a new id, so ids and pointers kept
    // from before go stale. The pile icons are not refreshed here; the rebuilt pile sets them in
    // its constructor.
    m_bRebuild = 1;
    return true;
}

// Splits the amount into stacks: two and a half stacks' worth sends three messages, the last with
// the half. kGoldStack must be above 0 for the loop to end, and must fit the 16-bit usage value.
void CGameContainer::AddGold(uint32_t amount) {
    while (amount > 0) {
        const uint32_t stack = std::min<uint32_t>(amount, uint32_t(kGoldStack));
        CItemInstance gold;
        gold.ConstructFromRecord(CResourceName(kGoldItem), uint16_t(stack), 0, 0, 0, 0);
        SendToRouter(new CMessageSetContainerItem(gold, CMessageSetContainerItem::kAppend, 1, m_id, m_id));
        amount -= stack;
    }
}

void CGameContainer::AIUpdate() {
    // 1: a container that took an item locally is built anew from its own record, with a new id.
    if (m_bRebuild) {
        m_bRebuild = 0;
        CContainerRecord record;
        std::vector<CAreaVertex> vertices;
        std::vector<CStoredItemRecord> items;
        Marshal(record, vertices, items);
        // Marshal's vectors hold this container's entries alone, so both runs start at 0.
        record.SetRunFirst(CContainerRecord::kItems, 0);
        record.SetRunFirst(CContainerRecord::kOutline, 0);
        Create(m_pArea, record, vertices, items);
        // Falls through to the removal step in the same call, so the old object leaves the area as
        // soon as its successor has been made.
        m_bRemove = 1;
    }
    // 2
    if (m_bRemove) {
        // Nothing of this object is touched after it leaves the area, and its scripts do not run
        // in this update.
        RemoveFromArea();
        return;
    }
    // 3
    m_bNewPile = 0;
    if (m_nFlashCountdown > 0) --m_nFlashCountdown;
    ProcessScripts();
}

// The box test comes first, as the cheapest, and is half-open: with edges 96 and 112, x 111 hits
// and 112 misses. A point inside the box must also lie in the outline, but an empty outline leaves
// the decision to the box.
bool CGameContainer::IsOver(const CPosition& p) {
    if (p.x < m_rBox.left || p.x >= m_rBox.right || p.y < m_rBox.top || p.y >= m_rBox.bottom) return false;
    if ((m_dwFlags & kFlagDisabled) != 0) return false;
    // An empty pile cannot be picked, except one just made by CreatePile, which can be reached
    // before its first item arrives.
    if (m_nContainerType == kTypePile && !m_bNewPile && CountItems() == 0) return false;
    const CVelGame* game = Game();
    if (game == nullptr || !game->m_selectedGroup.FirstIsPartyMember()) return false;
    return m_outline.empty() || PointInPolygon(p, m_outline.data(), int(m_outline.size()));
}

void CGameContainer::SetFlashTimer(int16_t value) { areaobject::SetFlashTimer(*this, m_nFlashCountdown, value); }

void CGameContainer::OnGroupOrder(const CPosition& point) {
    CVelGame* game = Game();
    // 1
    if (game == nullptr || !game->TakesOrders() || (m_nContainerType == kTypePile && CountItems() == 0)) {
        CGameEntity::OnGroupOrder(point);
        return;
    }
    CSelectedGroup& group = game->m_selectedGroup;
    // Works on a copy of the ids. Only the first selected creature is named in the clicked
    // trigger; if it cannot be found, no trigger is sent but the order still goes on.
    const std::vector<int32_t> selected = group.CopyIds();
    // 2
    if (!selected.empty())
        if (CGameSprite* first = FindCreatureById(selected.front()))
            SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerClicked, first->GetObjectSpecifier(), 0), m_id,
                                                m_id));
    switch (game->m_nState) {
    case 0: {
        if (selected.empty()) return;
        // The open action names the container by id, while the walk action leads to m_ptUse, the
        // box centre for a pile.
        const CScriptAction open(CSelectedGroup::kActionOpenContainer, m_id);
        group.AddActionToAll(CScriptAction(), true, &open);
        const CScriptAction walk(CSelectedGroup::kActionMoveToPoint, m_ptUse, 0, 0);
        group.AddActionToAll(CScriptAction(), false, &walk);
        return;
    }
    case 2: {
        const bool locked = (m_dwFlags & kFlagLocked) != 0;
        // A trap is offered as a target only when it is both set and detected, so an undiscovered
        // one does not give itself away through the order. A true result hands the point to the
        // base class.
        if (areaobject::OrderLockOrTrap(*game, m_id, locked, locked, m_nTrapped != 0 && m_nTrapDetected != 0))
            CGameEntity::OnGroupOrder(point);
        return;
    }
    case 3: CGameEntity::OnGroupOrder(point); return;
    default: return;
    }
}

void CGameContainer::DebugDump(const CTextString& text, bool print) {
    if (!print) return;
    static const char* const kTypes[] = {"BAG",   "CHEST",      "DRAWER",    "PILE", "TABLE",  "SHELF",
                                         "ALTAR", "NONVISIBLE", "SPELLBOOK", "BODY", "BARREL", "CRATE"};
    // The name is bounded by its 32-byte field: it comes from an area file.
    std::printf("DEBUG DUMP: CGameContainer named %.*s\n", int(CContainerRecord::kNameSize), m_sName.c_str());
    areaobject::PrintPlace(text, *this);
    // The names are indexed by type - 1, so their order is tied to the type numbers: 2 prints
    // CHEST and 13 prints Custom 13. A longer table needs the 12 raised with it.
    if (m_nContainerType >= 1 && m_nContainerType <= 12)
        std::printf("Container Type: %s\n", kTypes[m_nContainerType - 1]);
    else
        std::printf("Container Type: Custom %d\n", int(m_nContainerType));
    areaobject::PrintLockAndTrap((m_dwFlags & kFlagLocked) != 0, int(m_nLockDifficulty),
                                 {m_key, m_nTrapped != 0, m_nTrapDetected != 0, (m_dwFlags & kFlagResetTrap) != 0,
                                  int(m_nTrapDetection), int(m_nTrapRemoval), m_scriptName, int(m_nTrapLaunchX),
                                  int(m_nTrapLaunchY)});
    std::printf("Contents:\n");
    for (const std::unique_ptr<CItemInstance>& item : m_items) {
        if (!item) continue;
        const std::string name(item->GetResRef().View());
        // Both formats take the same five arguments in the same order, the first being the 8 that
        // limits the printed name, so the choice between them only adds the IDENTIFIED text.
        std::printf(item->IsIdentified() ? "    %.*s, %d, %d, %d, IDENTIFIED\n" : "    %.*s, %d, %d, %d\n", 8,
                    name.c_str(), int(item->GetRawUsage(0)), int(item->GetRawUsage(1)), int(item->GetRawUsage(2)));
    }
}
