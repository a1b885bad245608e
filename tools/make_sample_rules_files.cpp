// make_sample_rules_files FOLDER: writes the sample installation's first items, spell, store,
// creatures and dialogues into FOLDER (its override folder) with the engine's own writers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "writers/creature_writer.h"
#include "writers/dialogue_writer.h"
#include "writers/item_writer.h"
#include "writers/projectile_writer.h"
#include "writers/sample_area.h"
#include "writers/sample_battle.h"
#include "writers/sample_creature_look.h"
#include "writers/sample_speech.h"
#include "writers/sample_yard.h"

namespace {

bool Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) return false;
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

SItemFile Item(uint16_t type, int32_t name, int32_t description, uint32_t price, uint16_t maxStack, uint32_t weight,
               const char* icon) {
    SItemFile item;
    CItemFileHeader& h = item.m_header;
    h.m_nItemType = type;
    h.m_nUnidentifiedName = h.m_nIdentifiedName = name;
    h.m_nUnidentifiedDescription = h.m_nIdentifiedDescription = description;
    h.m_nPrice = price;
    h.m_nMaxStack = maxStack;
    h.m_nWeight = weight;
    h.m_icon = CResourceName(icon);
    return item;
}

// A small shield for the off hand: a created character fights sword and shield with it.
bool PutShield(const std::string& folder) {
    SItemFile shield = Item(12, 1400, 1401, 20, 1, 5, "ISHIELD1");
    shield.m_header.m_dwFlags = 0x4;  // droppable
    shield.m_header.m_animation[0] = 'D';
    shield.m_header.m_animation[1] = '1';
    return Put(folder + "/SHIELD01.itm", WriteItemFile(shield));
}

// The satchel the sample store sells and the protagonist carries: a bag whose own store (type 5,
// named after it) already holds one scroll and the gate warden's pass token, so a carrier has
// something inside to find, and has room for 24 items of the kinds a traveller packs, counted one
// by one: a stack of 20 arrows fits beside the two.
bool PutSatchel(const std::string& folder) {
    SItemFile satchel = Item(36, 860, 861, 15, 1, 1, "ISATCHL1");
    satchel.m_header.m_dwFlags = 0x4;  // droppable
    SItemFile scroll = Item(11, 862, 863, 50, 1, 0, "IKINDLE1");
    scroll.m_header.m_dwFlags = 0x4;
    CStoreFileContents inside = MakeStore(5, 100, 100, 0);
    CStoreStockEntry kept;
    kept.m_name = CResourceName("KINDLE01");
    kept.m_nCount = 1;
    kept.m_dwFlags = 1;  // identified
    CStoreStockEntry token = kept;
    token.m_name = CResourceName("WARDTOKN");
    inside.m_stock = {kept, token};
    inside.SetHeaderU32(store_file::kCapacityWord, 24u << 16);
    // Things go in (the store buys) and come out (the customer buys) through its buy and sell panel.
    inside.SetHeaderU32(store_file::kFlags, 0x1 | 0x2);
    inside.SetHeaderU32(store_file::kNameText, 860);
    inside.m_purchased = {5, 9, 11, 19, 32, 34};  // arrows, potions, scrolls, blades, cloaks, gems
    return Put(folder + "/SATCHL01.itm", WriteItemFile(satchel)) && Put(folder + "/KINDLE01.itm", WriteItemFile(scroll)) &&
           Put(folder + "/SATCHL01.sto", WriteStoreFile(inside));
}

// The hall's store as its screen shows it: its name, buying and selling, and stealing for thieves.
void OpenHallStore(CStoreFileContents& store) {
    store.SetHeaderU32(store_file::kNameText, 1057);
    store.SetHeaderU32(store_file::kFlags, store.HeaderU32(store_file::kFlags) | 0x1 | 0x2 | 0x8);
    // A common room of kind 1 to rest in.
    store.SetHeaderU32(store_file::kRoomFlags, 0x1);
    store.SetHeaderU32(store_file::kRoomPrices, 5);
    // The hall's drinkers' talk, the rumours a drink may bring.
    const char rumours[CResourceName::kLength] = {'S', 'M', 'P', 'L', 'R', 'U', 'M', 'R'};
    std::memcpy(store.m_header + (store_file::kTavernRumours - store_file::kHeaderBlockStart), rumours, sizeof rumours);
}

CStoreStockEntry SatchelForSale() {
    CStoreStockEntry e;
    e.m_name = CResourceName("SATCHL01");
    e.m_nCount = 2;
    e.m_nUsage[0] = 1;
    e.m_dwFlags = 1;
    return e;
}

// An innate power of two more hit points for a few rounds on its caster, under the given name
// and description.
SSpellFile RallySpell(uint32_t name, uint32_t description) {
    SSpellFile rally;
    rally.m_header.m_nName = name;
    rally.m_header.m_nDescription = description;
    rally.m_header.m_nSpellType = 4;
    rally.m_header.m_nLevel = 1;
    rally.m_header.m_icon = CResourceName("VMRALLYC");
    CSpellAbility shout;
    shout.m_nType = 4;
    shout.m_nLocation = 4;  // an innate button
    shout.m_nMinLevel = 1;
    shout.m_nTargetType = 5;
    shout.m_nCastingTime = 1;
    shout.m_icon = CResourceName("VMRALLYB");
    CEffectBlock nerve;
    nerve.m_nOpcode = 18;
    nerve.m_nTargetType = 1;
    nerve.m_nParam1 = 2;
    nerve.m_nDuration = 30;
    rally.m_abilities = {shout};
    rally.m_abilityEffects = {{nerve}};
    return rally;
}

// The action bar's own items: a second arrow kind for the bow and the fighter's innate rally, which
// the fighter's class-ability table grants at level 1.
bool WriteButtonItems(const std::string& folder) {
    SItemFile arrows = Item(5, 870, 871, 2, 40, 0, "ISHAFT01");
    CItemAbility shot;
    shot.m_nType = 2;
    shot.m_nDiceSides = 8;
    shot.m_nDiceThrown = 1;
    shot.m_nLauncherRequired = 1;
    shot.m_nDamageType = 1;
    shot.m_nLocation = 1;
    shot.m_useIcon = CResourceName("ISHAFT01");
    arrows.m_abilities = {shot};
    bool ok = Put(folder + "/SHAFT02.itm", WriteItemFile(arrows));

    // Two more hit points for a few rounds, on the fighter alone.
    return ok && Put(folder + "/VMRALLY.spl", WriteSpellFile(RallySpell(872, 873)));
}

// The items of rest and expiry: a scroll of one dart that rest does not bring back, a wand of three
// darts that it does, and a lantern that burns out after two game hours into a spent one.
bool WriteRestAndExpiryItems(const std::string& folder) {
    const auto dartUse = [](uint16_t charges, uint16_t depletion, uint32_t flags, const char* icon) {
        CItemAbility use;
        use.m_nType = 3;
        use.m_nLocation = 3;  // an item button
        use.m_nTargetType = 1;
        use.m_nRange = 30;
        use.m_nCharges = charges;
        use.m_nChargeDepletion = depletion;
        use.m_dwFlags = flags;
        use.m_nProjectile = 1;
        use.m_nEffectCount = 1;
        use.m_useIcon = CResourceName(icon);
        return use;
    };
    CEffectBlock burn;
    burn.m_nOpcode = 12;
    burn.m_nTargetType = 2;  // carried by the projectile
    burn.m_nTiming = 1;
    burn.m_nDiceCount = 1;
    burn.m_nDiceSides = 4;

    SItemFile scroll = Item(11, 940, 941, 25, 1, 0, "IKINDLE1");
    scroll.m_header.m_dwFlags = 0x4;
    scroll.m_abilities = {dartUse(1, 1, 0, "IKINDLE1")};
    scroll.m_abilityEffects = {{burn}};
    SItemFile wand = Item(35, 942, 943, 120, 1, 1, "ISHAFT01");
    wand.m_header.m_dwFlags = 0x4;
    wand.m_abilities = {dartUse(3, 0, 0x800, "ISHAFT01")};
    wand.m_abilityEffects = {{burn}};
    SItemFile lamp = Item(1, 944, 945, 10, 1, 2, "ITONIC01");
    lamp.m_header.m_dwFlags = 0x4;
    lamp.m_header.m_replacement = CResourceName("VMLAMP0");
    SItemFile spent = Item(1, 946, 947, 1, 1, 2, "ITONIC01");
    spent.m_header.m_dwFlags = 0x4;
    return Put(folder + "/VMSCRL1.itm", WriteItemFile(scroll)) && Put(folder + "/VMWAND1.itm", WriteItemFile(wand)) &&
           Put(folder + "/VMLAMP1.itm", WriteItemFile(lamp)) && Put(folder + "/VMLAMP0.itm", WriteItemFile(spent));
}

// What the store offers that not everybody may use or wear: a rod no fighter may wield, a charm no
// human may wear, a two-handed greatsword and a buckler beside it, an amulet and a helm of one oath
// that are not worn together (the "itemexcl" table), and the reed-cutters' sigil, which members of
// the Lamplit (the first faction of "FACTIONS", joined through "Join_Lamplit") may not carry.
bool PutUsabilityItems(const std::string& folder, std::vector<CStoreStockEntry>& stock) {
    struct SOffer {
        const char* name;
        uint16_t type;
        int32_t text;
        uint32_t price, weight, flags, usability;
        const char* icon;
    };
    // 0x10 beside the two-handed flag: held among the weapons, it keeps the off hand empty.
    constexpr uint32_t kDroppable = 0x4, kTwoHanded = 0x2, kBlocksOffHand = 0x10;
    const SOffer offers[] = {
        {"ASHROD01", 35, 903, 45, 1, kDroppable, 0x800, "IASHROD1"},
        {"FEYCHRM1", 1, 905, 35, 0, kDroppable, 0x8000000, "IFEYCHR1"},
        {"GRTSWD01", 20, 907, 70, 8, kDroppable | kTwoHanded | kBlocksOffHand, 0, "IGRTSWD1"},
        {"BUCKLR01", 12, 909, 20, 3, kDroppable, 0, "IBUCKLR1"},
        {"OATHAMU1", 1, 911, 30, 0, kDroppable, 0, "IOATHAM1"},
        {"OATHHLM1", 7, 913, 30, 2, kDroppable, 0, "IOATHHL1"},
        {"REEDSIGL", 1, 915, 15, 0, kDroppable, 0x40, "IREEDSG1"},
    };
    bool ok = true;
    for (const SOffer& o : offers) {
        SItemFile item = Item(o.type, o.text, o.text + 1, o.price, 1, o.weight, o.icon);
        item.m_header.m_dwFlags = o.flags;
        item.m_header.m_dwUsability = o.usability;
        if (o.type == 20) {
            item.m_header.m_animation[0] = 'S';
            item.m_header.m_animation[1] = 'S';
            CItemAbility swing;
            swing.m_nType = 1;
            swing.m_nDiceSides = 10;
            swing.m_nDiceThrown = 1;
            swing.m_nDamageType = 3;
            swing.m_nRange = 1;
            swing.m_nMeleeAnimation[0] = 50;
            swing.m_nMeleeAnimation[1] = 30;
            swing.m_nMeleeAnimation[2] = 20;
            item.m_abilities = {swing};
        }
        ok = ok && Put(folder + "/" + o.name + ".itm", WriteItemFile(item));
        CStoreStockEntry e;
        e.m_name = CResourceName(o.name);
        e.m_nCount = 1;
        e.m_nUsage[0] = 1;
        e.m_dwFlags = 1;  // identified
        stock.push_back(e);
    }
    return ok;
}

