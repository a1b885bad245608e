// The party bar's portraits: the still picture with its hit points, state icons and action icon,
// the animated portrait of engine mode 3 with its frame, and the choice of that portrait's
// sequence from the creature's state.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/base/vastel_engine.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area/game_area.h"
#include "world/scripting/spell_numbers.h"

namespace {

constexpr int kStateIconSize = 13;
constexpr uint32_t kStoredHidesHealth = 0x1000;
constexpr uint32_t kSelectedFrame = 0x00FA00;
constexpr uint32_t kOtherPlayerFrame = 0xFFB7BE;
constexpr int kPermissionHitPoints = 6;
constexpr int kPermissionOrders = 3;
constexpr int kLevelUpSequence = 254;
constexpr int kPortraitValueSequence = 154;
constexpr int kHoldStateSequence = 153;
constexpr int kIconMaxWidth = 32, kIconMaxHeight = 30;

// The map engine is used only for its address: the cast pointer is compared with the active engine
// and never followed.
bool AreaMapActive() {
    if (g_pVastelHollin == nullptr) return false;
    const CWarp* map = reinterpret_cast<const CWarp*>(g_pVastelHollin->GetEngineMap());
    return map != nullptr && g_pVastelHollin->GetActiveEngine() == map;
}

// Gives -1 when there is no application object or the active engine is not a CVastelEngine, and -1
// matches no portrait slot in GetPortraitFrameColor.
int HighlightedPortraitSlot() {
    if (g_pVastelHollin == nullptr) return -1;
    auto* screen = dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine());
    return screen != nullptr ? screen->GetSelectedCharacter() : -1;
}

// Rectangles that do not meet give an inverted result, not a zero one: spans 0 to 10 and 20 to 30
// yield left 20 and right 10. IsEmpty recognises this.
CRectangle Intersect(const CRectangle& a, const CRectangle& b) {
    return CRectangle{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

// Asks the rule book which slots form the fist group, so slot numbers are not fixed here. Without
// a rule book no slot counts as a fist.
bool IsFistGroupSlot(int slot) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return false;
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupFists); ++i)
        if (rules->GetItemSlot(CCreatureInventory::kGroupFists, i) == slot) return true;
    return false;
}

bool IsEmpty(const CRectangle& r) { return r.left >= r.right || r.top >= r.bottom; }

// Fills a rectangle with a blend chosen by the caller: RenderPortrait multiplies with it for lost
// health and lays a translucent colour with it for the highlight. On return the blend function is
// plain alpha again and blending is off, while texturing stays off.
void FillBlended(const CRectangle& r, uint32_t colour, int source, int destination) {
    if (IsEmpty(r)) return;
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(source, destination);
    RenderSetColor(colour);
    RenderBegin(kRenderTriangles);
    // Two triangles share the diagonal from top left to bottom right, and both run in the same
    // turning direction.
    const int xs[6] = {r.left, r.right, r.right, r.left, r.right, r.left};
    const int ys[6] = {r.top, r.top, r.bottom, r.top, r.bottom, r.bottom};
    for (int v = 0; v < 6; ++v) RenderVertex(xs[v], ys[v]);
    RenderEnd();
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderDisable(kRenderBlend);
}

void Outline(const CRectangle& r, uint32_t colour) {
    if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
        display->DrawRectOutline(r, colour);
}

// The cell's frame with its top-left corner at (x, y).
void DrawCellAt(CCellImage& cell, int x, int y, const CRectangle& clip, uint32_t flags) {
    // RenderWithFlags places a cell by its centre point, so the centre is added to the wanted
    // corner. The caller must have chosen sequence and frame before, since the centre belongs to
    // the current frame.
    int cx = 0, cy = 0;
    if (!cell.GetFrameCenter(cx, cy)) return;
    cell.RenderWithFlags(x + cx, y + cy, clip, clip, nullptr, 0, flags, 255);
}

}  // namespace

