// Stores: loading and writing back, stock changes, restocking and prices.
#include "rules/shop.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>


#include "platform/engine_log.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"

namespace {

// Holds one store's contents in memory, from parsing the resource to writing it back, and computes
// what the store pays and charges. Stock is a list addressed by position: adding an item merges it
// into an entry or appends one, while taking an item only fills in the instance, and a separate
// call lowers the count. Used-up entries stay until they are pruned, which shifts later positions,
// so an index must not be kept across pruning. Containers share this code but follow stricter
// merging and looser price rules. Prices and expiry depend on the active rule book and its game
// clock.
constexpr int kStoreType = 1014;
// Converts game time to hours for both expiry and restocking.
constexpr uint32_t kTicksPerHour = 4500;

// value x percent / 100 at the store's floor (1 gold, nothing for a container), saturating at the
// largest price rather than wrapping.
uint32_t StorePrice(uint64_t value, uint64_t percent, bool container) {
    uint64_t product = 0;
    // A product too large for 64 bits takes the maximum, which the clamp below then lowers to the
    // largest 32-bit price.
    const uint64_t answer = __builtin_mul_overflow(value, percent, &product) ? UINT64_MAX : product / 100;
    // The division rounds down before the floor applies: 1 gold at 50 percent becomes 0, and is
    // then raised to 1 in a shop but stays 0 in a container.
    return uint32_t(std::clamp<uint64_t>(answer, container ? 0 : 1, UINT32_MAX));
}

// Without a rule book or a game the time is 0, so nothing with an expiry hour above 0 runs out and
// restocking sees no time pass.
uint32_t GameTime() {
    const CRuleBook* rules = GetActiveRuleBook();
    return rules && rules->GetGame() ? rules->GetGame()->GetGameTime() : 0;
}

uint32_t Word(const char bytes[4]) {
    // Lowest byte first. The casts to unsigned bytes keep a byte of 0x80 or more from spreading
    // its sign over the higher ones.
    return uint32_t(uint8_t(bytes[0])) | (uint32_t(uint8_t(bytes[1])) << 8) | (uint32_t(uint8_t(bytes[2])) << 16) |
           (uint32_t(uint8_t(bytes[3])) << 24);
}

// Rounds up, so a partly filled unit still counts as one: 7 by 5 gives 2. A divisor of 0 returns
// the first number unchanged.
uint32_t CeilDiv(uint32_t a, uint32_t b) { return b ? (a + b - 1) / b : a; }

// The units of a stackable item; 1 for others.
uint32_t StackSize(const CItemInstance& item) { return item.IsStackable() ? item.m_nUsage[0] : 1; }

bool HasCharges(const CItemInstance& item, int ability) { return item.GetAbilityMaxCharges(ability) > 0; }

}  // namespace

CShop::CShop() = default;
CShop::~CShop() = default;

void CShop::ConstructFromResRef(const CResourceName& name) { LoadFromResource(name); }

// Empties the four lists only; the name, the header bytes and the version fields keep their
// values.
void CShop::Clear() {
    m_contents.m_stock.clear();
    m_contents.m_purchased.clear();
    m_contents.m_drinks.clear();
    m_contents.m_cures.clear();
}

void CShop::LoadFromResource(const CResourceName& name) {
    Clear();
    // The name is set before the resource is looked up, so a store whose resource is missing still
    // carries it, with empty lists.
    m_name = name;
    CResource* resource = dimmFindResource(name, kStoreType, false);
    // The bytes only: the typed resource parses the newer version alone, and the store reads both.
    const uint8_t* data = resource ? dimmLoadRaw(resource) : nullptr;
    if (!data) return;
    const std::span<const uint8_t> bytes(data, size_t(resource->m_nSize));
    // Files too short to hold the signature or version read as 0 there instead of reading past the
    // end.
    m_nSignature = bytes.size() >= 4 ? Word(reinterpret_cast<const char*>(bytes.data())) : 0;
    m_nVersion = bytes.size() >= 8 ? Word(reinterpret_cast<const char*>(bytes.data() + 4)) : 0;
    m_bFromFolder = resource->m_nFolder != -1;
    // Parsing goes into a local copy that is moved in only on success, so a damaged file leaves
    // the store empty and never half filled.
    CStoreFileContents contents;
    std::string error;
    if (!ReadStoreFile(bytes, name.GetText().c_str() + std::string(".STO"), contents, error)) {
        EngineLog("%s", error.c_str());
        return;
    }
    m_contents = std::move(contents);
}