// What the drops refuse in the sample: a warden's ring that only the warden may put into a backpack
// (the "ITEM_USE" row: the backpack drop of the inventory screen refuses it to anyone else), and a
// thornbound trinket whose curse keeps it on once worn. Both are on sale beside the restricted wares.
bool PutDropItems(const std::string& folder, std::vector<CStoreStockEntry>& stock) {
    constexpr uint32_t kDroppable = 0x4, kCursed = 0x10;
    SItemFile ring = Item(10, 920, 921, 25, 1, 0, "IFEYCHR1");
    ring.m_header.m_dwFlags = kDroppable;
    SItemFile trinket = Item(1, 923, 924, 10, 1, 0, "IOATHAM1");
    trinket.m_header.m_dwFlags = kDroppable | kCursed;
    bool ok = Put(folder + "/WARDRING.itm", WriteItemFile(ring)) && Put(folder + "/THRNTRNK.itm", WriteItemFile(trinket));
    for (const char* name : {"WARDRING", "THRNTRNK"}) {
        CStoreStockEntry e;
        e.m_name = CResourceName(name);
        e.m_nCount = 1;
        e.m_nUsage[0] = 1;
        e.m_dwFlags = 1;  // identified
        stock.push_back(e);
    }
    return ok;
}

// The lamplighter's wares of fortune, sold after the rest of her stock: a ring that, worn, raises
// luck by one and moving silently by 15; a tome whose reading raises strength by one for good and
// is spent; a coin whose spending brings the party 25 gold (the sample runs in engine mode 3,
// where the gold effect gives rather than takes).
bool PutFortuneWares(const std::string& folder, std::vector<CStoreStockEntry>& stock) {
    constexpr uint32_t kDroppable = 0x4, kUseOnSelf = 0x4000;
    const auto onWearer = [](uint16_t opcode, int32_t amount, uint16_t timing) {
        CEffectBlock e;
        e.m_nOpcode = opcode;
        e.m_nTargetType = 1;
        e.m_nParam1 = amount;
        e.m_nParam2 = 0;  // add
        e.m_nTiming = timing;
        return e;
    };
    SItemFile ring = Item(10, 3770, 3771, 12, 1, 0, "IVMLUCK1");
    ring.m_header.m_dwFlags = kDroppable;
    ring.m_headerEffects = {onWearer(22, 1, 2), onWearer(59, 15, 2)};
    // Read or spent from the inventory by its owner, once: the one charge goes and the item with it.
    const auto usedOnce = [&](int32_t name, int32_t description, uint32_t price, const char* icon, CEffectBlock effect) {
        SItemFile item = Item(0, name, description, price, 1, 0, icon);
        item.m_header.m_dwFlags = kDroppable | kUseOnSelf;
        CItemAbility use;
        use.m_nType = 3;
        use.m_nLocation = 3;
        use.m_nTargetType = 5;
        use.m_nCharges = 1;
        use.m_nChargeDepletion = 1;
        use.m_nEffectCount = 1;
        use.m_useIcon = CResourceName(icon);
        item.m_abilities = {use};
        item.m_abilityEffects = {{effect}};
        return item;
    };
    const SItemFile tome = usedOnce(3772, 3773, 10, "IVMTOME1", onWearer(44, 1, 1));
    const SItemFile coin = usedOnce(3774, 3775, 2, "IVMCOIN1", onWearer(105, 25, 1));
    bool ok = Put(folder + "/VMLUCKRG.itm", WriteItemFile(ring)) && Put(folder + "/VMTOME1.itm", WriteItemFile(tome)) &&
              Put(folder + "/VMCOIN1.itm", WriteItemFile(coin));
    for (const char* name : {"VMLUCKRG", "VMTOME1", "VMCOIN1"}) {
        CStoreStockEntry e;
        e.m_name = CResourceName(name);
        e.m_nCount = 3;
        e.m_nUsage[0] = 1;
        e.m_dwFlags = 1;  // identified
        stock.push_back(e);
    }
    return ok;
}

// The lamplighter's wares of warding, sold after the rest of her stock: an amulet that, worn,
// makes every save one better and casting one step faster; a hood that greys out the stealth
// button; a war band that raises every blow's damage by a fifth.
bool PutWardingWares(const std::string& folder, std::vector<CStoreStockEntry>& stock) {
    constexpr uint32_t kDroppable = 0x4;
    constexpr uint16_t kWhileWorn = 2;
    const auto worn = [](uint16_t opcode, int32_t param1, int32_t param2) {
        CEffectBlock e;
        e.m_nOpcode = opcode;
        e.m_nTargetType = 1;
        e.m_nParam1 = param1;
        e.m_nParam2 = param2;
        e.m_nTiming = kWhileWorn;
        return e;
    };
    SItemFile amulet = Item(1, 4181, 4182, 8, 1, 0, "IVMWARD1");
    amulet.m_header.m_dwFlags = kDroppable;
    amulet.m_headerEffects = {worn(325, 1, 0), worn(189, 1, 0)};
    SItemFile hood = Item(7, 4183, 4184, 3, 1, 1, "IVMHOOD1");
    hood.m_header.m_dwFlags = kDroppable;
    hood.m_headerEffects = {worn(144, 0, 0)};
    SItemFile band = Item(3, 4185, 4186, 6, 1, 1, "IVMWBND1");
    band.m_header.m_dwFlags = kDroppable;
    band.m_headerEffects = {worn(332, 20, 0)};
    bool ok = Put(folder + "/VMWARDAM.itm", WriteItemFile(amulet)) && Put(folder + "/VMHOOD1.itm", WriteItemFile(hood)) &&
              Put(folder + "/VMWARBND.itm", WriteItemFile(band));
    for (const char* name : {"VMWARDAM", "VMHOOD1", "VMWARBND"}) {
        CStoreStockEntry e;
        e.m_name = CResourceName(name);
        e.m_nCount = 2;
        e.m_nUsage[0] = 1;
        e.m_dwFlags = 1;  // identified
        stock.push_back(e);
    }
    return ok;
}

// The gate warden's pass token, which the protagonist's satchel holds from the start and the
// warden takes back out of it when he hands the party to the clerk.
bool PutWardenToken(const std::string& folder) {
    SItemFile token = Item(0, 925, 926, 0, 1, 0, "IBOXKEY");
    token.m_header.m_dwFlags = 0x4;
    return Put(folder + "/WARDTOKN.itm", WriteItemFile(token));
}

// The wizard's primer in the hall chest: read from the inventory's Use button, its second ability
// teaches the ember dart for good (the learn-spell effect) and the primer is spent; its first
// ability does nothing on its own, so it is no scroll to read at a foe.
bool PutDartPrimer(const std::string& folder) {
    SItemFile primer = Item(11, 960, 961, 60, 1, 0, "IKINDLE1");
    primer.m_header.m_dwFlags = 0x4;  // droppable
    CItemAbility read;
    read.m_nType = 3;
    read.m_nTargetType = 5;
    read.m_nCharges = 1;
    read.m_nChargeDepletion = 1;  // gone once used
    CItemAbility study = read;
    CEffectBlock learn;
    learn.m_nOpcode = 147;
    learn.m_nTargetType = 1;
    learn.m_nTiming = 1;
    learn.m_resource = CResourceName("SPWI101");
    primer.m_abilities = {read, study};
    primer.m_abilityEffects = {{}, {learn}};
    return Put(folder + "/VMDARTPR.itm", WriteItemFile(primer));
}

// A stone that talks, in the hall chest: the inventory's Use button, labelled from its "itemDial"
// row, starts its conversation (the row's dialogue), a line and the carrier's answer that ends it.
bool PutWhisperingStone(const std::string& folder) {
    constexpr uint32_t kDroppable = 0x4, kConversable = 0x800;
    SItemFile stone = Item(0, 988, 989, 5, 1, 0, "IBOXKEY");
    stone.m_header.m_dwFlags = kDroppable | kConversable;
    CDialogueBuilder talk;
    talk.StateTrigger("True()");
    talk.State(991, 0).Transition(0x1 | 0x8, 992);  // a reply that ends it
    return Put(folder + "/VMSTONE1.itm", WriteItemFile(stone)) && Put(folder + "/VMSTONE.dlg", talk.Write());
}

// The state flags' wares, sold after the rest of the lamplighter's stock: a dusk cloak whose
// wearer no enemy sees (invisibility while worn) until it strikes, casts or uses something at
// another; a slumber scroll that puts the creature it is read at to sleep for 20 seconds; a
// muddling scroll that confuses it for 12. Each scroll is read once from the action bar's items
// at a creature within 30 feet and is spent.
bool PutStateFlagWares(const std::string& folder, std::vector<CStoreStockEntry>& stock) {
    constexpr uint32_t kDroppable = 0x4;
    SItemFile cloak = Item(32, 3980, 3981, 8, 1, 2, "IVMDUSK1");
    cloak.m_header.m_dwFlags = kDroppable;
    CEffectBlock unseen;
    unseen.m_nOpcode = 20;
    unseen.m_nTargetType = 1;
    unseen.m_nParam2 = 0;  // the plain form, which the bearer's own acts end
    unseen.m_nTiming = 2;
    cloak.m_headerEffects = {unseen};
    const auto readAt = [&](int32_t name, int32_t description, const char* icon, uint16_t opcode, int32_t seconds) {
        SItemFile scroll = Item(11, name, description, 5, 1, 0, icon);
        scroll.m_header.m_dwFlags = kDroppable;
        CItemAbility read;
        read.m_nType = 3;
        read.m_nLocation = 3;  // an item button
        read.m_nTargetType = 1;
        read.m_nRange = 30;
        read.m_nCharges = 1;
        read.m_nChargeDepletion = 1;
        read.m_nProjectile = 1;  // at once
        read.m_nEffectCount = 1;
        read.m_useIcon = CResourceName(icon);
        CEffectBlock state;
        state.m_nOpcode = opcode;
        state.m_nTargetType = 2;  // carried to the creature
        state.m_nTiming = 0;
        state.m_nDuration = seconds;
        scroll.m_abilities = {read};
        scroll.m_abilityEffects = {{state}};
        return scroll;
    };
    const SItemFile slumber = readAt(3982, 3983, "IVMSLPS1", 39, 20);
    const SItemFile muddle = readAt(3984, 3985, "IVMMUDL1", 128, 12);
    bool ok = Put(folder + "/VMDUSK.itm", WriteItemFile(cloak)) && Put(folder + "/VMSLPSC.itm", WriteItemFile(slumber)) &&
              Put(folder + "/VMMUDDLE.itm", WriteItemFile(muddle));
    for (const char* name : {"VMDUSK", "VMSLPSC", "VMMUDDLE"}) {
        CStoreStockEntry e;
        e.m_name = CResourceName(name);
        e.m_nCount = 2;
        e.m_nUsage[0] = 1;
        e.m_dwFlags = 1;  // identified
        stock.push_back(e);
    }
    return ok;
}

