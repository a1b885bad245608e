// What the world view, the tooltip and the debug console ask of a creature: hit tests, its
// destination and ranges, the auto-pause notice, the hover text and the debug dump.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/world/screen_world.h"
#include "core/settings/options_store.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

// This is a bit's index across an array of 32-bit words, not a mask: 35 means bit 3 of word 1.
constexpr int kStateBitUnseenHitPoints = 35;
constexpr uint32_t kStateWalksInPlace = 0x20;
constexpr uint32_t kStoredFlagHideHitPoints = 0x1000;
constexpr uint16_t kOpcodeVisualOnSelf = 215;
constexpr int32_t kAlwaysNotified = 256;

std::string Name8(const CResourceName& name) { return std::string(name.GetText().c_str()); }

// The result is empty both when the application object does not exist and when the fetch fails, so
// a caller cannot tell the two apart.
CTextString FetchEngineText(int32_t reference) {
    CStringFetchResult result;
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetStringTable().Fetch(reference, result)) return result.m_text;
    return CTextString();
}

}  // namespace

// ---- hit tests ----

bool CGameSprite::IsOver(const CPosition& point) {
    // The cheap refusals come first, then the ellipse on the ground, and last the pixel test on
    // the drawn figure, which is reached only when the ellipse was missed.
    if (m_nKindTimer <= 0) return false;
    if (!(m_bActiveBySchedule && m_bActive && m_bActiveInArea && m_bActive3) || !IsNotDead()) return false;
    const CCreatureStats& stats = GetActiveStats();
    // Invisibility hides a creature from the pointer only when its EA is 16 or more and its
    // creature byte is set; below 16 an invisible creature can still be picked.
    if (m_objectSpecifier.m_EA >= 16 && m_nCreatureByte != 0 && (stats.m_dwStateFlags & kStateInvisible) != 0)
        return false;
    if (stats.m_bUnselectable) return false;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr) return false;
    const CRectangle ellipse = *animation->GetEllipseRect();
    const int32_t dx = point.x - m_pos.x;
    // The ellipse's box: left, top, then its horizontal and vertical radii.
    if (dx >= ellipse.left && dx <= ellipse.right && point.y - m_pos.y >= ellipse.top && point.y - m_pos.y <= ellipse.bottom) {
        // The vertical distance is stretched by 4/3 so that a ring three quarters as high as it is
        // wide can be tested as a circle. With a radius of 16, a point 12 below the centre becomes
        // 16 and hits, while 13 becomes 17 and misses. The 64-bit type keeps the squares from
        // overflowing.
        const int64_t dy = int64_t(point.y - m_pos.y) * 4 / 3;
        const int64_t r = ellipse.right;
        if (r * r >= int64_t(dx) * dx + dy * dy) return true;
    }
    // A player points at the figure, not only at the ring on the ground: the figure as it is drawn
    // answers too, where its frame has a pixel.
    CRectangle body;
    // The left and top edges belong to the figure's rectangle, the right and bottom edges do not.
    if (!GetDrawnBodyRect(body) || point.x < body.left || point.x >= body.right || point.y < body.top ||
        point.y >= body.bottom)
        return false;
    // The figure was drawn lowered by this height offset and moved by m_posZ, so both are taken
    // off the point again before it is compared with the frame. Use the same layer as
    // GetDrawnBodyRect, or the pixels tested will not be those under the pointer.
    const int32_t lift = m_pArea != nullptr ? m_pArea->GetHeightOffset(m_pos, m_nDrawLayer) : 0;
    return animation->IsFigureAt(CPosition{point.x - m_pos.x, point.y - m_pos.y - lift - m_posZ});
}

bool CGameSprite::GetDrawnBodyRect(CRectangle& out) {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    // On this return the output rectangle is left untouched, so callers must check the result
    // before reading it.
    if (animation == nullptr) return false;
    CRectangle frame;
    CPosition centre;
    animation->GetFrameExtent(frame, centre, m_posZ);
    const int32_t lift = m_pArea != nullptr ? m_pArea->GetHeightOffset(m_pos, m_nDrawLayer) : 0;
    animation->GetBoundingRect(out, CPosition{m_pos.x, m_pos.y + lift}, centre, m_posZ, frame.right - frame.left,
                               frame.bottom - frame.top);
    // A frame without width or height counts as not drawn, though the rectangle has been filled
    // in.
    return out.right > out.left && out.bottom > out.top;
}