CResourceName CShop::GetHeaderName(size_t fileOffset) const {
    constexpr size_t kLength = CResourceName::kLength;
    // The offset counts from the start of the file, while the stored header begins at
    // kHeaderBlockStart. The first test has to come first, because the subtraction is unsigned and
    // would wrap for smaller offsets.
    if (fileOffset < store_file::kHeaderBlockStart ||
        fileOffset - store_file::kHeaderBlockStart + kLength > store_file::kHeaderBlockSize)
        return CResourceName();
    const char* at = reinterpret_cast<const char*>(m_contents.m_header + (fileOffset - store_file::kHeaderBlockStart));
    // A name that fills the whole field has no terminating zero, so the length is bounded.
    return CResourceName(std::string_view(at, strnlen(at, kLength)));
}

bool CShop::WriteToResource() {
    if (!m_name.IsSet()) return false;
    CResource* resource = dimmFindResource(m_name, kStoreType, true);
    if (!resource) return false;
    std::vector<uint8_t> bytes = WriteStoreFile(m_contents);
    dimmSetResourceData(resource, bytes.data(), int(bytes.size()), true, false);
    return true;
}

void CShop::TagStoreResource(const CResourceName& name) {
    CResource* resource = dimmFindResource(name, kStoreType, false);
    // Only a resource in folder 0 is marked; any other is left alone.
    if (!resource || resource->m_nFolder != 0) return;
    // The raw bytes: an untouched "V1.0" copy, which the typed resource does not parse, is the one
    // a client most needs marked.
    const uint8_t* data = dimmLoadRaw(resource);
    // At least four bytes are needed because the mark replaces the fourth, the last one of the
    // signature.
    if (!data || resource->m_nSize < 4) return;
    // The bytes may be a read-only view of the file: the tagged copy replaces them.
    std::vector<uint8_t> bytes(data, data + resource->m_nSize);
    bytes[3] = 'O';
    dimmSetResourceData(resource, bytes.data(), int(bytes.size()), true, false);
    // Set again after the data is replaced, so the resource still counts as folder 0 the next time
    // this runs.
    resource->m_nFolder = 0;
}