// Either source is enough: the flag stored with the creature, or state bit 35 of the active stats,
// which can change during play.
bool CGameSprite::HidesHealth() const {
    return (GetStoredFlags() & kStoredHidesHealth) != 0 || GetActiveStats().TestStateBit(35);
}

// Outside a session, and for creatures owned locally, the details always show. For another
// player's creature arena mode refuses them even to the host; otherwise the host sees them, and a
// client needs one of the two permissions for its own slot.
bool CGameSprite::ShowsPortraitDetails() const {
    if (!sprite_actions::SessionActive() || IsOwnedLocally()) return true;
    const CVelGame* game = Game();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (game == nullptr || network == nullptr || game->m_bArenaMode != 0) return false;
    const int slot = network->m_nOwnSlot;
    return network->IsHost() || game->m_multiplayerSettings.GetPermission(slot, kPermissionHitPoints) ||
           game->m_multiplayerSettings.GetPermission(slot, kPermissionOrders);
}

// Picks between two schemes. With selectionColour the frame follows hover, flash and selection;
// without it, the frame marks the portrait slot chosen on the active screen. The value 0 means no
// frame, and RenderPortrait then leaves the outline out.
uint32_t CGameSprite::GetPortraitFrameColor(bool selectionColour, bool stillPortrait) const {
    if (selectionColour) {
        const bool hovered = m_pArea != nullptr && m_pArea->m_iHoverObject == m_id;
        if (hovered || m_flashTimer > 0) return m_selectionMarker.m_rgbColor;
        return m_bSelected != 0 ? kSelectedFrame : 0;
    }
    // On the area map every portrait takes its marker colour, whichever slot is chosen, so this
    // test comes before the slot lookup.
    if (AreaMapActive()) return m_selectionMarker.m_rgbColor;
    const CVelGame* game = Game();
    const int slot = game != nullptr ? game->GetPortraitSlotOfId(m_id) : -1;
    if (slot < 0 || slot != HighlightedPortraitSlot()) return 0;
    if (!stillPortrait) return kSelectedFrame;
    const bool otherPlayer = sprite_actions::SessionActive() && !IsOwnedLocally();
    // Only the still portrait tells another player's creature, or a greyed one, apart by colour;
    // the animated one has already returned above.
    return otherPlayer || m_bPortraitGrey != 0 ? kOtherPlayerFrame : kSelectedFrame;
}

// Colours keep red in the low byte, so 0x0000FF is red. The percentage is cut to a whole number:
// 45 of 60 is 75 and gives 0x00FA00, 44 of 60 is 73 and gives 0x00FFFF. Zero hit points are grey,
// and negative ones fall through to red.
uint32_t CGameSprite::GetPortraitHitPointColor(int32_t current, int32_t maximum) {
    if (current == 0) return 0x808080;
    // The product is formed in 64 bits so that large hit points cannot overflow, and a maximum of
    // 0 is raised to 1 to avoid dividing by zero.
    const int64_t percent = int64_t(current) * 100 / std::max<int32_t>(1, maximum);
    if (percent >= 100) return 0xFFFFFF;
    if (percent >= 75) return 0x00FA00;
    if (percent >= 50) return 0x00FFFF;
    if (percent >= 25) return 0x0080FF;
    return 0x0000FF;
}