bool CGameSprite::IntersectsRect(const CRectangle& rect) {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr) return false;
    // The comparison below is strict, so the right and bottom edges are moved out by one to make
    // them count. A selection from 10 to 10 becomes 10 to 11 and can still catch a creature, where
    // an empty rectangle would catch nothing.
    const CRectangle grown{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    const CRectangle* ellipse = animation->GetEllipseRect();
    const CRectangle placed{ellipse->left + m_pos.x, ellipse->top + m_pos.y, ellipse->right + m_pos.x,
                            ellipse->bottom + m_pos.y};
    // Two boxes overlap when the larger of the near edges lies before the smaller of the far
    // edges, on both axes. The ellipse's box is used rather than its curve, so a selection
    // touching only a corner also counts.
    return std::max(grown.left, placed.left) < std::min(grown.right, placed.right) &&
           std::max(grown.top, placed.top) < std::min(grown.bottom, placed.bottom);
}

bool CGameSprite::IsHoverObject() const {
    return m_pArea != nullptr && (m_pArea->m_iHoverObject == m_id || m_pArea->m_iHoverLinked == m_id);
}

// ---- destination and ranges ----

void CGameSprite::GetDestination(CPosition& out) const {
    // A creature whose state has the walk-in-place bit is reported where it stands, even if it
    // holds a path.
    if (HasPath() && m_nPathSteps > 0 && (GetActiveStats().m_dwStateFlags & kStateWalksInPlace) == 0) {
        // The steps are cell indices and the last one is the goal, hence the need for a count
        // above zero before subtracting one.
        const int32_t index = int32_t(m_pathSteps[size_t(m_nPathSteps - 1)]);
        // Cells are 16 by 12 units and the answer is the middle of the cell: column 10, row 5
        // gives x 168, y 66.
        out = CPosition{CPathGrid::CellColumn(index) * 16 + 8, CPathGrid::CellRow(index) * 12 + 6};
        return;
    }
    out = m_pos;
}

int32_t CGameSprite::GetVisualRange() const {
    // The creature's factor scales the player's option: an option of 32 with a factor of 2 gives
    // 64.
    return GetOptionInt("Game Options", "Visual Range", 32) * int32_t(m_visualRangeFactor);
}

// ---- the auto-pause notice ----

int32_t CGameSprite::GetHostileEventString(int32_t kind) {
    // Kinds are single bits and are matched whole, so a combination such as 3 falls to the default
    // string.
    switch (kind) {
    case 1: return 0xF0000C;
    case 2: return 0xF00001;
    case 4: return 0xF00006;
    case 8: return 0xF00002;
    case 16: return 0xF00003;
    case 32: return 0xF0000A;
    case 64: return 0xF00007;
    case 128: return 0xF00005;
    case 256: return 0xF00008;
    case 512: return 0xF00009;
    case 1024: return 0xF0000B;
    default: return 0x43AC;
    }
}

void CGameSprite::OnHostileEvent(int32_t kind) {
    // The kinds seen are kept on the creature, whether or not they pause the game.
    if (kind > 0 && kind < 0x10000) m_nHostileEvents |= uint32_t(kind);
    CVelGame* game = Game();
    if (game == nullptr) return;
    // Kind 256 gets past this test even when the player has switched its pause off; the other
    // kinds need their bit in the options.
    if (kind != kAlwaysNotified && (game->m_options.m_nAutoPauseState & uint32_t(kind)) == 0) return;
    // Only a creature with a portrait slot or an ally raises a notice; for others the event is
    // recorded and nothing more.
    if (game->GetPortraitSlotOfId(m_id) == -1 && !game->IsAlly(m_id)) return;
    if (game->m_nInterfaceState == 0) return;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world == nullptr) return;
    // Outside a session the notice is dropped while another screen is active. In a session it goes
    // to the world screen whichever screen is in front.
    if (!sprite_actions::SessionActive() && g_pHollin != nullptr && g_pHollin->GetActiveEngine() != nullptr &&
        g_pHollin->GetActiveEngine() != world)
        return;
    // The world screen has one set of these fields, so a later notice replaces an earlier one. Set
    // all four together, or the text and the name would belong to different creatures.
    world->m_nAutoPauseId = m_id;
    world->m_nAutoPauseStrref = GetHostileEventString(kind);
    world->m_nAutoPauseValueA = int32_t(GetNameColour());
    world->m_nAutoPauseValueB = GetNameStrRef();
}