// Merges into the first entry that fits, or appends a new one, and returns its position. An item
// without a name also returns 0, so the caller has to check the name before trusting the index.
int CShop::AddItem(const CItemInstance& item) {
    if (!item.GetResRef().IsSet()) return 0;
    const bool container = GetStoreType() == kContainerType;
    const uint16_t type = item.GetItemType();
    const bool unitOfOne = type == 11 || (type == 9 && item.IsStackable());
    for (size_t i = 0; i < m_stock.size(); ++i) {
        CStoreStockEntry& e = m_stock[i];
        if (!(e.m_name == item.GetResRef())) continue;
        if (container) {
            // A container keeps items with different flags or charges apart, so each comes out as
            // it went in. A shop merges by name alone.
            if (e.m_dwFlags != item.m_dwFlags) continue;
            bool same = true;
            for (int a = 0; a < 3; ++a)
                if (HasCharges(item, a) && item.m_nUsage[a] != std::max<uint16_t>(e.m_nUsage[a], 1)) same = false;
            if (!same) continue;
        }
        // An infinite entry absorbs the item without changing its count or expiry.
        if (!e.IsInfinite()) {
            uint32_t a = 1, b = 1;
            if (item.IsStackable()) {
                // A stack is converted into units of the entry's size, rounded up: 45 pieces added
                // to an entry with 20 per unit raise the count by 3.
                a = StackSize(item);
                b = std::max<uint32_t>(e.m_nUsage[0], 1);
            }
            if (unitOfOne) e.m_nUsage[0] = 1;
            e.m_nCount += CeilDiv(a, b);
            // The merged entry keeps the smaller expiry value of the two.
            e.m_nExpiry = std::min(e.m_nExpiry, item.m_nExpiry);
        }
        return int(i);
    }
    CStoreStockEntry e;
    e.m_name = item.GetResRef();
    e.m_nExpiry = item.m_nExpiry;
    e.m_dwFlags = item.m_dwFlags;
    uint32_t unit = 1;
    // Stackable items without a price are stocked by full stacks outside containers: 45 pieces
    // with a maximum stack of 20 become 3 units. All others start from a unit of 1.
    if (!container && item.IsStackable() && item.GetPrice() == 0) unit = item.GetMaxStack();
    e.m_nUsage[0] = uint16_t(unit);
    e.m_nCount = CeilDiv(StackSize(item), std::max<uint32_t>(unit, 1));
    // A container stores the charges the item has left, a shop stores full charges, so a used item
    // is sold on as a fresh one.
    for (int a = 0; a < 3; ++a)
        if (HasCharges(item, a)) e.m_nUsage[a] = container ? item.m_nUsage[a] : uint16_t(item.GetAbilityMaxCharges(a));
    // Runs after the charges are copied, because it has to overwrite the first usage. These types
    // are counted piece by piece, with at least one.
    if (unitOfOne) {
        e.m_nUsage[0] = 1;
        e.m_nCount = std::max<uint32_t>(1, StackSize(item));
    }
    e.m_nSaleText = -1;
    m_stock.push_back(e);
    return int(m_stock.size() - 1);
}

int CShop::AddItemWithOptions(const CItemInstance& item, uint32_t options) {
    const int index = AddItem(item);
    // The name is checked again because AddItem answers 0 for a nameless item, which would
    // otherwise alter the first entry.
    if ((options & 2) && item.GetResRef().IsSet() && !IsOutOfRange(index)) {
        CStoreStockEntry& e = m_stock[size_t(index)];
        // Option bit 1 has an effect only together with bit 2. Without it the count is replaced,
        // not increased, by the item's second usage divided by the unit size.
        if (options & 1) e.m_dwInfinite |= 1;
        else e.m_nCount = item.m_nUsage[1] / std::max<uint32_t>(e.m_nUsage[0], 1);
    }
    return index;
}

// Fills in the item but leaves the count alone, except when it has expired; MarkStockItem does the
// lowering.
bool CShop::TakeItem(int index, CItemInstance& item, int32_t& saleText) {
    saleText = -1;
    // A count of 0 is refused even for an infinite entry.
    if (IsOutOfRange(index) || m_stock[size_t(index)].m_nCount == 0) return false;
    const CStoreStockEntry entry = m_stock[size_t(index)];
    item.SetResRef(entry.m_name);
    item.RebuildUsabilityEffects();
    // Expiry values from 256 on hold an hour plus 255, so 300 expires once hour 45 is reached.
    // Smaller values are not checked here.
    if (entry.m_nExpiry >= 256 && GameTime() / kTicksPerHour >= uint32_t(entry.m_nExpiry - 255)) {
        const CResourceName replacement = item.GetReplacementResRef();
        // With nothing to turn into, the expired unit is dropped and the list pruned, so positions
        // may have shifted when this returns false. The item has already been given the expired
        // name by then.
        if (!replacement.IsSet()) {
            MarkStockItem(index, false);
            PruneStock();
            return false;
        }
        item.SetResRef(replacement);
        item.m_nExpiry = 0;
        item.RebuildUsabilityEffects();
    }
    if (!item.GetResRef().IsSet()) return false;
    item.m_nExpiry = entry.m_nExpiry;
    item.m_dwFlags = entry.m_dwFlags;
    // Sets the identified flag for items that need no lore and for goods from infinite stock.
    if (item.GetLoreToIdentify() == 0 || entry.IsInfinite()) item.m_dwFlags |= CItemInstance::kIdentified;
    const bool container = GetStoreType() == kContainerType;
    // Outside containers each usage is at least 1; a container hands back the stored numbers,
    // zeros included.
    for (int a = 0; a < 3; ++a)
        item.m_nUsage[a] = container ? entry.m_nUsage[a] : std::max<uint16_t>(1, entry.m_nUsage[a]);
    item.GetAbilityCount();
    if (entry.m_nCount != 0) saleText = entry.m_nSaleText;
    return true;
}