// Finds the picture for an action by its id: the weapon in hand, a spell's icon or an item's icon.
// It returns false when there is nothing to show, but sequence and frame are already overwritten
// by then, so callers must look at the result first. GetActionMarkerIcons uses it too.
bool CGameSprite::GetActionIcon(const CScriptAction& action, bool current, CResourceName& icon, int& sequence,
                                int& frame) {
    sequence = 1;
    frame = 0;
    switch (action.m_actionID) {
    case 3:
    case 134:
        // An attack shows once the current action has run a tick.
        if (!current || m_actionTicks == 0) return false;
        // Action 105 shares the weapon lookup without the waiting condition, so it shows an icon
        // even while it is still queued.
        [[fallthrough]];
    case 105: {
        // Fist slots are tested before the item lookup, because an empty slot there should still
        // show the fist picture instead of no icon.
        const int weaponSlot = m_inventory.m_selectedWeaponSlot;
        if (IsFistGroupSlot(weaponSlot)) {
            icon = CResourceName("IFIST");
            return true;
        }
        const CItemInstance* weapon = GetItemInSlot(weaponSlot);
        if (weapon == nullptr) return false;
        icon = weapon->GetIconResRef();
        return icon.IsSet();
    }
    case 31:
    case 95:
    case 191:
    case 192: {
        // A resource name in the action's text wins; only when it is empty is the number in
        // m_parameter1 turned into a name.
        const CResourceName name =
            action.m_text1.IsEmpty() ? SpellIdToResourceName(action.m_parameter1) : CResourceName(action.m_text1);
        CSpellFileRef spell(name);
        if (!spell.IsValid() || spell.GetAbilityCount() < 1) return false;
        // The icon comes from the spell's first ability, decoded out of its raw bytes. A spell
        // that does not load, has no ability or cannot be decoded shows no icon.
        const uint8_t* bytes = spell.GetAbility(0);
        if (bytes == nullptr) return false;
        CSpellAbility ability;
        CByteReader reader(std::span<const uint8_t>(bytes, CSpellAbility::kSize));
        if (!ability.Read(reader)) return false;
        icon = ability.m_icon;
        sequence = 0;
        return icon.IsSet();
    }
    case 34:
    case 97: {
        // Here m_parameter1 is an inventory slot. Item icons use sequence 1 as weapons do, but
        // frame 1 instead of 0.
        const CItemInstance* item = GetItemInSlot(action.m_parameter1);
        if (item == nullptr) return false;
        icon = item->GetIconResRef();
        frame = 1;
        return icon.IsSet();
    }
    default: return false;
    }
}