// The school of the fen witch's copper skin, which the unbinding scroll names; MSCHOOL's row of it
// holds the line the removal shows.
constexpr int32_t kBrassSchool = 4;

// The protection lists' wares, sold after the state flags' wares: a turning scroll that sends the
// next two first-level spells back at their caster for a minute (the spell VMTURN, read); a reed
// ring whose wearer the witch's bog spray never touches; an unbinding scroll, read at a creature,
// that strips the strongest spell of the copper skin's school from it; a quiet draught that keeps
// the bog spray off a party member for a minute and says so once. Each costs a coin: the party has
// spent most of its gold by then.
bool PutProtectionListWares(const std::string& folder, std::vector<CStoreStockEntry>& stock) {
    constexpr uint32_t kDroppable = 0x4, kUseOnSelf = 0x4000;
    const auto effect = [](uint16_t opcode, uint8_t targetType, int32_t param1, int32_t param2, uint16_t timing,
                           int32_t seconds, const char* resource) {
        CEffectBlock e;
        e.m_nOpcode = opcode;
        e.m_nTargetType = targetType;
        e.m_nParam1 = param1;
        e.m_nParam2 = param2;
        e.m_nTiming = timing;
        e.m_nDuration = seconds;
        e.m_resource = CResourceName(resource);
        return e;
    };
    // Two levels of first-level spells turned, for a minute.
    const CEffectBlock turning = effect(200, 1, 2, 1, 0, 60, "");
    SSpellFile turn;
    turn.m_header.m_nName = 4860;
    turn.m_header.m_nDescription = 4861;
    turn.m_header.m_nSpellType = 1;
    turn.m_header.m_nLevel = 1;
    CSpellAbility self;
    self.m_nType = 4;
    self.m_nTargetType = 5;
    self.m_nRange = 1;
    self.m_nMinLevel = 1;
    self.m_nCastingTime = 1;
    turn.m_abilities = {self};
    turn.m_abilityEffects = {{turning}};
    bool ok = Put(folder + "/VMTURN.spl", WriteSpellFile(turn));

    const auto usedOnce = [&](int32_t name, int32_t description, const char* icon, CEffectBlock e) {
        SItemFile item = Item(0, name, description, 1, 1, 0, icon);
        item.m_header.m_dwFlags = kDroppable | kUseOnSelf;
        CItemAbility use;
        use.m_nType = 3;
        use.m_nLocation = 3;
        use.m_nTargetType = 5;
        use.m_nCharges = 1;
        use.m_nChargeDepletion = 1;
        use.m_nEffectCount = 1;
        use.m_useIcon = CResourceName(icon);
        item.m_abilities = {use};
        item.m_abilityEffects = {{e}};
        return item;
    };
    // Read, the scroll casts the spell on its reader at once, at the first level.
    SItemFile turnScroll = usedOnce(4862, 4863, "IVMSLPS1", effect(146, 1, 1, 2, 1, 0, "VMTURN"));
    turnScroll.m_header.m_nItemType = 11;
    // The draught's row of SPLPROT: the drinker is a party member.
    constexpr int32_t kPartyMemberRow = 0;
    SItemFile quiet = usedOnce(4868, 4869, "IVMTOME1", effect(324, 1, 1, kPartyMemberRow, 0, 60, "VMCONE"));
    quiet.m_header.m_nItemType = 9;

    SItemFile ring = Item(10, 4864, 4865, 1, 1, 0, "IVMLUCK1");
    ring.m_header.m_dwFlags = kDroppable;
    ring.m_headerEffects = {effect(206, 1, 4873, 0, 2, 0, "VMCONE")};

    SItemFile unbind = Item(11, 4866, 4867, 1, 1, 0, "IVMMUDL1");
    unbind.m_header.m_dwFlags = kDroppable;
    CItemAbility read;
    read.m_nType = 3;
    read.m_nLocation = 3;
    read.m_nTargetType = 1;
    read.m_nRange = 30;
    read.m_nCharges = 1;
    read.m_nChargeDepletion = 1;
    read.m_nProjectile = 1;
    read.m_nEffectCount = 1;
    read.m_useIcon = CResourceName("IVMMUDL1");
    unbind.m_abilities = {read};
    unbind.m_abilityEffects = {{effect(229, 2, 3, kBrassSchool, 1, 0, "")}};

    ok = ok && Put(folder + "/VMTURNSC.itm", WriteItemFile(turnScroll)) && Put(folder + "/VMREEDRG.itm", WriteItemFile(ring)) &&
         Put(folder + "/VMUNBIND.itm", WriteItemFile(unbind)) && Put(folder + "/VMQUIETP.itm", WriteItemFile(quiet));
    for (const char* name : {"VMTURNSC", "VMREEDRG", "VMUNBIND", "VMQUIETP"}) {
        CStoreStockEntry e;
        e.m_name = CResourceName(name);
        e.m_nCount = 2;
        e.m_nUsage[0] = 1;
        e.m_dwFlags = 1;  // identified
        stock.push_back(e);
    }
    return ok;
}

// The keeper's glade token, which she hands the party's first member with her first greeting.
bool PutGladeToken(const std::string& folder) {
    SItemFile token = Item(0, 1120, 1121, 1, 1, 0, "IBOXKEY");
    token.m_header.m_dwFlags = 0x4;  // droppable
    return Put(folder + "/VMTOKEN.itm", WriteItemFile(token));
}

// The two projectiles that PROJECTL.IDS lists, both BAM projectiles of sixteen directions: VMBOLT's
// crackling bolt with its trail and its travel and arrival sounds (entry 1, the spell ability's
// projectile 1), and SHAFT01's arrow (entry 2). Then a wizard's touch whose ability uses the rolled
// touch (ability projectile 287): a miss shows the fizzle.
bool PutProjectiles(const std::string& folder, const SSpellFile& bolt) {
    CProjectileFile boltMissile;
    boltMissile.m_nType = CProjectileFile::kTypeBam;
    boltMissile.m_nSpeed = 8;
    boltMissile.m_travelSound = CResourceName("VMBOLTS");
    boltMissile.m_arrivalSound = CResourceName("VMBOLTH");
    boltMissile.m_mainAnimation = CResourceName("VMBOLTB");
    boltMissile.m_nDirectionCount = 16;
    boltMissile.m_trail1 = CResourceName("VMBOLTT");
    boltMissile.m_nTrailPeriod1 = 2;
    // Its glow and spark travel with it as a visual effect of their own.
    boltMissile.m_launchVisual = CResourceName("VMBOLTV");
    CProjectileFile arrow;
    arrow.m_nType = CProjectileFile::kTypeBam;
    arrow.m_nSpeed = 20;
    arrow.m_mainAnimation = CResourceName("VMARROWB");
    arrow.m_nDirectionCount = 16;

    // The touch is cast as the bolt is, at one creature, but quicker and weaker.
    SSpellFile touch = bolt;
    touch.m_header.m_nName = 1700;
    touch.m_header.m_nDescription = 1701;
    touch.m_abilities[0].m_nCastingTime = 1;
    touch.m_abilities[0].m_nProjectile = 287;
    touch.m_abilityEffects[0][0].m_nDiceCount = 1;
    touch.m_abilityEffects[0][0].m_nDiceSides = 6;
    return Put(folder + "/VMBOLTP.pro", WriteProjectileFile(boltMissile)) &&
           Put(folder + "/VMARROWP.pro", WriteProjectileFile(arrow)) &&
           Put(folder + "/VMTOUCH.spl", WriteSpellFile(touch));
}

// The area projectiles: VMBURSTP, the burst spell's fireball (entry 3), which flies as a BAM,
// lands and bursts over every creature within 150 through the instant projectile; VMTRAPP, the
// armed trap of the sample area, unseen, that stings whoever comes within 40 on each check; and
// VMCONEP, a cone of 90 degrees (entry 5) that arrives as it is launched, which the fen witch's bog
// spray VMCONE uses.
bool PutAreaProjectiles(const std::string& folder) {
    constexpr uint16_t kInstantChild = 1 + 1;  // the child number is stored one above
    CProjectileFile burst;
    burst.m_nType = CProjectileFile::kTypeArea;
    burst.m_nSpeed = 12;
    burst.m_mainAnimation = CResourceName("VMBURSTB");
    burst.m_nDirectionCount = 1;
    burst.m_nAreaFlags = 0x400;  // the explosion animation
    burst.m_nExplosionRadius = 150;
    burst.m_nTriggerCount = 1;
    burst.m_nExplosionProjectile = kInstantChild;
    burst.m_explosionSound = CResourceName("VMBURSTH");
    burst.m_explosionAnimation = CResourceName("VMBURSTX");
    CProjectileFile trap;
    trap.m_nType = CProjectileFile::kTypeArea;
    trap.m_nAreaFlags = 0x4;  // a trap, its image hidden
    trap.m_nTriggerRadius = 40;
    trap.m_nExplosionRadius = 40;
    // Its stings come well apart: time enough to step off it, or to save the game in between.
    trap.m_nExplosionDelay = 90;
    trap.m_nTriggerCount = 2;
    trap.m_nExplosionProjectile = kInstantChild;
    CProjectileFile cone;
    cone.m_nType = CProjectileFile::kTypeArea;
    cone.m_nAreaFlags = 0x800;
    cone.m_nConeWidth = 90;
    cone.m_nExplosionRadius = 120;
    cone.m_nTriggerCount = 1;
    cone.m_nExplosionProjectile = kInstantChild;

    // A wizard's burst at a group: 1d4 to each.
    SSpellFile fireball;
    fireball.m_header.m_nName = 1900;
    fireball.m_header.m_nSpellType = 1;
    fireball.m_header.m_nLevel = 1;
    CSpellAbility hurl;
    hurl.m_nType = 2;
    hurl.m_nTargetType = 1;
    hurl.m_nRange = 30;
    hurl.m_nMinLevel = 1;
    hurl.m_nCastingTime = 2;
    hurl.m_nProjectile = 3;
    CEffectBlock scorch;
    scorch.m_nOpcode = 12;
    scorch.m_nTargetType = 2;
    scorch.m_nTiming = 1;
    scorch.m_nDiceCount = 1;
    scorch.m_nDiceSides = 4;
    scorch.m_nPower = 1;
    fireball.m_abilities = {hurl};
    fireball.m_abilityEffects = {{scorch}};
    // The fen witch's bog spray: a priest's cone (entry 5) at a creature, 1d2 to each in it.
    SSpellFile spray;
    spray.m_header.m_nName = 1950;
    spray.m_header.m_nDescription = 1951;
    spray.m_header.m_nSpellType = 2;
    spray.m_header.m_nLevel = 1;
    CSpellAbility aim = hurl;
    aim.m_nRange = 20;
    aim.m_nCastingTime = 1;
    aim.m_nProjectile = 5;
    CEffectBlock splash = scorch;
    splash.m_nDiceSides = 2;
    spray.m_abilities = {aim};
    spray.m_abilityEffects = {{splash}};
    return Put(folder + "/VMBURSTP.pro", WriteProjectileFile(burst)) &&
           Put(folder + "/VMTRAPP.pro", WriteProjectileFile(trap)) &&
           Put(folder + "/VMCONEP.pro", WriteProjectileFile(cone)) &&
           Put(folder + "/VMBURST.spl", WriteSpellFile(fireball)) && Put(folder + "/VMCONE.spl", WriteSpellFile(spray));
}