// ---- the tooltip ----

CTextString CGameSprite::GetHoverText(int32_t& strRef) {
    // The answer comes in two parts: strRef names the string to show, and the returned text is
    // what goes with it. When strRef is -1 the name is written into the text itself.
    const CVelGame* game = Game();
    const CCreatureStats& stats = GetActiveStats();
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    // Either the stored flag or the state bit is enough to hide the hit points, and it suppresses
    // the health word for non-members too.
    const bool hidden = (GetStoredFlags() & kStoredFlagHideHitPoints) != 0 ||
                        (stats.m_dwStateBits[kStateBitUnseenHitPoints / 32] >> (kStateBitUnseenHitPoints % 32) & 1) != 0;
    const int32_t hp = GetStoredHitPoints(), maxHp = stats.m_nMaxHitPoints;
    const int32_t longName = int32_t(m_storedStats.m_nNameStrRef);
    CTextString text;
    if (member) {
        if (hidden) {
            strRef = longName;
            return text;
        }
        // Without a string for the name, the text carries both, with the numbers on a second line:
        // the name, then 12/30.
        if (longName == -1) {
            strRef = -1;
            text.Format("%s\n%d/%d", GetName().c_str(), hp, maxHp);
        } else {
            strRef = longName;
            text.Format("%d/%d", hp, maxHp);
        }
        return text;
    }
    int32_t health = -1;
    const uint8_t ea = m_objectSpecifier.m_EA;
    // EA values from 31 to 199 get no health word, whatever the option says.
    if (!hidden && (ea >= 200 || ea <= 30) && game != nullptr && game->m_options.m_bShowEnemyHealthStatus) {
        // The steps run from healthy to worst and each relies on the ones before it having failed.
        // With a maximum of 30 the integer limits are 22, 15 and 7, so 23 to 29, 16 to 22, 8 to 15
        // and 1 to 7 each have their own word. Hit points above the maximum miss the equality and
        // take the second word.
        if (hp == maxHp) health = 0xF0001D;
        else if (hp > std::max(1, maxHp * 75 / 100)) health = 0xF00019;
        else if (hp > maxHp * 50 / 100) health = 0xF0001B;
        else if (hp > maxHp * 25 / 100) health = 0xF00018;
        else if (hp > 0) health = 0xF00017;
        else health = (GetStoredStateFlags() & kStateStill) != 0 ? 0xF0001C : 0xF0001A;
    }
    // Bit 0 of the stored flags chooses the long name over the tooltip name.
    strRef = (GetStoredFlags() & 1) != 0 ? longName : int32_t(m_storedStats.m_nTooltipStrRef);
    const CTextString word = health != -1 ? FetchEngineText(health) : CTextString();
    // The name comes from strRef here, so only the health word is returned, which is empty when
    // health stayed at -1.
    if (strRef != -1) return word;
    if (health == -1) return GetName();
    text.Format("%s - %s", GetName().c_str(), word.c_str());
    return text;
}

// ---- a visual on itself ----

void CGameSprite::PlayVisualEffectOnSelf(const CResourceName& name) {
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeVisualOnSelf);
    record.m_resource = name;
    // Nothing is sent when no effect could be created. The effect goes through the router rather
    // than straight into the creature's list, with the creature's own id in both places.
    if (CActiveEffect* effect = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1))
        SendToRouter(new CMessageAddEffect(effect, m_id, m_id));
}

// ---- the debug dump ----