bool CShop::MarkStockItem(int index, bool clearInfinite) {
    if (IsOutOfRange(index)) return false;
    CStoreStockEntry& e = m_stock[size_t(index)];
    // This form empties the entry completely, infinite or not, instead of taking one unit.
    if (clearInfinite) {
        e.m_dwInfinite &= ~1u;
        e.m_nCount = 0;
        return true;
    }
    // An infinite entry reports success without being lowered. False means the index is out of
    // range or nothing was left to take.
    if (e.IsInfinite()) return true;
    if (e.m_nCount > 0) {
        --e.m_nCount;
        return true;
    }
    return false;
}

void CShop::ReplaceStockEntry(int index, const CResourceName& name) {
    if (IsOutOfRange(index)) return;
    const CStoreStockEntry& old = m_stock[size_t(index)];
    // Built separately because the old entry is a reference to the slot that gets overwritten.
    // Restock settings and the other two usages are not carried over and take the type's initial
    // values.
    CStoreStockEntry e;
    e.m_nSaleText = 0;
    e.m_name = name;
    e.m_nExpiry = old.m_nExpiry;
    e.m_nUsage[0] = old.m_nUsage[0];
    e.m_dwFlags = old.m_dwFlags;
    e.m_nCount = old.m_nCount;
    e.m_dwInfinite = old.m_dwInfinite;
    m_stock[size_t(index)] = e;
}

// Removes entries with a count of 0 unless they are infinite, can restock or have a sale text to
// show. Positions after a removed entry shift down.
void CShop::PruneStock() {
    const CRuleBook* rules = GetActiveRuleBook();
    std::erase_if(m_stock, [rules](const CStoreStockEntry& e) {
        if (e.m_nCount != 0 || e.IsInfinite()) return false;
        if (e.m_nRestockInterval > 0 && e.m_nRestockAmount > 0) return false;
        // Without an active rule book no text can be fetched, so the entry counts as having none.
        const bool hasSaleText = e.m_nSaleText != -1 && rules && !rules->FetchText(e.m_nSaleText).IsEmpty();
        return !hasSaleText;
    });
}

void CShop::Restock() {
    const uint32_t now = GameTime();
    for (CStoreStockEntry& e : m_stock) {
        if (e.m_nRestockInterval <= 0 || e.m_nRestockAmount <= 0) continue;
        // A time of 0 means the clock has not started. The first pass only starts it, so stock
        // does not jump on that visit.
        if (e.m_nLastRestock == 0) {
            e.m_nLastRestock = now;
            continue;
        }
        const uint32_t d = (now - e.m_nLastRestock) / kTicksPerHour;
        const uint32_t interval = uint32_t(e.m_nRestockInterval);
        if (d < interval) continue;
        const uint32_t steps = d / interval;
        // Stock above the limit, for example after the player sold items, is left alone and not
        // cut back.
        if (e.m_nCount < e.m_nRestockLimit)
            e.m_nCount = uint32_t(std::min<uint64_t>(uint64_t(e.m_nCount) + uint64_t(steps) * uint32_t(e.m_nRestockAmount),
                                                     e.m_nRestockLimit));
        // Moves on by whole intervals, so the remainder is not lost. With an interval of 24 hours,
        // an amount of 5 and 60 hours passed, two steps add up to 10, and the 12 hours left count
        // towards the next.
        e.m_nLastRestock += interval * kTicksPerHour * steps;
    }
}