// The two bands of the sample's battle (the Reedguard and the Mire Raiders, three kinds each) and
// the mire's grip their casters throw beside the burst.
bool PutBattleBands(const std::string& folder) {
    using namespace SampleBattle;
    bool ok = Put(folder + "/" + kMireSpell + ".spl", WriteSpellFile(MireSpell()));
    for (ESide side : {ESide::kReedguard, ESide::kMireRaiders})
        for (ERole role : {ERole::kBlade, ERole::kBowman, ERole::kCaster})
            ok = ok && Put(folder + "/" + FileOf(side, role) + ".cre", WriteCreatureFileImage(Creature(side, role)));
    return ok;
}

}  // namespace

// The stored spells: a ring whose use opens its wearer's book to hold two spells against a
// condition (the contingency spell VMCONTIN, count 2 in mode 1), and a wand whose use binds up to
// three spells of the third level or below into a sequencer (VMSEQ), released through the innate
// VMSEQP (every spell aimed at its caster) or VMSEQD.
bool PutStoredSpellItems(const std::string& folder) {
    constexpr uint32_t kDroppable = 0x4, kUseOnSelf = 0x4000;
    const auto opener = [](uint16_t opcode, int32_t level, int32_t counts, int32_t name, int32_t description) {
        SSpellFile spell;
        spell.m_header.m_nName = name;
        spell.m_header.m_nDescription = description;
        spell.m_header.m_nSpellType = 1;
        spell.m_header.m_nLevel = 6;
        CSpellAbility ability;
        ability.m_nType = 4;
        ability.m_nTargetType = 5;
        ability.m_nMinLevel = 1;
        CEffectBlock open;
        open.m_nOpcode = opcode;
        open.m_nTargetType = 1;
        open.m_nTiming = 1;
        open.m_nParam1 = level;
        open.m_nParam2 = counts;
        spell.m_abilities = {ability};
        spell.m_abilityEffects = {{open}};
        return spell;
    };
    // The item casts its spell at once on its user, as the blessing scroll does.
    const auto caster = [&](uint16_t type, int32_t name, int32_t description, const char* icon, const char* spell) {
        SItemFile item = Item(type, name, description, 200, 1, 0, icon);
        item.m_header.m_dwFlags = kDroppable | kUseOnSelf;
        CItemAbility use;
        use.m_nType = 3;
        use.m_nLocation = 3;
        use.m_nTargetType = 5;
        use.m_nEffectCount = 1;
        use.m_useIcon = CResourceName(icon);
        CEffectBlock cast;
        cast.m_nOpcode = 146;
        cast.m_nTargetType = 1;
        cast.m_nTiming = 1;
        cast.m_nParam1 = 10;
        cast.m_nParam2 = 2;
        cast.m_resource = CResourceName(spell);
        item.m_abilities = {use};
        item.m_abilityEffects = {{cast}};
        return item;
    };
    SSpellFile release;
    release.m_header.m_nSpellType = 4;
    release.m_header.m_nLevel = 1;
    CSpellAbility now;
    now.m_nType = 4;
    now.m_nTargetType = 5;
    now.m_nMinLevel = 1;
    now.m_nLocation = 4;
    release.m_abilities = {now};
    release.m_abilityEffects = {{}};
    bool ok = Put(folder + "/VMCONTIN.spl", WriteSpellFile(opener(234, 6, 0x00010002, 2242, 2243))) &&
              Put(folder + "/VMSEQ.spl", WriteSpellFile(opener(257, 3, 3, 2246, 2247))) &&
              Put(folder + "/VMHELDRG.itm", WriteItemFile(caster(10, 2240, 2241, "IFEYCHR1", "VMCONTIN"))) &&
              Put(folder + "/VMSPARKW.itm", WriteItemFile(caster(35, 2244, 2245, "IKINDLE1", "VMSEQ")));
    release.m_header.m_nName = 2248;
    ok = ok && Put(folder + "/VMSEQP.spl", WriteSpellFile(release));
    release.m_header.m_nName = 2249;
    return ok && Put(folder + "/VMSEQD.spl", WriteSpellFile(release));
}

// The warden's shrine, a temple of ours: two cures (a mending and a raising) and identifying,
// with the spells they cast.
bool PutShrine(const std::string& folder) {
    SSpellFile mending = MakeHealingSpell(2, 1, 2, 8);
    mending.m_header.m_nName = 3602;
    mending.m_header.m_nDescription = 3603;
    mending.m_abilities[0].m_nType = 4;
    mending.m_abilities[0].m_nTargetType = 1;
    mending.m_abilities[0].m_nRange = 20;
    mending.m_abilities[0].m_nCastingTime = 1;
    // A prayer a new cleric knows too: on the action bar's spell list.
    mending.m_abilities[0].m_nLocation = 2;
    SSpellFile raising = mending;
    raising.m_header.m_nName = 3604;
    raising.m_header.m_nDescription = 3605;
    raising.m_header.m_nLevel = 5;
    raising.m_abilityEffects[0][0].m_nOpcode = 32;
    raising.m_abilityEffects[0][0].m_nParam1 = 0;
    CStoreFileContents shrine = MakeStore(3, 100, 50, 0, 0, 0x20 | 0x4);
    shrine.SetHeaderU32(store_file::kNameText, 3601);
    shrine.SetHeaderU32(store_file::kIdentifyPrice, 15);
    shrine.m_cures = {{CResourceName("SPPR102"), 10}, {CResourceName("SPPR502"), 0}};
    return Put(folder + "/SPPR102.spl", WriteSpellFile(mending)) && Put(folder + "/SPPR502.spl", WriteSpellFile(raising)) &&
           Put(folder + "/TEMPLE01.sto", WriteStoreFile(shrine));
}

// The spark trap's spell, VMSPARK: a wizard's first-level spark of 1d4 fire at one creature, flying
// as a small crackling projectile of its own (PROJECTL.IDS entry 6) with the bolt's trail puff.
bool PutSpark(const std::string& folder) {
    CProjectileFile sparkMissile;
    sparkMissile.m_nType = CProjectileFile::kTypeBam;
    sparkMissile.m_nSpeed = 14;
    sparkMissile.m_travelSound = CResourceName("VMSPARKS");
    sparkMissile.m_mainAnimation = CResourceName("VMBOLTT");
    sparkMissile.m_nDirectionCount = 1;
    SSpellFile spark;
    spark.m_header.m_nName = 3900;
    spark.m_header.m_nSpellType = 1;
    spark.m_header.m_nLevel = 1;
    CSpellAbility strike;
    strike.m_nType = 2;
    strike.m_nTargetType = 1;
    strike.m_nRange = 30;
    strike.m_nMinLevel = 1;
    strike.m_nProjectile = 6;
    CEffectBlock fire;
    fire.m_nOpcode = 12;
    fire.m_nTargetType = 2;
    fire.m_nTiming = 1;
    fire.m_nParam2 = 0x80000;  // fire
    fire.m_nDiceCount = 1;
    fire.m_nDiceSides = 4;
    fire.m_nPower = 1;
    spark.m_abilities = {strike};
    spark.m_abilityEffects = {{fire}};
    return Put(folder + "/VMSPARKP.pro", WriteProjectileFile(sparkMissile)) &&
           Put(folder + "/VMSPARK.spl", WriteSpellFile(spark));
}

// The spells whose projectiles are the hard-coded spell visuals and the beam and pillar resources
// of ours, each in the wizard's book (first level) and as a scroll on the hall store's shelf: the
// flame column (ability projectile 66), the air burst (121, the sea-green palette of "SHAir1"),
// the scorching ray (190), the searing beam (PROJECTL.IDS entry 7, a beam resource), the fire
// pillar (entry 8, a column resource), the leaping bolt of three (82, its bolts entry 22), the
// ember comet (188) and the door step (109, on the caster: armour class 2 better for a minute).
struct SSpellVisualSpell {
    const char* spell;
    const char* scroll;
    int32_t name;
    const char* icon;
    uint16_t projectile;
    uint8_t abilityTarget;
    uint16_t opcode;
    uint32_t damageType;
    int16_t dice, sides;
};
constexpr SSpellVisualSpell kSpellVisualSpells[] = {
    {"VMFLAMCL", "VMSCFLAM", 5920, "SPVMFLAM", 66, 1, 12, 0x80000, 2, 4},
    {"VMAIRBST", "VMSCAIR", 5922, "SPVMAIR", 121, 1, 12, 0, 1, 6},
    {"VMSCORCH", "VMSCRAY", 5924, "SPVMRAY", 190, 1, 12, 0x80000, 1, 6},
    {"VMBEAM", "VMSCBEAM", 5926, "SPVMBEAM", 7, 1, 12, 0x80000, 1, 3},
    {"VMPILLAR", "VMSCPILL", 5928, "SPVMPILL", 8, 1, 12, 0x80000, 2, 4},
    {"VMLEAP", "VMSCLEAP", 5930, "SPVMLEAP", 82, 1, 12, 0x40000, 1, 4},
    {"VMCOMET", "VMSCCOMT", 5932, "SPVMCOMT", 188, 1, 12, 0x80000, 1, 8},
    {"VMDOOR", "VMSCDOOR", 5934, "SPVMDOOR", 109, 5, 0, 0, 0, 0},
};