// Draws from back to front: picture, wash for lost health, highlight, outlines, hit point text,
// state icons and action icon. Later steps cover earlier ones, so their order is part of the
// result. The geometry and health values worked out at the start serve all of them.
void CGameSprite::RenderPortrait(const CPosition& slot, const CPosition& size, bool /*pressed*/, bool outline,
                                 bool selectionColour, const CRectangle& clip, bool frame) {
    // 1
    CBitmapImage own{m_storedStats.m_resSmallPortrait};
    CBitmapImage fallback{CResourceName("noportls")};
    int pw = 0, ph = 0;
    // Only pictures of 8 or 24 bits with a readable size are used; anything else is replaced by
    // the fallback.
    const int bits = own.GetBitCount();
    const bool loads = (bits == 8 || bits == 24) && own.GetSize(pw, ph);
    CBitmapImage& picture = loads ? own : fallback;
    // If the fallback has no size either, the picture area shrinks to nothing. The picture is then
    // skipped, but the steps after it still run.
    if (!loads && !fallback.GetSize(pw, ph)) pw = ph = 0;
    // 2
    const int w = std::max(0, std::min(pw, size.x - 10)), h = std::max(0, std::min(ph, size.y - 6));
    // The border adds one pixel on each side. A 54 x 84 picture in a 64 x 90 slot at (0, 0) gives
    // left 4, top 2, right 60 and bottom 88, so inner spans 5 to 59 and 3 to 87, exactly the
    // picture's size.
    const int left = std::max(0, (size.x - w) / 2 - 1) + slot.x;
    const int top = std::max(0, (size.y - h) / 2 - 1) + slot.y;
    const int right = left + w + 2, bottom = top + h + 2;
    const CRectangle inner{left + 1, top + 1, right - 1, bottom - 1};
    const CCreatureStats& active = GetActiveStats();
    const int32_t maximum = active.GetStat(CCreatureStats::kStatMaxHitPoints);
    const int32_t current = GetStoredHitPoints();
    // Hidden health counts as fully lost below, so the wash covers the whole picture and its
    // height gives nothing away.
    const bool hidden = HidesHealth();
    // 3
    const int lost = hidden ? h : int(int64_t(maximum - current) * h / std::max<int32_t>(1, maximum));
    // 4, 5
    uint32_t frameColour = GetPortraitFrameColor(selectionColour, true);
    const CVelGame* game = Game();
    // The exempt creature keeps its frame colour while the greyscale or tint counter runs, unless
    // its stat 197 is set.
    const bool spared = game != nullptr && game->m_nExemptCreatureId == m_id && active.GetStat(197) == 0;
    if (game != nullptr && !spared) {
        // The three channels are added and divided by 4, which also darkens. For 0x00FA00 that is
        // 250 / 4 = 62: greyscale gives 0x3E3E3E, and the tint gives red 83, green 62 and blue 30.
        // Greyscale wins when both counters run.
        const int v = int((frameColour & 0xFF) + (frameColour >> 8 & 0xFF) + (frameColour >> 16 & 0xFF)) / 4;
        if (game->m_nGreyscaleCounter > 0)
            frameColour = uint32_t(v) | uint32_t(v) << 8 | uint32_t(v) << 16;
        else if (game->m_nTintCounter > 0)
            frameColour = uint32_t(std::min(255, v + 21)) | uint32_t(std::min(255, v)) << 8 |
                          uint32_t(std::max(0, v - 32)) << 16;
    }
    // 6
    const bool details = ShowsPortraitDetails();
    // The wash is multiplied over the bottom rows of the picture, in proportion to the hit points
    // lost. With 30 of 40 left and a height of 84, 10 * 84 / 40 = 21 rows are covered. Hit points
    // above the maximum make the count negative, and nothing is drawn.
    bool fill = false;
    uint32_t fillColour = 0;
    if (current >= 1 && details) {
        const CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
        // Multiplying by 0x1E1E78 keeps more red than green or blue, which turns the rows dark
        // red. A running pulse raises the red part: a timer of 40 gives 0x78 + 40 = 160, and from
        // 135 on, within the timer's low byte, it is held at 255.
        fill = true;
        if (m_bPortraitGrey != 0 && visible != nullptr && (visible->m_nAreaFlags & 0x10) != 0)
            fillColour = 0x5B5B5B;
        else if (m_pulseTimer > 0)
            fillColour = uint32_t(std::min(255, 0x78 + (m_pulseTimer & 0xFF))) | 0x1E1E00;
        else
            fillColour = 0x1E1E78;
    }
    // 7, 8
    const bool dead = current < 1;
    // The draw mode is global, so it must go back to 0 right after the picture, or the wash, text
    // and icons would be drawn in it too.
    if (dead) RenderSetDrawMode(1);
    if (w > 0 && h > 0) picture.RenderRect(inner, clip, 0);
    if (dead) RenderSetDrawMode(0);
    // 9
    if (fill && lost >= 1)
        FillBlended(Intersect(CRectangle{inner.left, inner.bottom - lost, inner.right, inner.bottom}, clip),
                    fillColour | 0xFF000000u, kBlendZero, kBlendSrcColor);
    // 10
    if (m_bPortraitHighlight != 0)
        FillBlended(Intersect(inner, clip), m_nPortraitHighlightColour, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // 11
    if (frame && frameColour != 0) Outline(CRectangle{left, top, right - 1, bottom - 1}, frameColour);
    // Uses the same rectangle as the frame and comes after it, so this colour is the one seen when
    // both apply.
    if (outline) Outline(CRectangle{left, top, right - 1, bottom - 1}, 0x00FFFF);
    // 12
    if (game == nullptr || game->m_options.m_bShowCharacterHP != 0) {
        // Two 32-bit numbers with signs and the slash need at most 23 characters, so the buffer
        // cannot cut them. The maximum written comes from m_derivedStats, while colour and wash
        // use the active stats.
        char text[32];
        // Another player's numbers stay hidden without the permission; their colour shows.
        if (hidden || !details) std::snprintf(text, sizeof text, "-/-");
        else std::snprintf(text, sizeof text, "%d/%d", int(current), int(m_derivedStats->GetStat(CCreatureStats::kStatMaxHitPoints)));
        CFont font;
        font.Load("FLOATTXT");
        font.SetColor(GetPortraitHitPointColor(current, maximum) | 0xFF000000u);
        const CRectangle box{left + 1, top + 1, right, bottom - 1};
        font.DrawTextInRect(text, left + 1, slot.y + 2, box.right - box.left, box.bottom - box.top,
                            STextRect{box.left, box.top, box.right - box.left, box.bottom - box.top}, 0, 0, true, false,
                            255, false, 0.0f, 0.0f, false);
    }
    // 13
    if (details) {
        // State icons start at the bottom left and wrap upwards. With left 4 and right 60 they
        // stand at x 5, 18, 31 and 44; the next would be at 57, past 60 - 13 = 47, and begins a
        // new row 13 pixels higher.
        int x = left + 1, y = bottom - 1 - kStateIconSize;
        for (int32_t icon : m_stateIconCells) {
            if (x > right - kStateIconSize) {
                x = left + 1;
                y -= kStateIconSize;
            }
            m_statesCell.SetSequence(icon);
            m_statesCell.SetFrame(0);
            // Cutting the square to the picture area drops rows that have climbed past its top.
            const CRectangle square = Intersect(CRectangle{x, y, x + kStateIconSize, y + kStateIconSize}, inner);
            if (!IsEmpty(square)) DrawCellAt(m_statesCell, x, y, Intersect(square, clip), kDrawTransparentKey);
            x += kStateIconSize;
        }
        // Starts at the right border, beside the picture, so only the caller's clip limits it.
        if (m_bLevelUpAvailable != 0) {
            m_statesCell.SetSequence(kLevelUpSequence);
            m_statesCell.SetFrame(0);
            DrawCellAt(m_statesCell, right, top + 1, clip, kDrawTransparentKey);
        }
        // The running action has priority; the first queued one stands in when none runs. Passing
        // running on lets GetActionIcon hold back an attack that is merely waiting.
        const bool running = m_currentAction.m_actionID != 0;
        const CScriptAction* action = running ? &m_currentAction : GetActionQueue().empty() ? nullptr : &GetActionQueue().front();
        CResourceName iconName;
        int sequence = 0, iconFrame = 0;
        if (action != nullptr && GetActionIcon(*action, running, iconName, sequence, iconFrame)) {
            CCellImage icon{iconName};
            icon.SetSequence(sequence);
            icon.SetFrame(iconFrame);
            int iw = 0, ih = 0;
            if (icon.GetFrameSize(iw, ih) && iw > 0 && ih > 0) {
                // Scaled down, keeping its proportions, to fit 32 x 30.
                int sw = iw, sh = ih;
                // Width is fitted first and height then works on the reduced size. A 40 x 60 icon
                // becomes 32 x 48 and then 20 x 30. Icons that already fit are not enlarged.
                if (sw > kIconMaxWidth) {
                    sh = sh * kIconMaxWidth / sw;
                    sw = kIconMaxWidth;
                }
                if (sh > kIconMaxHeight) {
                    sw = sw * kIconMaxHeight / sh;
                    sh = kIconMaxHeight;
                }
                // The icon sits in the top right corner of the picture, and only the part that
                // also lies in the clip's top right corner is shown.
                const CRectangle place{right - 1 - sw, top + 1, right - 1, top + 1 + sh};
                const CRectangle corner{clip.right - sw, clip.top, clip.right, clip.top + sh};
                const CRectangle shown = Intersect(place, corner);
                int cx = 0, cy = 0;
                if (!IsEmpty(shown) && icon.GetFrameCenter(cx, cy))
                    icon.RenderWithFlags(place.left + cx, place.top + cy, shown, place, nullptr, 0,
                                         kDrawStretch | kDrawTransparentKey, 255);
            }
        }
    }
    // 14
    m_statesCell.SetFrame(0);
    if (m_nPortraitValue != 0) {
        m_statesCell.SetSequence(kPortraitValueSequence);
        DrawCellAt(m_statesCell, left + 1 + kStateIconSize, top + 1, clip, kDrawTransparentKey);
    }
    // Takes the same place as the portrait value above, so it covers that one when both are set.
    if (m_nHoldState != 0) {
        m_statesCell.SetSequence(kHoldStateSequence);
        DrawCellAt(m_statesCell, left + 1 + kStateIconSize, top + 1, clip, kDrawTransparentKey);
    }
}

void CGameSprite::SyncPortraitCell() {
    // The large portrait may change after the creature was made (character generation, effects).
    const CResourceName& large = m_storedStats.m_resLargePortrait;
    // Comparing names first lets an unchanged portrait go on from its present frame. Only a real
    // change starts over at sequence 0, frame 0, since the old position belongs to the other
    // animation.
    if (m_portraitCell.m_animation.GetName() == large) return;
    m_portraitCell.m_animation.SetName(large);
    m_portraitCell.SetSequence(0);
    m_portraitCell.SetFrame(0);
}

// Draws the animated portrait at the clip's top left corner; slot and size are not used. The
// animation itself is advanced by UpdatePortraitAnimation, and this method only shows the current
// frame.
void CGameSprite::RenderPortraitFrame(const CPosition& slot, const CPosition& size, bool pressed, bool /*outline*/,
                                      bool selectionColour, const CRectangle& clip, bool /*frame*/) {
    const uint32_t frameColour = GetPortraitFrameColor(selectionColour, false);
    SyncPortraitCell();
    CRectangle rect = clip;
    (void)slot;
    (void)size;
    // The tint is set in either case but takes part only when kDrawTint is passed below, which
    // happens for a pressed portrait.
    m_portraitCell.SetTintColor(pressed ? 0xA0A0A0 : 0xFFFFFF);
    // Moves only the left and top edges, so a pressed portrait shifts by 2 pixels and loses as
    // much at the right and bottom instead of spilling over.
    if (pressed) {
        rect.left += 2;
        rect.top += 2;
    }
    const CVelGame* game = Game();
    const bool linear = game == nullptr || game->m_options.m_bUseLinearScaling != 0;
    const uint32_t flags = linear ? 0x8001u : 0x8008001u;
    int w = 0, h = 0, cx = 0, cy = 0;
    if (m_portraitCell.GetFrameSize(w, h) && m_portraitCell.GetFrameCenter(cx, cy) && w > 0 && h > 0) {
        const CRectangle place{rect.left, rect.top, rect.left + w, rect.top + h};
        const CRectangle shown = Intersect(place, rect);
        if (!IsEmpty(shown))
            m_portraitCell.RenderWithFlags(rect.left + cx, rect.top + cy, shown, place, nullptr, 0,
                                           flags | (pressed ? kDrawTint : 0u), 255);
    }
    Outline(rect, frameColour);
    const uint8_t modal = m_savedFields.m_nModalState;
    // Modal states 2 and 3 add a second outline one pixel inside the frame, so both stay visible.
    if (modal == 2 || modal == 3)
        Outline(CRectangle{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, modal == 2 ? 0x01CDE5 : 0xFF00FF);
}

// Chooses the sequence for the creature's state and advances it by one tick, returning 1 when
// sequence or frame changed. Two counters drive it. Above 0 they wait, at 0 something is due, and
// -1 means it is playing: m_nPortraitHoldTicks for the resting sequence lo, m_nPortraitIdleTicks
// for the variation above it.
int CGameSprite::UpdatePortraitAnimation() {
    if (g_nEngineMode == 3) SyncPortraitCell();
    const int oldSequence = m_portraitCell.GetSequence(), oldFrame = m_portraitCell.GetFrame();
    const CCreatureStats& derived = *m_derivedStats;
    const uint32_t state = derived.m_dwStateFlags;
    // The range lo to hi belongs to the state, and the first match wins, death before everything
    // else. A range of one sequence has no variation. The last test uses a quarter rounded down:
    // with a maximum of 30 it applies below 7 hit points.
    int lo = 0, hi = 1;
    if ((GetStoredStateFlags() & kStateDead) != 0) lo = hi = 9;
    else if ((state & (0x80 | 0x8)) != 0) lo = hi = 7;
    else if ((state & 0x1) != 0) lo = hi = 8;
    else if (derived.GetStat(58) != 0 || (state & 0x4) != 0) lo = hi = 6;
    else if ((state & 0x4000) != 0) lo = 2, hi = 3;
    else if (GetStoredHitPoints() < (derived.GetStat(CCreatureStats::kStatMaxHitPoints) >> 2)) lo = 4, hi = 5;
    // 1
    auto step = [this](int32_t& counter, int32_t reset) {
        const bool last = m_portraitCell.IsLastFrame();
        if (last) counter = reset;
        else m_portraitCell.NextFrame();
    };
    // At most one counter plays per tick, the idle variation first. The random reset value is
    // drawn on every such tick, even when the last frame is not reached, so moving the call would
    // change the random sequence. Resets give 300 to 900 ticks for idle and 0 to 60 for hold.
    if (m_nPortraitIdleTicks < 0) step(m_nPortraitIdleTicks, EngineRand() % 601 + 300);
    else if (m_nPortraitHoldTicks < 0) step(m_nPortraitHoldTicks, EngineRand() % 61);
    // 2
    const bool idleWasPositive = m_nPortraitIdleTicks > 0;
    // The hold counter goes down first, and the idle counter follows only if hold is still above
    // 0. From hold 2 and idle 10 the next ticks give 1 and 9, then 0 and 9. While the resting
    // sequence plays, hold is -1 and idle stands still.
    if (m_nPortraitIdleTicks > 0 && m_nPortraitHoldTicks > 0) --m_nPortraitHoldTicks;
    if (m_nPortraitHoldTicks > 0 && idleWasPositive) --m_nPortraitIdleTicks;
    // 3
    const int sequence = m_portraitCell.GetSequence();
    // A change of state leaves the old sequence outside the new range. It is replaced at once,
    // without finishing, and both waits start afresh.
    if (sequence < lo || sequence > hi) {
        m_portraitCell.SetSequence(lo + EngineRand() % (hi - lo + 1));
        m_portraitCell.SetFrame(0);
        m_nPortraitHoldTicks = EngineRand() % 61;
        m_nPortraitIdleTicks = EngineRand() % 601 + 300;
    } else if (m_nPortraitIdleTicks == 0 && lo < hi) {
        // Picks among the sequences above lo; with lo 4 and hi 5 that can only be 5. The test for
        // lo < hi also keeps the modulo from dividing by zero.
        m_portraitCell.SetSequence(lo + 1 + EngineRand() % (hi - lo));
        m_portraitCell.SetFrame(0);
        m_nPortraitIdleTicks = -1;
    } else if (m_nPortraitHoldTicks == 0) {
        // The resting sequence is due and plays once from its first frame; step then sets a new
        // wait when it reaches the last one.
        m_portraitCell.SetSequence(lo);
        m_portraitCell.SetFrame(0);
        m_nPortraitHoldTicks = -1;
    }
    ++m_nPortraitFrame;
    return m_portraitCell.GetSequence() != oldSequence || m_portraitCell.GetFrame() != oldFrame ? 1 : 0;
}

// Gives the string reference that describes the creature's health in words, used by the tooltip
// for creatures whose numbers are not shown.
int32_t CGameSprite::GetHealthStatusRef() const {
    const int32_t current = GetStoredHitPoints();
    const int32_t maximum = GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints);
    // At zero or below, the stored state bit 0x80 decides between two texts, and no share is
    // worked out.
    if (current <= 0) return (GetStoredStateFlags() & 0x80) != 0 ? 0xF0001C : 0xF0001A;
    // Whole means unhurt, though 100 % would pass the first share as well.
    if (current == maximum) return 0xF0001D;
    // Each step begins one above a quarter: 30 of 40 is 75 and falls into the second step, while
    // 31 of 40 is 77 and reaches the first.
    const int64_t percent = int64_t(current) * 100 / std::max<int32_t>(1, maximum);
    if (percent >= 76) return 0xF00019;
    if (percent >= 51) return 0xF0001B;
    if (percent >= 26) return 0xF00018;
    return 0xF00017;
}

// Splits the tooltip into a string reference for the name and a text for the rest. When the
// reference is -1 the name is put into the text itself. Portrait slot creatures with visible
// details get numbers, others at most a health description.
void CGameSprite::GetStatusTooltipText(int32_t& reference, CTextString& text) {
    const CVelGame* game = Game();
    std::string debug;
    if (game != nullptr && game->m_options.m_bDebugActionQueue != 0) {
        // The running action's number comes first, then the queued ones: action 23 with 3 and 31
        // waiting gives a new line with 23, 3, 31.
        debug = "\n" + std::to_string(m_currentAction.m_actionID);
        for (const CScriptAction& action : GetActionQueue()) debug += ", " + std::to_string(action.m_actionID);
    }
    const CCreatureStats& active = GetActiveStats();
    const int32_t current = GetStoredHitPoints(), maximum = active.GetStat(CCreatureStats::kStatMaxHitPoints);
    const int32_t longName = int32_t(m_storedStats.m_nNameStrRef);
    if (game != nullptr && game->GetPortraitSlotOfId(m_id) >= 0 && ShowsPortraitDetails() && !HidesHealth()) {
        char numbers[48];
        std::snprintf(numbers, sizeof numbers, "%d/%d", int(current), int(maximum));
        if (longName == -1) {
            reference = -1;
            text = CTextString((std::string(GetName().c_str()) + "\n" + numbers + debug).c_str());
        } else {
            reference = longName;
            text = CTextString((numbers + debug).c_str());
        }
        return;
    }
    std::string health;
    // Creatures with a value from 31 to 199 get no health text, nor do those that hide their
    // health or when the option is off.
    const uint8_t ea = m_objectSpecifier.m_EA;
    if (!HidesHealth() && (ea > 199 || ea < 31) && game != nullptr && game->m_options.m_bShowEnemyHealthStatus != 0)
        health = FetchString(GetHealthStatusRef()).c_str();
    // Bit 0x1 of the stored flags switches from the tooltip name to the long name.
    reference = (GetStoredFlags() & 0x1) != 0 ? longName : int32_t(m_storedStats.m_nTooltipStrRef);
    if (reference == -1) {
        std::string all = GetName().c_str();
        // The line break is added only here, where the name stands in the same text; with a valid
        // reference the text holds just the health and debug parts.
        if (!health.empty()) all += "\n" + health;
        text = CTextString((all + debug).c_str());
    } else {
        text = CTextString((health + debug).c_str());
    }
}

void CGameSprite::GetStatusTooltip() {
    int32_t reference = -1;
    CTextString text;
    GetStatusTooltipText(reference, text);
    if (CVelCursor* cursor = g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr)
        cursor->ShowToolTip(reference, text);
}