CResourceName CShop::GetItemResRef(int index) const { return IsOutOfRange(index) ? CResourceName() : m_stock[size_t(index)].m_name; }

const CStoreStockEntry* CShop::GetStockEntry(int index) const { return IsOutOfRange(index) ? nullptr : &m_stock[size_t(index)]; }
CStoreStockEntry* CShop::GetStockEntry(int index) { return IsOutOfRange(index) ? nullptr : &m_stock[size_t(index)]; }

uint32_t CShop::GetStockCount(int index) const {
    if (IsOutOfRange(index)) return 0;
    const CStoreStockEntry& e = m_stock[size_t(index)];
    // Infinite stock is reported as 65535, not as a special value, so callers can compare it like
    // any count.
    return e.IsInfinite() ? 0xFFFF : e.m_nCount;
}

uint32_t CShop::GetTotalStock() const {
    uint64_t total = 0;
    for (const CStoreStockEntry& e : m_stock) {
        if (e.IsInfinite()) {
            // One infinite entry makes a shop's total the maximum at once, while in a container it
            // adds just 1.
            if (GetStoreType() != kContainerType) return INT_MAX;
            ++total;
        } else {
            total += e.m_nCount;
        }
    }
    return uint32_t(std::min<uint64_t>(total, INT_MAX));
}

int CShop::FindItemIndex(const CResourceName& name, bool checkIdentified, bool identified) const {
    for (size_t i = 0; i < m_stock.size(); ++i) {
        const CStoreStockEntry& e = m_stock[i];
        if (!(e.m_name == name)) continue;
        // Flag bit 0 is compared only on request; otherwise the first entry with the name is
        // returned.
        if (checkIdentified && ((e.m_dwFlags & 1) != 0) != identified) continue;
        return int(i);
    }
    return kNotFound;
}

bool CShop::GetDrink(int index, CResourceName& name, uint32_t& price, uint32_t& percentage) const {
    if (index < 0 || size_t(index) >= m_contents.m_drinks.size()) return false;
    const CStoreDrink& d = m_contents.m_drinks[size_t(index)];
    name = d.m_resource;
    price = d.m_nPrice;
    percentage = d.m_nPercentage;
    return true;
}

bool CShop::GetCure(int index, CResourceName& spell, uint32_t& price) const {
    if (index < 0 || size_t(index) >= m_contents.m_cures.size()) return false;
    spell = m_contents.m_cures[size_t(index)].m_spell;
    price = m_contents.m_cures[size_t(index)].m_nPrice;
    return true;
}

bool CShop::WillBuyItem(const CItemInstance& item) const {
    if (!item.GetResRef().IsSet()) return false;
    // A container refuses items of type 36 before any other rule is looked at.
    if (GetStoreType() == kContainerType && item.GetItemType() == 36) return false;
    // This store ignores its purchase list and accepts a single item.
    if (m_name == CResourceName("VORNISH")) return item.GetResRef() == CResourceName("HOOF");
    const auto& types = m_contents.m_purchased;
    return std::find(types.begin(), types.end(), uint32_t(item.GetItemType())) != types.end();
}

bool CShop::CanIdentifyItem(const CItemInstance& item) const {
    if (!item.GetResRef().IsSet()) return false;
    const uint32_t lore = GetHeader(store_file::kLore);
    // The flag lets a store identify any kind of item. Without it the type must be on the purchase
    // list; both ways need enough lore and an item not yet identified.
    if ((GetHeader(store_file::kFlags) & kFlagIdentifies) && lore >= item.GetLoreToIdentify() && !item.IsIdentified())
        return true;
    for (uint32_t type : m_contents.m_purchased)
        if (type == item.GetItemType()) return !item.IsIdentified() && lore >= item.GetLoreToIdentify();
    return false;
}