bool PutSpellVisualSpells(const std::string& folder, std::vector<CStoreStockEntry>& stock) {
    // The beam's resource: five directions of its streak; the pillar's: standing on its target at
    // once, three phases of two pieces over 45 ticks; the leaping bolt's: the magic missile's
    // sixteen directions, flying home.
    CProjectileFile beam;
    beam.m_nType = CProjectileFile::kTypeBam;
    beam.m_nSpeed = 16;
    beam.m_nExtFlags = 0x4000;
    beam.m_mainAnimation = CResourceName("VMBEAMB");
    beam.m_nDirectionCount = 5;
    beam.m_nFlags = 0x2;  // from the caster's height
    CProjectileFile pillar;
    pillar.m_nType = CProjectileFile::kTypeBam;
    pillar.m_nSpeed = 10;
    pillar.m_nExtFlags = 0x80 | 0x8 | 0x20000;
    pillar.m_mainAnimation = CResourceName("VMPILLB");
    pillar.m_nDirectionCount = 1;
    CProjectileFile leap;
    leap.m_nType = CProjectileFile::kTypeBam;
    leap.m_nSpeed = 18;
    leap.m_mainAnimation = CResourceName("SPMAGMIS");
    leap.m_nDirectionCount = 16;
    bool ok = Put(folder + "/VMBEAMP.pro", WriteProjectileFile(beam)) && Put(folder + "/VMPILLP.pro", WriteProjectileFile(pillar)) &&
              Put(folder + "/VMLEAPP.pro", WriteProjectileFile(leap));
    int32_t scrollName = 5940;
    for (const SSpellVisualSpell& v : kSpellVisualSpells) {
        CEffectBlock effect;
        effect.m_nOpcode = v.opcode;
        effect.m_nTargetType = 2;  // carried by the projectile
        effect.m_nPower = 1;
        if (v.opcode == 12) {
            effect.m_nTiming = 1;
            effect.m_nParam2 = int32_t(v.damageType);
            effect.m_nDiceCount = v.dice;
            effect.m_nDiceSides = v.sides;
        } else {
            effect.m_nTiming = 0;
            effect.m_nDuration = 60;
            effect.m_nParam1 = 2;
        }
        SSpellFile spell;
        spell.m_header.m_nName = v.name;
        spell.m_header.m_nDescription = v.name + 1;
        spell.m_header.m_nSpellType = 1;
        spell.m_header.m_nLevel = 1;
        spell.m_header.m_icon = CResourceName(v.icon);
        CSpellAbility cast;
        cast.m_nType = v.abilityTarget == 5 ? 4 : 2;
        cast.m_nTargetType = v.abilityTarget;
        cast.m_nRange = v.abilityTarget == 5 ? 1 : 30;
        cast.m_nMinLevel = 1;
        cast.m_nCastingTime = 2;
        cast.m_nLocation = 2;
        cast.m_nProjectile = v.projectile;
        cast.m_icon = CResourceName(v.icon);
        spell.m_abilities = {cast};
        spell.m_abilityEffects = {{effect}};
        ok = ok && Put(folder + "/" + v.spell + ".spl", WriteSpellFile(spell));

        // Its scroll: one use, gone once read.
        SItemFile scroll = Item(11, scrollName, v.name + 1, 60, 1, 0, v.icon);
        scroll.m_header.m_dwFlags = 0x4;
        CItemAbility read;
        read.m_nType = 3;
        read.m_nLocation = 3;
        read.m_nTargetType = v.abilityTarget;
        read.m_nRange = cast.m_nRange;
        read.m_nCharges = 1;
        read.m_nChargeDepletion = 1;
        read.m_nProjectile = v.projectile;
        read.m_nEffectCount = 1;
        read.m_useIcon = CResourceName(v.icon);
        scroll.m_abilities = {read};
        scroll.m_abilityEffects = {{effect}};
        ok = ok && Put(folder + "/" + v.scroll + ".itm", WriteItemFile(scroll));
        CStoreStockEntry e;
        e.m_name = CResourceName(v.scroll);
        e.m_nCount = 2;
        e.m_nUsage[0] = 1;
        e.m_dwFlags = 1;
        stock.push_back(e);
        ++scrollName;
    }
    return ok;
}

// The priest's mending, VMMEND (priest, level 1: 8 hit points to one creature touched, so a rest
// casts it on the injured); the far sight, VMSIGHT (wizard, level 2: the area map opens to reveal
// a circle anywhere, unexplored parts too, for a minute); and a sling of ours with its bullets.
bool PutMendSightAndSling(const std::string& folder) {
    SSpellFile mend = MakeHealingSpell(2, 1, 2, 8);
    mend.m_header.m_nName = 4120;
    mend.m_header.m_nDescription = 4121;
    mend.m_abilities[0].m_nType = 4;
    mend.m_abilities[0].m_nTargetType = 1;
    mend.m_abilities[0].m_nRange = 20;
    mend.m_abilities[0].m_nCastingTime = 1;
    SSpellFile sight;
    sight.m_header.m_nName = 4122;
    sight.m_header.m_nDescription = 4123;
    sight.m_header.m_nSpellType = 1;
    sight.m_header.m_nLevel = 2;
    CSpellAbility look;
    look.m_nType = 4;
    look.m_nTargetType = 5;
    look.m_nMinLevel = 1;
    look.m_nCastingTime = 2;
    CEffectBlock reveal;
    reveal.m_nOpcode = 239;
    reveal.m_nTargetType = 1;
    reveal.m_nTiming = 0;
    reveal.m_nDuration = 60;
    reveal.m_nParam2 = 1;  // unexplored points count
    sight.m_abilities = {look};
    sight.m_abilityEffects = {{reveal}};

    SItemFile sling = Item(18, 4124, 4125, 5, 1, 1, "IBOW01");
    sling.m_header.m_dwFlags = 0x4;
    sling.m_header.m_animation[0] = 'S';
    sling.m_header.m_animation[1] = 'L';
    CItemAbility whirl;
    whirl.m_nType = 4;
    whirl.m_nRange = 80;
    whirl.m_nLocation = 1;
    whirl.m_useIcon = CResourceName("IBOW01");
    sling.m_abilities = {whirl};
    SItemFile bullets = Item(14, 4126, 4127, 1, 40, 0, "ISHAFT01");
    bullets.m_header.m_dwFlags = 0x4;
    CItemAbility shot;
    shot.m_nType = 2;
    shot.m_nDiceSides = 4;
    shot.m_nDiceThrown = 1;
    shot.m_nLauncherRequired = 3;  // fired from a sling
    // Each shot uses one bullet of the stack; the last one shot, the stack is gone.
    shot.m_nCharges = 1;
    shot.m_nChargeDepletion = 1;
    shot.m_nDamageType = 2;        // crushing
    shot.m_nLocation = 1;
    shot.m_useIcon = CResourceName("ISHAFT01");
    shot.m_nProjectile = 2;
    bullets.m_abilities = {shot};
    return Put(folder + "/VMMEND.spl", WriteSpellFile(mend)) && Put(folder + "/VMSIGHT.spl", WriteSpellFile(sight)) &&
           Put(folder + "/SLING01.itm", WriteItemFile(sling)) && Put(folder + "/BULLET01.itm", WriteItemFile(bullets));
}

// The first of the priests' first-level prayers, SPPR101 (SPPR102 is the shrine's mending,
// SPPR103 the copper skin): the quickened step, dexterity 2 higher for a minute on one creature
// touched.
bool PutQuickenedStep(const std::string& folder) {
    SSpellFile step;
    step.m_header.m_nName = 4320;
    step.m_header.m_nDescription = 4321;
    step.m_header.m_nSpellType = 2;
    step.m_header.m_nLevel = 1;
    CSpellAbility touch;
    touch.m_nType = 4;
    touch.m_nTargetType = 1;
    touch.m_nRange = 20;
    touch.m_nMinLevel = 1;
    touch.m_nCastingTime = 1;
    touch.m_nLocation = 2;
    CEffectBlock nimble;
    nimble.m_nOpcode = 15;
    nimble.m_nTargetType = 2;
    nimble.m_nTiming = 0;
    nimble.m_nDuration = 60;
    nimble.m_nParam1 = 2;
    nimble.m_nParam2 = 0;
    nimble.m_nPower = 1;
    step.m_abilities = {touch};
    step.m_abilityEffects = {{nimble}};
    return Put(folder + "/SPPR101.spl", WriteSpellFile(step));
}