void CGameSprite::DebugDump(const CTextString& header, bool full) {
    // A dump that is not full prints nothing at all, not even the header.
    if (!full) return;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world == nullptr) return;
    for (const std::string& line : GetDebugDumpLines(header)) world->DisplayConsoleText(CTextString(), CTextString(line.c_str()));
}

std::vector<std::string> CGameSprite::GetDebugDumpLines(const CTextString& header) {
    std::vector<std::string> lines;
    char buffer[512];
    const auto add = [&](const char* format, auto... values) {
        // Each line is cut to 511 characters plus the terminator. The buffer is shared between
        // calls, which works because the next statement copies it into a new string.
        std::snprintf(buffer, sizeof buffer, format, values...);
        lines.emplace_back(buffer);
    };
    lines.emplace_back(header.c_str());
    lines.emplace_back("DEBUG DUMP: CGameSprite");
    const std::string area = m_pArea != nullptr ? Name8(m_pArea->m_resName) : std::string();
    // The precision in the format takes the 8 as an argument and prints at most eight characters.
    add("Current Area: %.*s", 8, area.c_str());
    add("Current Position: x=%d y=%d", m_pos.x, m_pos.y);
    add("CRE Resref: %.*s\n", 8, Name8(m_resRef).c_str());
    add("Name: %s", GetName().c_str());
    add("Hitpoints: %d", int(GetStoredHitPoints()));
    add("My scriptname: %.*s", 32, m_scriptName.c_str());
    const CObjectSpecifier& s = m_objectSpecifier;
    const CVelGame* game = Game();
    const std::string race = CRuleBook::GetRaceRowName(s.m_race).c_str();
    const std::string klass = game != nullptr ? std::string(game->GetRuleBook().GetClassRowName(s.m_class, GetKit()).c_str()) : "";
    const std::string alignment = CRuleBook::GetAlignmentColumnName(GetAlignment(m_objectSpecifier)).c_str();
    add("EA: %d  General: %d  Race: %d %s Class: %d %s Spec: %d   Gender: %d,  Align: %d %s", int(s.m_EA),
        int(s.m_general), int(s.m_race), race.c_str(), int(s.m_class), klass.c_str(), int(s.m_specific), int(s.m_gender),
        int(GetAlignment(m_objectSpecifier)), alignment.c_str());
    const CCreatureBaseStats& st = m_storedStats;
    add("Scripts: %.*s, %.*s, %.*s, %.*s, %.*s", 8, Name8(st.m_resOverrideScript).c_str(), 8,
        Name8(st.m_resClassScript).c_str(), 8, Name8(st.m_resRaceScript).c_str(), 8, Name8(st.m_resGeneralScript).c_str(),
        8, Name8(st.m_resDefaultScript).c_str());
    lines.push_back("Specific Script: " + Name8(m_specificScript));
    add("Dialog: %.*s", 8, Name8(m_dialog).c_str());
    add("Morale: %d", int(st.m_nMorale));
    add("Morale Breaking Point: %d", int(st.m_nMoraleBreak));
    add("Luck (Base): %d", int(st.m_nLuck));
    add("Current Luck (with all Modifiers): %d", int(GetActiveStats().m_nLuck));
    // These stay empty, and the frame stays 0, for a creature without an animation, so the line
    // below is printed either way.
    CTextString r1, r2, r3, r4;
    int32_t cycle = 0, frame = 0;
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) {
        animation->GetCurrentResRefs(r1, r2, r3, r4);
        animation->GetSequenceAndFrame(cycle, frame);
    }
    add("Animation: %s/%s/%s/%s Seq: %d Frame: %d", r1.c_str(), r2.c_str(), r3.c_str(), r4.c_str(), int(m_sequence),
        int(frame));
    std::string hours = "Time Of Day Active: ";
    bool any = false;
    // Bit n stands for hour n, so a mask of 3 lists hours 0 and 1.
    for (int hour = 0; hour < 24; ++hour)
        if ((m_activeHours >> hour & 1) != 0) {
            hours += std::to_string(hour) + ",";
            any = true;
        }
    // The last comma becomes a space. With no active hour the label already ends in a space and
    // must be left as it is.
    if (any) hours.back() = ' ';
    lines.push_back(hours);
    lines.emplace_back("Items:");
    if (game != nullptr) {
        struct SGroupLabel {
            int group;
            const char* label;
        };
        // The order of this table is the order of the printout; the numbers are the rule book's
        // slot groups.
        static constexpr SGroupLabel kGroups[] = {{14, "Weapon"}, {10, "Quiver"},     {1, "Armor"},          {6, "Helmet"},
                                                  {0, "Necklace"}, {2, "Belt"},        {8, "Shield"},         {3, "Boots"},
                                                  {7, "Ring"},     {11, "QuickSlot"}, {12, "InventorySlot"}, {13, "SpecialSlot"}};
        const CRuleBook& rules = game->GetRuleBook();
        for (const SGroupLabel& g : kGroups) {
            const int32_t count = rules.GetItemSlotCount(g.group);
            for (int32_t i = 0; i < count; ++i) {
                const int32_t slot = rules.GetItemSlot(g.group, i);
                const CItemInstance* item = GetItemInSlot(slot);
                // Empty slots are skipped but still counted, so Ring2 can appear without a Ring1
                // and the number keeps telling which slot it is.
                if (item == nullptr) continue;
                const std::string name = Name8(item->GetResRef());
                if (slot == m_inventory.m_selectedWeaponSlot)
                    add("    %s%d: %.*s Selected", g.label, int(i + 1), 8, name.c_str());
                else
                    add("    %s%d: %.*s", g.label, int(i + 1), 8, name.c_str());
            }
        }
    }
    lines.emplace_back("Spells Known:");
    const auto known = [&](CPointerList& list) {
        // The loop has no step of its own: GetNext returns the entry and moves the position on, so
        // it must be called exactly once per pass.
        for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
            add("    %.*s", 8, Name8(static_cast<CCreatureSpell*>(list.GetNext(p))->m_resRef).c_str());
    };
    for (CPointerList& list : m_knownPriestSpells) known(list);
    for (CPointerList& list : m_knownWizardSpells) known(list);
    for (CPointerList& list : m_knownInnateSpells) known(list);
    lines.emplace_back("Spells Memorized:");
    const auto memorized = [&](CPointerList& list) {
        // Equal spells are gathered into one line with a count, in the order they first appear;
        // two ready copies of one spell and one of another print as 2 and 1. A vector with a
        // linear search keeps that order, which a sorted map would lose.
        std::vector<std::pair<CResourceName, int>> counts;
        for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
            const auto* spell = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
            // Entries that are not ready are left out, so a spell with no ready copy does not
            // appear at all.
            if ((spell->m_flags & CCreatureMemorizedSpell::kReady) == 0) continue;
            auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == spell->m_resRef; });
            if (found == counts.end())
                counts.emplace_back(spell->m_resRef, 1);
            else
                ++found->second;
        }
        for (const auto& [name, count] : counts) add("    %.*s %d", 8, Name8(name).c_str(), count);
    };
    for (CPointerList& list : m_memorizedPriestSpells) memorized(list);
    for (CPointerList& list : m_memorizedWizardSpells) memorized(list);
    for (CPointerList& list : m_memorizedInnateSpells) memorized(list);
    lines.emplace_back("Colors:");
    add("\tHair: %d", int(st.m_colors[6]));
    add("\tSkin: %d", int(st.m_colors[3]));
    add("\tMajor: %d", int(st.m_colors[2]));
    add("\tMinor: %d", int(st.m_colors[1]));
    return lines;
}