uint32_t CShop::GetSellPrice(const CItemInstance& item, int charisma, int reputation) const {
    if (!item.GetResRef().IsSet()) return 0;
    const uint64_t price = item.GetPrice();
    uint64_t value = price;
    if (item.IsStackable()) {
        // A stack is priced as a whole, unlike in GetBuyPrice, which prices one piece.
        value = price * StackSize(item);
    } else {
        uint64_t usages = 0, maximum = 0;
        for (int a = 0; a < 3; ++a)
            if (HasCharges(item, a)) {
                usages += uint64_t(item.GetUsageCount(a));
                maximum += uint64_t(item.GetAbilityMaxCharges(a));
            }
        // Multiplies before dividing so that whole numbers keep their precision: a price of 100
        // with 3 of 10 charges gives 30. Items without charges keep the full price.
        if (maximum) value = price * usages / maximum;
    }
    uint32_t markup = GetHeader(store_file::kSellMarkup);
    // Works on a local markup, so the header stays unchanged. The flag replaces the visitor's
    // reputation with 10.
    if (const CRuleBook* rules = GetActiveRuleBook())
        rules->ApplyStorePriceModifiers(charisma, (GetHeader(store_file::kFlags) & kFlagNoReputation) ? 10 : reputation,
                                        markup);
    return StorePrice(value, markup, GetStoreType() == kContainerType);
}

uint32_t CShop::GetBuyPrice(const CItemInstance& item) const {
    if (!item.GetResRef().IsSet()) return 0;
    const uint32_t markup = GetHeader(store_file::kBuyMarkup);
    // Unidentified items fetch 1 gold, or nothing if the store's buy markup is 0.
    if (!item.IsIdentified()) return std::min<uint32_t>(1, markup);
    const uint64_t price = item.GetPrice();
    if (price == 0) return 0;
    const uint16_t type = item.GetItemType();
    int64_t rate = markup;
    // Types 1, 10 and 34 are bought at the full markup, however many are already in stock.
    if (type != 1 && type != 10 && type != 34) {
        // The floor is 20 percent, or the markup itself if that is lower, so depreciation cannot
        // raise the rate.
        const int64_t floor = std::min<int64_t>(markup, 20);
        int64_t n = 0;
        bool infinite = false;
        for (const CStoreStockEntry& e : m_stock) {
            if (!(e.m_name == item.GetResRef())) continue;
            if (e.IsInfinite()) {
                infinite = true;
                break;
            }
            // Stackable stock is counted in pieces, units times count, and summed over all entries
            // with the same name.
            n += item.IsStackable() ? int64_t(std::max<uint16_t>(e.m_nUsage[0], 1)) * e.m_nCount : e.m_nCount;
        }
        // The depreciation stops at the floor rate; it never wraps into a huge rate, however many
        // units are in stock and however steep the depreciation is.
        int64_t lost = 0;
        if (__builtin_mul_overflow(n, int64_t(GetHeader(store_file::kDepreciation)), &lost)) lost = INT64_MAX;
        // With a markup of 50 and a depreciation of 10, two in stock give 30 percent; five would
        // give 0 and stop at 20. Infinite stock goes straight to the floor.
        rate = infinite ? floor : std::max(floor, int64_t(markup) - lost);
    }
    uint64_t value = price;
    if (!item.IsStackable()) {
        uint64_t all = 0, now = 0;
        for (int a = 0; a < 3; ++a) {
            if (!HasCharges(item, a)) continue;
            const uint64_t maximum = uint64_t(item.GetAbilityMaxCharges(a));
            all += maximum;
            const uint8_t* ability = item.GetAbility(a);
            // An ability with flag 0x800 counts as fully charged, so spent charges there do not
            // lower the price.
            const bool recharges = ability && (CItemAbility::FromBytes(ability).m_dwFlags & 0x800);
            now += recharges ? maximum : uint64_t(item.GetUsageCount(a));
        }
        if (all) value = price * now / all;
    }
    return StorePrice(value, uint64_t(std::max<int64_t>(rate, 0)), GetStoreType() == kContainerType);
}