// The wizards' first-level spells by their own numbering, the book a new mage learns from:
// SPWI101 is the tinder dart, SPWI102 the spark bolt (written beside VMBOLT), SPWI103 the glimmer
// ward (armour class 2 better on the caster for a minute) and SPWI104 the frost pinch (1d6 cold at
// one creature touched).
bool PutWizardPrimers(const std::string& folder, SSpellFile sparkBolt) {
    sparkBolt.m_header.m_nDescription = 4420;
    SSpellFile ward;
    ward.m_header.m_nName = 4421;
    ward.m_header.m_nDescription = 4422;
    ward.m_header.m_nSpellType = 1;
    ward.m_header.m_nLevel = 1;
    ward.m_header.m_icon = CResourceName("AMGENB1");
    CSpellAbility self;
    self.m_nType = 4;
    self.m_nTargetType = 5;
    self.m_nRange = 1;
    self.m_nMinLevel = 1;
    self.m_nCastingTime = 1;
    self.m_nLocation = 2;
    self.m_icon = CResourceName("AMGENB1");
    CEffectBlock armour;
    armour.m_nOpcode = 0;
    armour.m_nTargetType = 1;
    armour.m_nTiming = 0;
    armour.m_nDuration = 60;
    armour.m_nParam1 = 2;
    armour.m_nPower = 1;
    ward.m_abilities = {self};
    ward.m_abilityEffects = {{armour}};
    SSpellFile pinch;
    pinch.m_header.m_nName = 4423;
    pinch.m_header.m_nDescription = 4424;
    pinch.m_header.m_nSpellType = 1;
    pinch.m_header.m_nLevel = 1;
    pinch.m_header.m_icon = CResourceName("SPMAGMIS");
    CSpellAbility touch;
    touch.m_nType = 4;
    touch.m_nTargetType = 1;
    touch.m_nRange = 20;
    touch.m_nMinLevel = 1;
    touch.m_nCastingTime = 1;
    touch.m_nLocation = 2;
    touch.m_icon = CResourceName("SPMAGMIS");
    CEffectBlock cold;
    cold.m_nOpcode = 12;
    cold.m_nTargetType = 2;
    cold.m_nTiming = 1;
    cold.m_nParam2 = 0x20000;  // cold
    cold.m_nDiceCount = 1;
    cold.m_nDiceSides = 6;
    cold.m_nPower = 1;
    pinch.m_abilities = {touch};
    pinch.m_abilityEffects = {{cold}};
    return Put(folder + "/SPWI102.spl", WriteSpellFile(sparkBolt)) && Put(folder + "/SPWI103.spl", WriteSpellFile(ward)) &&
           Put(folder + "/SPWI104.spl", WriteSpellFile(pinch));
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;

    SItemFile sword = Item(19, 300, 301, 40, 1, 3, "IEDGE01");
    sword.m_header.m_animation[0] = 'S';
    sword.m_header.m_animation[1] = 'S';
    sword.m_header.m_nProficiency = 89;
    CItemAbility cut;
    cut.m_nType = 1;
    cut.m_nDiceSides = 6;
    cut.m_nDiceThrown = 1;
    cut.m_nDamageType = 3;
    cut.m_nMeleeAnimation[0] = 40;
    cut.m_nMeleeAnimation[1] = 30;
    cut.m_nMeleeAnimation[2] = 30;
    cut.m_nLocation = 1;  // a weapon button
    cut.m_useIcon = CResourceName("IEDGE01");
    sword.m_abilities = {cut};
    ok = ok && Put(folder + "/EDGE01.itm", WriteItemFile(sword));

    SItemFile arrows = Item(5, 302, 303, 1, 40, 0, "ISHAFT01");
    CItemAbility shot;
    shot.m_nType = 2;
    shot.m_nDiceSides = 6;
    shot.m_nDiceThrown = 1;
    shot.m_nLauncherRequired = 1;  // fired from a bow
    shot.m_nDamageType = 1;
    shot.m_nLocation = 1;  // a weapon button
    shot.m_useIcon = CResourceName("ISHAFT01");
    shot.m_nProjectile = 2;  // the arrow of PROJECTL.IDS
    arrows.m_abilities = {shot};
    ok = ok && Put(folder + "/SHAFT01.itm", WriteItemFile(arrows));

    // A two-handed bow that fires the arrows.
    SItemFile bow = Item(15, 313, 314, 60, 1, 3, "IBOW01");
    bow.m_header.m_dwFlags = 0x2;
    bow.m_header.m_animation[0] = 'B';
    bow.m_header.m_animation[1] = 'W';
    CItemAbility draw;
    draw.m_nType = 4;
    draw.m_nRange = 100;
    draw.m_nLocation = 1;
    draw.m_useIcon = CResourceName("IBOW01");
    bow.m_abilities = {draw};
    ok = ok && Put(folder + "/BOW01.itm", WriteItemFile(bow));

    // The fists every creature fights with when it holds nothing else.
    SItemFile fist = Item(28, 315, 316, 0, 1, 0, "IFIST");
    CItemAbility punch;
    punch.m_nType = 1;
    punch.m_nDiceSides = 2;
    punch.m_nDiceThrown = 1;
    punch.m_nDamageType = 2;
    punch.m_nRange = 1;
    // Without percentages an attack would only show the ready stance.
    punch.m_nMeleeAnimation[0] = 20;
    punch.m_nMeleeAnimation[1] = 20;
    punch.m_nMeleeAnimation[2] = 60;
    punch.m_nLocation = 1;
    fist.m_abilities = {punch};
    ok = ok && Put(folder + "/FIST.itm", WriteItemFile(fist));
    ok = ok && WriteButtonItems(folder);
    ok = ok && WriteRestAndExpiryItems(folder);

    ok = ok && Put(folder + "/COPPER.itm", WriteItemFile(Item(0, 304, 305, 1, 65535, 0, "ICOPPER")));
    // Gold left in a container or on the ground is stacked as MISC07: the same coins.
    ok = ok && Put(folder + "/MISC07.itm", WriteItemFile(Item(0, 304, 305, 1, 65535, 0, "ICOPPER")));
    // The hall strongbox's key, left in the hall's pile.
    ok = ok && Put(folder + "/BOXKEY01.itm", WriteItemFile(Item(0, 830, 831, 0, 1, 0, "IBOXKEY")));

    SItemFile cloak = Item(32, 306, 307, 25, 1, 2, "IMANTL01");
    CEffectBlock warmth;
    warmth.m_nOpcode = 28;  // cold resistance while worn
    warmth.m_nTiming = 2;
    warmth.m_nParam1 = 10;
    cloak.m_headerEffects = {warmth};
    ok = ok && Put(folder + "/MANTLE01.itm", WriteItemFile(cloak));

    // A wayfarer of the game's own animation family carrying the sword in the first weapon slot.
    SCreatureFile walker;
    walker.Name(320).HitPoints(18, 18).Animation(0xF100).Level(3, 14).Identity(128, 1, 1, 2, 0, 1, 0x22);
    walker.m_header.m_storedStats.m_nItemSlotCount = 38;
    walker.m_header.m_storedStats.m_nEffectVersion = 1;
    walker.m_header.m_storedStats.m_nFacingTestValue = 4;
    walker.m_header.SetScriptName("Orrin");
    // The rows of its colour ranges.
    std::copy(std::begin(SampleCreatureLook::kColors), std::end(SampleCreatureLook::kColors),
              walker.m_header.m_storedStats.m_colors);
    walker.Item(10, "EDGE01").SelectedWeapon(0, 0);
    ok = ok && Put(folder + "/SMPLWALK.cre", WriteCreatureFileImage(walker));

    // The marsh gnawer's bite; the gnawer itself is the area's (SampleArea::Gnawer).
    SItemFile bite = Item(28, 324, 325, 0, 1, 0, "IFIST");
    CItemAbility gnaw;
    gnaw.m_nType = 1;
    gnaw.m_nDiceSides = 3;
    gnaw.m_nDiceThrown = 1;
    gnaw.m_nDamageType = 1;
    gnaw.m_nRange = 1;
    gnaw.m_nMeleeAnimation[0] = 30;
    gnaw.m_nMeleeAnimation[2] = 70;
    bite.m_abilities = {gnaw};
    ok = ok && Put(folder + "/GNAWBITE.itm", WriteItemFile(bite));
    ok = ok && Put(folder + "/SMPLGNAW.cre", WriteCreatureFileImage(SampleArea::Gnawer()));
    ok = ok && Put(folder + "/SMPLFENW.cre", WriteCreatureFileImage(SampleArea::FenWitch()));
    // The scenery creatures, embedded in the area as well.
    ok = ok && Put(folder + "/SMPLLAMP.cre", WriteCreatureFileImage(SampleArea::Lamplighter()));
    ok = ok && Put(folder + "/SMPLCAT.cre", WriteCreatureFileImage(SampleArea::Thistlecat()));
    ok = ok && Put(folder + "/SMPLBIRD.cre", WriteCreatureFileImage(SampleArea::Brindlewing()));

    // The bristle hound's bite: its ability's weights pick the slash, backslash and jab it plays.
    SItemFile houndBite = Item(28, 371, 372, 0, 1, 0, "IFIST");
    CItemAbility snap;
    snap.m_nType = 1;
    snap.m_nDiceSides = 4;
    snap.m_nDiceThrown = 1;
    snap.m_nDamageType = 1;
    snap.m_nRange = 1;
    snap.m_nMeleeAnimation[0] = 40;
    snap.m_nMeleeAnimation[1] = 30;
    snap.m_nMeleeAnimation[2] = 30;
    houndBite.m_abilities = {snap};
    ok = ok && Put(folder + "/HNDBITE.itm", WriteItemFile(houndBite));
    ok = ok && Put(folder + "/SMPLHOND.cre", WriteCreatureFileImage(SampleArea::Hound()));

    // The mire colossus's fists: heavy blows, mostly swung across, some back, a few thrust; the
    // colossus itself waits at the ford (SampleYard::Colossus).
    SItemFile mireFists = Item(28, 391, 392, 0, 1, 0, "IFIST");
    CItemAbility blow;
    blow.m_nType = 1;
    blow.m_nDiceSides = 4;
    blow.m_nDiceThrown = 1;
    blow.m_nDamageType = 2;
    blow.m_nRange = 1;
    blow.m_nMeleeAnimation[0] = 50;
    blow.m_nMeleeAnimation[1] = 30;
    blow.m_nMeleeAnimation[2] = 20;
    mireFists.m_abilities = {blow};
    ok = ok && Put(folder + "/MIREFIST.itm", WriteItemFile(mireFists));
    ok = ok && Put(folder + "/SMPLMIRE.cre", WriteCreatureFileImage(SampleYard::Colossus()));

    // The reed scavenger's club: a one-handed cudgel whose appearance code the scavenger's
    // animation draws as its weapon layer; the scavenger itself is the area's (SampleArea::Scavenger).
    SItemFile club = Item(17, 381, 382, 0, 1, 4, "IFIST");
    club.m_header.m_animation[0] = 'C';
    club.m_header.m_animation[1] = 'L';
    CItemAbility clout;
    clout.m_nType = 1;
    clout.m_nDiceSides = 4;
    clout.m_nDiceThrown = 1;
    clout.m_nDamageType = 2;
    clout.m_nRange = 1;
    clout.m_nMeleeAnimation[0] = 50;
    clout.m_nMeleeAnimation[1] = 30;
    clout.m_nMeleeAnimation[2] = 20;
    club.m_abilities = {clout};
    ok = ok && Put(folder + "/SCAVCLUB.itm", WriteItemFile(club));
    ok = ok && Put(folder + "/SMPLSCAV.cre", WriteCreatureFileImage(SampleArea::Scavenger()));

    // The blank that character generation makes every new character from: no race, class, gender
    // or alignment yet, average abilities, no name and no biography; the party's voice.
    SCreatureFile blank;
    blank.Name(0xFFFFFFFF).HitPoints(10, 10).Animation(0xF100).Level(1, 10).Identity(2, 1, 0, 0, 0, 0, 0);
    CCreatureBaseStats& stats = blank.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nSTR = stats.m_nINT = stats.m_nWIS = stats.m_nDEX = stats.m_nCHR = 10;
    stats.m_nKit = 0x40000000;  // no kit, its two halves swapped as stored
    for (uint32_t& line : stats.m_soundSet) line = 0xFFFFFFFF;
    SampleSpeech::GiveSoundSet(blank, SampleSpeech::EVoice::kMember);
    // The name the sample's tables know every made character by (INTERACT's banter with Sefa).
    blank.m_header.SetScriptName(SampleSpeech::kMadeCharacterScriptName);
    // Every new character sets out with the sword in hand, the bow beside it and a quiver of arrows,
    // all identified.
    blank.Item(10, "EDGE01", 0, 1).Item(11, "BOW01", 0, 1).Item(14, "SHAFT01", 20, 1).SelectedWeapon(0, 0);
    ok = ok && Put(folder + "/CHARBASE.cre", WriteCreatureFileImage(blank));

    SItemFile potion = Item(9, 308, 309, 30, 10, 0, "ITONIC01");
    potion.m_header.m_dwFlags = 0x4;  // droppable: a fallen carrier leaves it on the ground
    // Drunk from the inventory by its owner: the ability aims at the drinker, the heal at its target.
    CItemAbility drink;
    drink.m_nType = 3;
    drink.m_nLocation = 3;
    drink.m_nTargetType = 5;
    drink.m_nCharges = 1;
    drink.m_nChargeDepletion = 1;
    CEffectBlock heal;
    heal.m_nOpcode = 17;
    heal.m_nTargetType = 1;
    heal.m_nParam1 = 8;
    potion.m_abilities = {drink};
    potion.m_abilityEffects = {{heal}};
    ok = ok && Put(folder + "/TONIC01.itm", WriteItemFile(potion));

    SSpellFile dart;
    // Shown names sort apart from the resource names: the spell book lists the bolt first.
    dart.m_header.m_nName = 1654;
    dart.m_header.m_nDescription = 311;
    dart.m_header.m_nSpellType = 1;
    dart.m_header.m_nSchool = 2;
    dart.m_header.m_nLevel = 1;
    dart.m_header.m_icon = CResourceName("SPWI101C");
    CSpellAbility cast;
    cast.m_nType = 2;
    cast.m_nRange = 30;
    cast.m_nLocation = 2;  // a spell button
    cast.m_nMinLevel = 1;
    cast.m_icon = CResourceName("SPWI101C");
    // Cast at a creature the caster's player clicks.
    cast.m_nTargetType = 1;
    cast.m_nTargetCount = 1;
    CEffectBlock burn;
    burn.m_nOpcode = 12;
    // At the one it is cast at, however it is cast: by a member or by a trap's script.
    burn.m_nTargetType = 2;
    burn.m_nTiming = 1;
    burn.m_nDiceCount = 1;
    burn.m_nDiceSides = 4;
    dart.m_abilities = {cast};
    dart.m_abilityEffects = {{burn}};
    ok = ok && Put(folder + "/SPWI101.spl", WriteSpellFile(dart));

    // A priest's blessing of the whole party: two rounds more maximum hit points, cast with the
    // glow of school digits 01.
    SSpellFile blessing;
    blessing.m_header.m_nName = 1655;
    blessing.m_header.m_nSpellType = 2;
    blessing.m_header.m_nLevel = 1;
    blessing.m_header.m_nCastingGraphics = 13;
    CSpellAbility bless;
    bless.m_nType = 4;
    bless.m_nTargetType = 5;
    bless.m_nRange = 20;
    bless.m_nMinLevel = 1;
    bless.m_nCastingTime = 3;
    CEffectBlock vigour;
    vigour.m_nOpcode = 18;
    vigour.m_nTargetType = 3;
    vigour.m_nParam1 = 5;
    vigour.m_nTiming = 0;
    vigour.m_nDuration = 12;
    blessing.m_abilities = {bless};
    blessing.m_abilityEffects = {{vigour}};
    ok = ok && Put(folder + "/VMBLESS.spl", WriteSpellFile(blessing));

    // A wizard's bolt at one creature, cast with the glow of school digits 05.
    SSpellFile bolt;
    bolt.m_header.m_nSpellType = 1;
    bolt.m_header.m_nLevel = 1;
    bolt.m_header.m_nCastingGraphics = 11;
    CSpellAbility strike;
    strike.m_nType = 2;
    strike.m_nTargetType = 1;
    strike.m_nRange = 25;
    strike.m_nMinLevel = 1;
    strike.m_nCastingTime = 4;
    strike.m_nProjectile = 1;
    // The action bar's spell list shows it by its own icon and name.
    strike.m_icon = CResourceName("SPVMBOLT");
    strike.m_nLocation = 2;
    bolt.m_header.m_nName = 1200;
    CEffectBlock shock;
    shock.m_nOpcode = 12;
    shock.m_nTargetType = 2;
    shock.m_nTiming = 1;
    shock.m_nDiceCount = 2;
    shock.m_nDiceSides = 4;
    // A first-level spell's effect: level protections see it as one.
    shock.m_nPower = 1;
    bolt.m_abilities = {strike};
    bolt.m_abilityEffects = {{shock}};
    ok = ok && Put(folder + "/VMBOLT.spl", WriteSpellFile(bolt));
    ok = ok && PutProjectiles(folder, bolt);

    // The fen witch's spell of copper skin, which a priest may learn too: for its duration the
    // caster's armour class is 3 better, it is hasted, and a steady copper tint lies over it.
    SSpellFile brass;
    brass.m_header.m_nName = 1450;
    brass.m_header.m_nDescription = 1451;
    brass.m_header.m_nSpellType = 2;
    brass.m_header.m_nLevel = 1;
    // An ability a caster aims at itself, and an effect of it on the caster.
    const auto atCaster = [](int16_t castingTime) {
        CSpellAbility self;
        self.m_nType = 4;
        self.m_nTargetType = 5;
        self.m_nRange = 1;
        self.m_nMinLevel = 1;
        self.m_nCastingTime = castingTime;
        return self;
    };
    const auto onCaster = [](uint16_t opcode, int32_t param1, int32_t param2, int32_t seconds) {
        CEffectBlock e;
        e.m_nOpcode = opcode;
        e.m_nTargetType = 1;
        e.m_nParam1 = param1;
        e.m_nParam2 = param2;
        e.m_nTiming = 0;
        e.m_nDuration = seconds;
        return e;
    };
    constexpr int32_t kBrass = SampleArea::kBrassHideSeconds;
    brass.m_abilities = {atCaster(2)};
    brass.m_abilityEffects = {{onCaster(0, 3, 0, kBrass), onCaster(16, 0, 0, kBrass),
                               onCaster(8, int32_t(SampleArea::kBrassHideCopper << 8), 255, kBrass)}};
    // A spell of a school, first level: what the unbinding scroll strips.
    brass.m_header.m_nSchool = uint8_t(kBrassSchool);
    for (CEffectBlock& e : brass.m_abilityEffects[0]) e.m_nPower = 1;
    ok = ok && Put(folder + "/VMBRASS.spl", WriteSpellFile(brass));
    // The same spell in the priests' own numbering, the third first-level prayer a new cleric
    // knows, offered on a party member's action bar.
    SSpellFile prayer = brass;
    prayer.m_abilities[0].m_nLocation = 2;
    ok = ok && Put(folder + "/SPPR103.spl", WriteSpellFile(prayer));

    // The marsh gnawer's rage, an innate power it calls up once when hurt.
    SSpellFile rage;
    rage.m_header.m_nName = 1453;
    rage.m_header.m_nSpellType = 4;
    rage.m_header.m_nLevel = 1;
    rage.m_abilities = {atCaster(1)};
    rage.m_abilityEffects = {{onCaster(3, 0, 0, 12)}};
    ok = ok && Put(folder + "/VMGNRAGE.spl", WriteSpellFile(rage));

    // Two wizard spells cast at a door or container: one opens its lock, one finds its trap. Each
    // flies as the bolt does and hands its one effect to the object it lands on.
    const auto lockSpell = [&](uint32_t name, uint32_t description, uint16_t opcode, const char* file) {
        SSpellFile spell;
        spell.m_header.m_nName = name;
        spell.m_header.m_nDescription = description;
        spell.m_header.m_nSpellType = 1;
        spell.m_header.m_nLevel = 1;
        spell.m_header.m_nCastingGraphics = 11;
        CSpellAbility at;
        at.m_nType = 2;
        at.m_nTargetType = 1;
        at.m_nRange = 30;
        at.m_nMinLevel = 1;
        at.m_nCastingTime = 2;
        at.m_nProjectile = 1;
        CEffectBlock effect;
        effect.m_nOpcode = opcode;
        effect.m_nTargetType = 2;
        effect.m_nTiming = 1;
        spell.m_abilities = {at};
        spell.m_abilityEffects = {{effect}};
        return Put(folder + "/" + file, WriteSpellFile(spell));
    };
    ok = ok && lockSpell(845, 846, 125, "VMKNOCK.spl") && lockSpell(847, 848, 150, "VMFINDTR.spl");

    CStoreFileContents store = MakeStore(1, 150, 50, 10, 20, 0x80);
    auto entry = [](const char* name, uint32_t count, uint16_t unit, bool infinite) {
        CStoreStockEntry e;
        e.m_name = CResourceName(name);
        e.m_nCount = count;
        e.m_nUsage[0] = unit;
        e.m_dwFlags = 1;
        e.m_dwInfinite = infinite ? 1 : 0;
        return e;
    };
    store.m_stock = {entry("EDGE01", 2, 1, false), entry("SHAFT01", 5, 20, false), entry("TONIC01", 1, 1, true),
                     entry("MANTLE01", 1, 1, false)};
    store.m_stock.push_back(entry("SHAFT02", 5, 20, false));
    store.m_stock[0].m_nRestockInterval = 24;
    store.m_stock[0].m_nRestockAmount = 1;
    store.m_stock[0].m_nRestockLimit = 3;
    store.m_stock.push_back(SatchelForSale());
    store.m_stock.push_back(entry("SHIELD01", 2, 1, false));
    ok = ok && PutShield(folder);
    ok = ok && PutSatchel(folder);
    ok = ok && PutUsabilityItems(folder, store.m_stock);
    ok = ok && PutDropItems(folder, store.m_stock) && PutWardenToken(folder);
    ok = ok && PutFortuneWares(folder, store.m_stock);
    // The statistic and flag effects of 130-383: the wares of warding.
    ok = ok && PutWardingWares(folder, store.m_stock);
    ok = ok && PutDartPrimer(folder) && PutWhisperingStone(folder);
    ok = ok && PutGladeToken(folder);
    // The state flags' family: the dusk cloak and the slumber and muddling scrolls.
    ok = ok && PutStateFlagWares(folder, store.m_stock);
    // The spell visuals' family: the scrolls of its eight spells.
    ok = ok && PutSpellVisualSpells(folder, store.m_stock);
    // The protection lists' family: the turning and unbinding scrolls, the reed ring, the quiet draught.
    ok = ok && PutProtectionListWares(folder, store.m_stock);
    store.m_purchased = {19, 5, 9, 32};
    store.m_drinks = {{CResourceName(""), 312, 2, 20}};
    OpenHallStore(store);
    ok = ok && Put(folder + "/STORE01.sto", WriteStoreFile(store));

    // The gate warden and the ledger clerk, and their conversation: the warden's start state is
    // second in the file but first by its trigger; a reply with a condition that fails, one with a
    // journal entry leading on to a state whose link runs an action and hands over to the clerk's
    // dialogue, whose reply ends it; and the errand's reply, shown while the party holds the glade
    // keeper's token.
    ok = ok && Put(folder + "/SMPLWARD.cre", WriteCreatureFileImage(SampleArea::Warden()));
    ok = ok && Put(folder + "/SMPLCLRK.cre", WriteCreatureFileImage(SampleArea::Clerk()));

    constexpr uint32_t kReply = 0x1, kCondition = 0x2, kActions = 0x4, kEnds = 0x8, kJournal = 0x10;
    // The shelter entry is a task the warden can mark done.
    constexpr uint32_t kOpenEntry = 0x40;
    CDialogueBuilder gate;
    gate.StateTrigger("  True()").StateTrigger("False()");
    gate.TransitionTrigger("True()").TransitionTrigger("False()").TransitionTrigger("PartyHoldsItem(\"VMTOKEN\")");
    // Handing the party on, the warden takes his pass token back out of the satchel.
    gate.Action("SetVariable(\"VM_LEDGER\",\"GLOBAL\",1,0,0)\nTakeItemsOutOfStore(\"SATCHL01\",\"WARDTOKN\",1)");
    // The errand: the glade keeper's token, once the party carries it, is taken and paid for.
    gate.Action("CollectPartyItem(\"VMTOKEN\",1)\nAddPartyGoldAmount(40)");
    // Provoked, the warden turns hostile; asked for it, she blesses the one who asks.
    gate.Action("SetTargetAllegiance(Myself,255)");
    gate.Action("ApplyOpcodeOneHundredFour(Player1,50)");
    // The errand's end, once the glade keeper has greeted the party and only once: the journal,
    // experience and reputation, and a note on the hall's map at the keeper's door; then she sends
    // the party on to the clerk.
    gate.TransitionTrigger("VariableIs(\"KEEPER_GREETED\",\"GLOBAL\",1)\n!VariableIs(\"WARDEN_ERRAND\",\"GLOBAL\",1)");
    gate.Action("SetGlobalVariable(\"WARDEN_ERRAND\",1,0,0)\nAddQuestLogEntry(2470,1)\nAddPartyExperience(120)\n"
                "AddReputation(1)\nAddAreaNote([608.700],2471,0)");
    // Asked to speak well of the hall, the warden raises the party's name, and the hall's script
    // begins the next chapter.
    gate.Action("AddReputation(1)\nSetGlobalVariable(\"VM_CHAPTER\",1,0,0)");
    // Asked for her shrine, the warden tends the party's hurts and identifies what it found.
    gate.Action("StartStore(\"TEMPLE01\",Player1)");
    // Asked for her teaching, the warden gives the party a level's worth of experience.
    gate.Action("AddPartyExperience(50000)");
    gate.State(501, 1).Transition(kEnds);
    gate.State(500, 0)
        .Transition(kReply | kCondition | kJournal | kOpenEntry, 502, 510, 0, dialoguefile::kNone, "VMWARD1", 2)
        .Transition(kReply | kCondition, 503, dialoguefile::kNone, 1)
        .Transition(kReply | kEnds, 504)
        .Transition(kReply | kCondition | kActions | kEnds, 1500, dialoguefile::kNone, 2, 1)
        .Transition(kReply | kCondition | kActions, 2472, dialoguefile::kNone, 3, 4, "VMWARD1", 2)
        .Transition(kReply | kActions | kEnds, 1608, dialoguefile::kNone, dialoguefile::kNone, 2)
        .Transition(kReply | kActions | kEnds, 1609, dialoguefile::kNone, dialoguefile::kNone, 3)
        .Transition(kReply | kActions | kEnds, 3151, dialoguefile::kNone, dialoguefile::kNone, 5)
        .Transition(kReply | kActions | kEnds, 3600, dialoguefile::kNone, dialoguefile::kNone, 6)
        .Transition(kReply | kActions | kEnds, 3680, dialoguefile::kNone, dialoguefile::kNone, 7);
    gate.State(505).Transition(kActions, dialoguefile::kNone, dialoguefile::kNone, dialoguefile::kNone, 0, "VMWARD2", 0);
    ok = ok && Put(folder + "/VMWARD1.dlg", gate.Write());
    CDialogueBuilder ledger;
    ledger.StateTrigger("True()");
    // Writing the party into the ledger, the clerk puts kindling scrolls on his shelf for good
    // and raises the store's markups: sales at 170, purchases at 60.
    const std::string ledgerEntry = "AddItemToStore(\"STORE01\",\"KINDLE01\",0,1)\nSetStoreMarkups(\"STORE01\",170,60)";
    ledger.Action(ledgerEntry);
    // The second reply also tells him the warden's errand is done: the shelter entry is marked so.
    ledger.Action(ledgerEntry + "\nMarkQuestLogEntryDone(510)");
    // The clerk writes the day into the ledger (the save of the table's first row) or gives the
    // party a night's rest.
    ledger.Action("SaveGameFromTable(0)");
    ledger.Action("RestPartyNow(0,0,0)");
    // The farewell closes the tale: the epilogue's text screen, then the game's end (the party's
    // export, the finale and the credits) back to the start menu.
    ledger.Action("OpenTextScreen(\"EPILOG1\")\nExportPartyToFiles()");
    ledger.State(506)
        .Transition(kReply | kActions | kEnds, 507, dialoguefile::kNone, dialoguefile::kNone, 0)
        .Transition(kReply | kActions | kEnds, 2590, dialoguefile::kNone, dialoguefile::kNone, 1)
        .Transition(kReply | kActions | kEnds, 2473, dialoguefile::kNone, dialoguefile::kNone, 2)
        .Transition(kReply | kActions | kEnds, 2474, dialoguefile::kNone, dialoguefile::kNone, 3)
        .Transition(kReply | kActions | kEnds, 3482, dialoguefile::kNone, dialoguefile::kNone, 4);
    ledger.State(508, 0).Transition(kEnds);
    // The older header: no flags word.
    ok = ok && Put(folder + "/VMWARD2.dlg", ledger.Write(true));

    // The lamplighter's conversation: a greeting with three replies, two of them leading on to an
    // answer whose reply ends it.
    CDialogueBuilder lamp;
    lamp.StateTrigger("True()");
    // Her fourth reply opens the hall's store for the protagonist.
    lamp.Action("StartStore(\"STORE01\",Player1)");
    lamp.State(340, 0)
        .Transition(kReply, 341, dialoguefile::kNone, dialoguefile::kNone, dialoguefile::kNone, "SMPLLAMP", 1)
        .Transition(kReply, 345, dialoguefile::kNone, dialoguefile::kNone, dialoguefile::kNone, "SMPLLAMP", 2)
        .Transition(kReply | kEnds, 342)
        .Transition(kReply | kActions | kEnds, 1058, dialoguefile::kNone, dialoguefile::kNone, 0);
    lamp.State(343).Transition(kReply | kEnds, 344);
    lamp.State(346).Transition(kReply | kEnds, 344);
    ok = ok && Put(folder + "/SMPLLAMP.dlg", lamp.Write());
    // The hall's rumours, one of which a drink may bring.
    CDialogueBuilder rumours;
    rumours.StateTrigger("True()");
    rumours.State(2119, 0).State(2120, 0);
    ok = ok && Put(folder + "/SMPLRUMR.dlg", rumours.Write());
    // The keeper's call to the party: one line and the party's answer, which ends it.
    CDialogueBuilder keeper;
    keeper.StateTrigger("True()");
    keeper.State(720, 0).Transition(kReply | kEnds, 721);
    // Standing with the Reed Council (the first faction variable at 6), the party meets Sevrin
    // (VMGLADE brings him once the conversation is over).
    keeper.Action("SetGlobalVariable(\"VM_FACTION_1\",6,0,0)");
    keeper.Transition(kReply | kActions, 4391, dialoguefile::kNone, dialoguefile::kNone, 0, "SMPLKEEP", 1);
    keeper.State(4392).Transition(kReply | kEnds, 721);
    ok = ok && Put(folder + "/SMPLKEEP.dlg", keeper.Write());

    // Sefa's three conversations: the first and the one after she has left offer her a place in
    // the party; the one while she walks with it lets her go.
    ok = ok && Put(folder + "/SMPLSEFA.cre", WriteCreatureFileImage(SampleArea::Sefa()));
    const auto offer = [&](uint32_t greeting, uint32_t yes, uint32_t no, const char* action) {
        CDialogueBuilder talk;
        talk.StateTrigger("True()");
        talk.Action(action);
        talk.State(greeting, 0).Transition(kReply | kActions | kEnds, yes, dialoguefile::kNone, dialoguefile::kNone, 0)
            .Transition(kReply | kEnds, no);
        return talk.Write();
    };
    // The first one also lets her keep close by the party's leader without joining it: she follows
    // in formation from then on.
    CDialogueBuilder meeting;
    meeting.StateTrigger("True()");
    meeting.Action("JoinParty()");
    meeting.Action("FollowInFormation(Player1,1)");
    meeting.State(741, 0)
        .Transition(kReply | kActions | kEnds, 742, dialoguefile::kNone, dialoguefile::kNone, 0)
        .Transition(kReply | kEnds, 743)
        .Transition(kReply | kActions | kEnds, 3902, dialoguefile::kNone, dialoguefile::kNone, 1);
    ok = ok && Put(folder + "/VMSEFA.dlg", meeting.Write());
    ok = ok && Put(folder + "/VMSEFAJ.dlg", offer(744, 745, 746, "LeaveParty()"));
    ok = ok && Put(folder + "/VMSEFAP.dlg", offer(747, 748, 749, "JoinParty()"));

    // A warding charm: while worn, first-level spells such as the wizard's bolt are turned away.
    SItemFile charm = Item(1, 1521, 1522, 40, 1, 0, "IOATHAM1");
    charm.m_header.m_dwFlags = 0x4;
    CEffectBlock ward;
    ward.m_nOpcode = 102;
    ward.m_nTiming = 2;
    ward.m_nParam1 = 1;
    charm.m_headerEffects = {ward};
    ok = ok && Put(folder + "/VMCHARM.itm", WriteItemFile(charm));
    // A scroll that blesses its reader's party at once.
    SItemFile blessScroll = Item(11, 1523, 1524, 30, 1, 0, "IKINDLE1");
    blessScroll.m_header.m_dwFlags = 0x4;
    CItemAbility readUse;
    readUse.m_nType = 3;
    readUse.m_nLocation = 3;
    readUse.m_nTargetType = 5;
    readUse.m_nCharges = 1;
    readUse.m_nChargeDepletion = 1;
    readUse.m_nProjectile = 1;
    readUse.m_nEffectCount = 1;
    readUse.m_useIcon = CResourceName("IKINDLE1");
    CEffectBlock castBless;
    castBless.m_nOpcode = 146;
    castBless.m_nTargetType = 1;
    castBless.m_nTiming = 1;
    castBless.m_nParam1 = 1;  // caster level
    castBless.m_nParam2 = 2;  // cast at once
    castBless.m_resource = CResourceName("VMBLESS");
    blessScroll.m_abilities = {readUse};
    blessScroll.m_abilityEffects = {{castBless}};
    ok = ok && Put(folder + "/VMBLSCRL.itm", WriteItemFile(blessScroll));
    // A summoning of two creatures of the summoning table VMSUMTAB where it strikes.
    SSpellFile summoning;
    summoning.m_header.m_nSpellType = 1;
    summoning.m_header.m_nLevel = 3;
    CSpellAbility call;
    call.m_nType = 4;
    call.m_nTargetType = 4;
    call.m_nRange = 30;
    call.m_nMinLevel = 1;
    call.m_nCastingTime = 3;
    call.m_nProjectile = 1;
    CEffectBlock gather;
    gather.m_nOpcode = 127;
    gather.m_nTargetType = 2;
    gather.m_nTiming = 0;
    gather.m_nDuration = 60;
    gather.m_nParam1 = 2;
    gather.m_resource = CResourceName("VMSUMTAB");
    summoning.m_abilities = {call};
    summoning.m_abilityEffects = {{gather}};
    ok = ok && Put(folder + "/VMSUMMON.spl", WriteSpellFile(summoning));

    ok = ok && PutAreaProjectiles(folder);
    ok = ok && PutBattleBands(folder);
    ok = ok && PutStoredSpellItems(folder);

    // A wakeful charm, worn as a ring: while it is on, its whisper keeps the party from resting
    // (opcode 338, second parameter 0: resting only), the reason its own line; saving is not held.
    SItemFile wakeful = Item(10, 2588, 2589, 20, 1, 0, "IFEYCHR1");
    wakeful.m_header.m_dwFlags = 0x4;
    CEffectBlock sleepless;
    sleepless.m_nOpcode = 338;
    sleepless.m_nTargetType = 1;
    sleepless.m_nTiming = 2;
    sleepless.m_nParam1 = 2587;
    sleepless.m_nParam2 = 0;
    wakeful.m_headerEffects = {sleepless};
    ok = ok && Put(folder + "/VMWAKECH.itm", WriteItemFile(wakeful));
    ok = ok && PutShrine(folder);
    ok = ok && PutSpark(folder);

    // The innate power a caster dual-classed from a fighter gains with its levels (SPCL322): two
    // more hit points for a few rounds, on itself.
    ok = ok && Put(folder + "/SPCL322.spl", WriteSpellFile(RallySpell(3758, 3759)));
    ok = ok && PutMendSightAndSling(folder);
    ok = ok && PutQuickenedStep(folder);
    ok = ok && PutWizardPrimers(folder, bolt);

    // Sevrin, whom the keeper's reply for the Reed Council brings; his conversation lets him join,
    // and the glade rewards his joining (VMGLADE).
    ok = ok && Put(folder + "/SMSEVRIN.cre", WriteCreatureFileImage(SampleArea::Sevrin()));
    CDialogueBuilder sevrin;
    sevrin.StateTrigger("True()");
    // Joining empties his queue: the variable goes first.
    sevrin.Action("SetGlobalVariable(\"SEVRIN_JOINED\",1,0,0)\nJoinParty()");
    sevrin.State(4393, 0)
        .Transition(kReply | kActions | kEnds, 4394, dialoguefile::kNone, dialoguefile::kNone, 0)
        .Transition(kReply | kEnds, 4395);
    ok = ok && Put(folder + "/VMSEVRIN.dlg", sevrin.Write());

    if (!ok) std::fprintf(stderr, "%s: cannot write the sample rules files\n", folder.c_str());
    return ok ? 0 : 1;
}