// ---- the healing a rest can expect ----

namespace {

// Both offsets are in bytes from the start of an ability record, and each points to a 16-bit
// number.
constexpr size_t kAbilityMinLevel = 0x10;
constexpr size_t kAbilityEffectCount = 0x1E;

// The low byte comes first: bytes 0x2C, 0x01 read as 300. The caller must make sure that both
// bytes lie inside the record, since no length is checked.
uint16_t Read16(const uint8_t* bytes, size_t offset) { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); }


}  // namespace

namespace {

// The healing of the spell's last ability the creature's caster level reaches: its opcode-17
// effects with an amount and a modifier type of 1 or 2. -1 when it heals nothing.
int32_t HealingOf(CGameSprite& creature, const CResourceName& name, int32_t value) {
    CSpellFileRef spell(name);
    if (!spell.IsValid()) return -1;
    const int level = creature.GetCasterLevel(spell);
    int chosen = -1;
    // The loop does not stop at the first match, so the last ability within reach wins. With
    // minimum levels 1, 5 and 10, a caster of level 7 gets the second. This counts on the file
    // listing them in rising order.
    for (int a = 0; a < spell.GetAbilityCount(); ++a)
        if (const uint8_t* ability = spell.GetAbility(a); ability != nullptr && Read16(ability, kAbilityMinLevel) <= level)
            chosen = a;
    if (chosen < 0) return -1;
    const int effects = Read16(spell.GetAbility(chosen), kAbilityEffectCount);
    int32_t total = 0;
    bool heals = false;
    for (int e = 0; e < effects; ++e) {
        // The effect is created only to be measured; the smart pointer frees it at the end of each
        // pass, including those that continue early.
        std::unique_ptr<CActiveEffect> effect(spell.CreateAbilityEffect(chosen, e, &creature));
        if (effect == nullptr || effect->m_body.m_nOpcode != CActiveEffect::kOpcodeHealing ||
            effect->m_body.m_nParam1 == 0)
            continue;
        if (effect->m_body.m_nParam2 != 1 && effect->m_body.m_nParam2 != 2) continue;
        total += effect->EstimateAmount(value);
        // Kept apart from the total so that a healing effect estimated at 0 returns 0, while a
        // spell with no such effect returns -1.
        heals = true;
    }
    return heals ? total : -1;
}

}  // namespace

int32_t CGameSprite::EvaluateRestSpells(int32_t value) {
    int32_t total = 0;
    // Innate spells are added entry by entry, whether ready or not. The clamp to 0 stops the -1 of
    // a spell that does not heal from lowering the sum.
    for (CPointerList& list : m_memorizedInnateSpells)
        for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
            total += std::max(0, HealingOf(*this, static_cast<CCreatureMemorizedSpell*>(list.GetNext(p))->m_resRef, value));
    const auto level = [&](CPointerList& known, CPointerList& memorized) {
        // The number of memorized entries stands for the castings available at this level,
        // whatever they hold and whether or not they are ready.
        const int count = memorized.GetCount();
        if (count == 0) return;
        for (CPointerList::Position p = known.GetHeadPosition(); p != nullptr;) {
            // The first known spell that heals is assumed to fill every entry of its level: a
            // spell worth 8 with three entries adds 24. Later spells are not compared, even if
            // they heal more.
            const int32_t healing = HealingOf(*this, static_cast<CCreatureSpell*>(known.GetNext(p))->m_resRef, value);
            // Only a negative result moves on to the next spell; an estimate of 0 ends the search
            // for this level.
            if (healing < 0) continue;
            total += healing * count;
            return;
        }
    };
    // Known and memorized lists are paired by the same level index. The total is a plain sum, so
    // walking down from the highest level does not affect it.
    for (int l = kWizardLevels - 1; l >= 0; --l) level(m_knownWizardSpells[l], m_memorizedWizardSpells[l]);
    for (int l = kPriestLevels - 1; l >= 0; --l) level(m_knownPriestSpells[l], m_memorizedPriestSpells[l]);
    return total;
}

// A reference is returned so that callers can change the value in place. The field depends on the
// protagonist flags and the class, so fetch it again after either changes instead of keeping the
// reference.
uint32_t& CGameSprite::GetStoredExperienceField() {
    if (HasProtagonistFlags()) {
        // With the protagonist flags, class 1 uses the second slot of the derived copy and class 4
        // the first; other classes fall through to the ordinary experience field.
        if (m_objectSpecifier.GetClass() == 1) return m_storedStats.m_derivedCopy[1];
        if (m_objectSpecifier.GetClass() == 4) return m_storedStats.m_derivedCopy[0];
    }
    return m_storedStats.m_nXP;
}
