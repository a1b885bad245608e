/*
 * Runs the world map screen: it opens and closes the map, turns mouse and key input into selection
 * and scrolling, and draws background, area icons, labels and party marker. StartWorldMap must
 * come first, because it fills the list of area rectangles that hit testing, party placement and
 * drawing all read, and StopWorldMap empties that list again. Rectangles and area positions are in
 * pixels of the background picture; the scroll position, or a scale in engine mode 3, converts
 * them to the screen. The selected and hovered areas set by the mouse methods decide which icon
 * frames the drawing code picks. In a multiplayer session, opening and closing are also announced
 * through the messages object.
 */
#include "screens/world/screen_world_map.h"

#include <SDL_keycode.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "game/world_map/travel_map.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "media/image/cell_image.h"
#include "media/image/mosaic_image.h"
#include "media/text/font.h"
#include "media/text/text_rect.h"
#include "media/video/display_mode.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "screens/base/menu_screen_render.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/world_script_calls.h"

namespace {

constexpr int32_t kTextTravelHours = 0xF004FD;
constexpr int32_t kTextUnreachable = 0xF004FE;
// Half extents in pixels, so the party marker is tested against the view as a box 54 wide and 60
// high around its point.
constexpr int kMarkerHalfWidth = 27;
constexpr int kMarkerHalfHeight = 30;
constexpr int kMarkerOpacity = 200;
constexpr int kLabelWidening = 250;
constexpr int kDragAcross = 5;
constexpr int kDragDown = 4;
constexpr int kChatBinding = 26;

// Returns null while there is no application object, so callers have to test the result before
// using it.
CVelGame* WorldMapGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

// True only when all the wanted bits are set; an area that is visible but lacks the travel bit
// fails a test for both.
bool HasFlags(uint32_t flags, uint32_t wanted) { return (flags & wanted) == wanted; }

// How one area is drawn in the current frame: the colour of its label, the frame within its icon
// sequence, and the base colour handed to SetIconPalette.
struct SAreaLook {
    uint32_t m_nCaption;
    int m_nFrame;
    uint32_t m_nIcon;
};

}  // namespace

CScreenWorldMap::CScreenWorldMap()
    : m_pBackground(std::make_unique<CMosaicImage>()),
      m_pAreaIcons(std::make_unique<CCellImage>()),
      m_pPartyMarker(std::make_unique<CCellImage>()),
      m_pCaptionFont(std::make_unique<CFont>()) {
    InitDefaultKeyBindings(m_keyTable.m_keys);
}

// Defined here, where the image and font headers are included, so that the unique_ptr members
// destroy complete types.
CScreenWorldMap::~CScreenWorldMap() = default;

// The travel map is a member of the game object, so the pointer is valid only as long as that game
// and is null when there is none.
CTravelMap* CScreenWorldMap::Map() const {
    CVelGame* game = WorldMapGame();
    return game != nullptr ? &game->m_worldMap : nullptr;
}

// ---- opening and closing ----

void CScreenWorldMap::StartWorldMap(int mode, int exitDirection, bool travelAllowed) {
    // The order of steps matters: names and font are set first because the rectangles are measured
    // from icon frames and caption widths, and centring comes last because it needs the
    // rectangles, the background size and the party's place. Without a game or map entry the
    // rectangle list ends up empty or the old image names stay, but nothing is dereferenced.
    m_nMode = mode;
    CTravelMap* map = Map();
    const CTravelMap::SMapEntry* entry = map != nullptr ? map->GetMapEntry(0) : nullptr;
    if (entry != nullptr) {
        m_pBackground->SetResourceName(entry->BackgroundName());
        m_pAreaIcons->m_animation.SetName(entry->IconsName());
    }
    m_pPartyMarker->m_animation.SetName(CResourceName("WMDAG"));
    m_pCaptionFont->Load(g_nEngineMode == 3 ? "BOOKMANI" : "FLOATTXT");
    int width = 0, height = 0;
    if (m_pBackground->GetSize(width, height)) {
        m_nBackgroundWidth = width;
        m_nBackgroundHeight = height;
    }

    const int areas = map != nullptr ? map->GetAreaCount(0) : 0;
    // One rectangle per area, indexed by area number, including areas that are not visible yet.
    // Areas revealed further down therefore already have theirs. A negative count is treated as
    // zero.
    m_areaRects.assign(size_t(std::max(areas, 0)), CRectangle{});
    for (int i = 0; i < areas; ++i) m_areaRects[size_t(i)] = GetAreaIconRect(0, i);

    m_nExitDirection = exitDirection;
    m_nSelectedArea = m_nHoveredArea = -1;
    if (const CVelGame* game = WorldMapGame()) {
        m_nCurrentLink = game->m_nCurrentAreaValue;
        m_currentArea = game->m_currentAreaResRef;
        // Off every link the party stands where it is: an area it reached through a travel region
        // is on the map though the game's map area still names the one it left.
        const CGameArea* visible = game->GetVisibleArea();
        if (m_nCurrentLink == -1 && visible != nullptr && map != nullptr && map->FindAreaIndex(0, visible->m_resName) >= 0)
            m_currentArea = visible->m_resName;
    }
    m_bTravelAllowed = travelAllowed ? 1 : 0;
    m_bTravelPending = 0;

    // Leaving an area on foot reveals the areas linked to that side. Only the directions 0, 4, 8
    // and 12 name a side; with another value, or with the party on a link, nothing is revealed.
    if (mode == kTravelMode && m_nCurrentLink == -1 && map != nullptr) {
        CTravelMap::EGroup group = CTravelMap::kGroupA;
        bool reveal = true;
        switch (exitDirection) {
        case 0: group = CTravelMap::kGroupC; break;
        case 4: group = CTravelMap::kGroupB; break;
        case 8: group = CTravelMap::kGroupA; break;
        case 12: group = CTravelMap::kGroupD; break;
        default: reveal = false; break;
        }
        if (reveal) map->RevealLinkedAreas(0, m_currentArea, group);
    }
    CenterOnParty();
}

// Closing without having travelled is announced only by the player who was allowed to choose. The
// host, or a game without a session, sends the closing packet itself, while a client sends its own
// closed message instead. Travel mode then returns to the world screen and any other mode to the
// area map screen.
void CScreenWorldMap::StopWorldMap(bool travelled) {
    if (m_bTravelAllowed != 0 && !travelled) {
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        const bool session = network != nullptr && network->IsSessionActive();
        if (CMultiplayerMessages* messages = GetApplicationMessages()) {
            if (!session || network->IsHost()) messages->SendPacketms(0, 0, 0);
            else messages->SendWorldMapClosed();
        }
    }
    if (m_nMode == kTravelMode) {
        if (CVelGame* game = WorldMapGame()) {
            // The selection and the group's current action are dropped before the world screen
            // takes over, so the party does not resume the action that was under way when the map
            // opened.
            game->SelectAll(false);
            game->m_selectedGroup.CancelCurrentAction();
        }
        if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr)
            SelectEngine(g_pVastelHollin->GetEngineWorld());
    } else if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineMap() != nullptr) {
        SelectEngine(g_pVastelHollin->GetEngineMap());
    }
    // With the list empty, DrawWorldMap returns at once and HitTestArea finds nothing until the
    // next StartWorldMap.
    m_areaRects.clear();
}

void CScreenWorldMap::OnCancelButtonClick() {
    // A map opened for viewing can always be closed. In travel mode the player must be the one
    // allowed to travel, and no journey may be pending.
    if (m_nMode == kViewMode) {
        StopWorldMap(false);
        return;
    }
    if (m_bTravelAllowed == 0 || m_bTravelPending != 0) return;
    StopWorldMap(false);
}

void CScreenWorldMap::EngineActivated() {
    UpdateCursor(0);
    // Defaults come first and the campaign table may then override them. An empty cell or a "*"
    // means no entry, so the default stays. The shadow cell is read as a decimal number where
    // anything but 0 turns it on, and the colour cell as hexadecimal, so "FF" gives 255.
    m_bDropShadow = g_nEngineMode == 2 ? 0 : 1;
    m_nCaptionColor = m_nDefaultCaptionColor;
    const CVelGame* game = WorldMapGame();
    if (game != nullptr && !game->m_sCampaign.IsEmpty()) {
        const CTextTable& campaigns = game->GetRuleBook().m_tabCAMPAIGN;
        const CTextString shadow = campaigns.GetAt(CTextString("MAP_DROPSHADOW"), game->m_sCampaign);
        if (!shadow.IsEmpty() && std::strcmp(shadow.c_str(), "*") != 0) m_bDropShadow = std::atoi(shadow.c_str()) != 0;
        const CTextString colour = campaigns.GetAt(CTextString("MAP_FONTCOLOR"), game->m_sCampaign);
        if (!colour.IsEmpty() && std::strcmp(colour.c_str(), "*") != 0)
            m_nCaptionColor = uint32_t(std::strtoul(colour.c_str(), nullptr, 16));
    }
    UIPushMenu("WORLD_MAP");
}

void CScreenWorldMap::EngineDeactivated() {
    UIResetInputState();
    // StartWorldMap measures the rectangles before it resets these two values, and GetAreaIconRect
    // looks at them. Clearing them here keeps a leftover hover or selection frame from changing
    // the measured sizes next time.
    m_nHoveredArea = m_nSelectedArea = -1;
    m_bSelection = 0;
    m_bButtonDown = 0;
    m_bDragging = 0;
    // The map's interface value is the cursor's (the game's own cursor again), not the interface
    // state word: that one set to 4 would leave the world taking no keys and no orders.
    if (CVelGame* game = WorldMapGame()) game->m_nTempCursor = CVelGame::kTempCursorOwn;
    UIPopMenu("WORLD_MAP");
}

// Captions default to black in engine mode 2 and to white otherwise; EngineActivated goes back to
// this default each time before it looks at the campaign.
void CScreenWorldMap::OnStartup() { m_nCaptionColor = m_nDefaultCaptionColor = g_nEngineMode == 2 ? 0 : 0xFFFFFF; }

void CScreenWorldMap::OnGameStarted() {
    m_nSelectedArea = m_nHoveredArea = -1;
    m_bSelection = 0;
    m_ptScroll = CPosition{};
    m_bButtonDown = m_bDragging = 0;
    m_bTravelPending = 0;
}

// ---- geometry ----

CRectangle CScreenWorldMap::GetAreaIconRect(int map, int area) {
    CTravelMap* travel = Map();
    const CTravelMap::SArea* entry = travel != nullptr ? travel->GetAreaEntry(map, area) : nullptr;
    if (entry == nullptr) return CRectangle{};
    const uint32_t flags = entry->Flags();
    const int sequence = int(entry->IconSequence());
    // Entered takes precedence over travel: an entered area shows frame 1, one not yet open to
    // travel frame 2, and one open but not entered frame 0.
    int frame = (flags & CTravelMap::kAreaEntered) != 0 ? 1 : (flags & CTravelMap::kAreaTravel) == 0 ? 2 : 0;
    if (IsInteractive()) {
        if (area == m_nSelectedArea && m_bSelection != 0) {
            frame = 3;
        } else if (area == m_nHoveredArea && m_nSelectedArea == -1) {
            // Sequences of four frames or fewer have no hover cycle: the area keeps its frame.
            const int count = m_pAreaIcons->GetSequenceFrameCount(sequence);
            const int counter = g_pHollin != nullptr ? g_pHollin->m_nFrameCounter : 0;
            // Frames from 4 upwards form the hover cycle. With 10 frames and a counter of 13 the
            // result is 13 % 6 + 4 = 5. The count test also keeps the divisor above zero.
            if (count > 4) frame = counter % (count - 4) + 4;
        }
    }
    int32_t x = 0, y = 0;
    travel->GetAreaPosition(*entry, x, y);
    int width = 0, height = 0, cx = 0, cy = 0;
    m_pAreaIcons->SetSequence(sequence);
    m_pAreaIcons->SetFrame(frame);
    if (m_pAreaIcons->GetFrameSize(width, height)) m_pAreaIcons->GetFrameCenter(cx, cy, true);
    CRectangle rect{x - cx, y - cy, x - cx + width, y - cy + height};
    const CTextString caption = FetchString(int32_t(entry->CaptionRef()));
    if (!caption.IsEmpty()) {
        const int text = m_pCaptionFont->GetTextWidth(caption.c_str(), 0, false);
        // Widens each side by half of what the text exceeds the icon, plus one pixel. A text of
        // 100 over an icon of 60 adds 21 on each side, and a text narrower than the icon adds just
        // 1.
        const int widen = std::max(0, text - width) / 2 + 1;
        rect.left -= widen;
        rect.right += widen;
        rect.bottom += m_pCaptionFont->GetLineHeight() + 2;
    }
    return rect;
}

// Takes a point in view pixels and returns an area index, or -1. Where rectangles overlap, the
// last area that is both visible and open to travel wins; if none is, the first hit stays. With
// areas 2, 5 and 7 under the point and only 5 open, the answer is 5. The result may be an area
// that is hidden or closed, so callers that select must check its flags.
int CScreenWorldMap::HitTestArea(const CPosition& point) const {
    const CTravelMap* map = Map();
    const int32_t x = point.x + m_ptScroll.x, y = point.y + m_ptScroll.y;
    int answer = -1;
    for (size_t i = 0; i < m_areaRects.size(); ++i) {
        if (!m_areaRects[i].PtInRect(x, y)) continue;
        const CTravelMap::SArea* area = map != nullptr ? map->GetAreaEntry(0, int(i)) : nullptr;
        if (answer == -1 ||
            (area != nullptr && HasFlags(area->Flags(), CTravelMap::kAreaVisible | CTravelMap::kAreaTravel)))
            answer = int(i);
    }
    return answer;
}

// Gives the party's place in picture pixels, or 0, 0 when it cannot be determined. On a link this
// is the midpoint between the two areas' positions, whatever distance has been covered. Otherwise
// it is the centre of the area's rectangle, which includes the caption and so lies lower than the
// icon's own centre.
CPosition CScreenWorldMap::GetPartyMapPosition() const {
    const CTravelMap* map = Map();
    if (map == nullptr) return CPosition{};
    if (m_nCurrentLink != -1) {
        const CTravelMap::SLink* link = map->GetLinkEntry(0, m_nCurrentLink);
        const CTravelMap::SArea* from = map->GetAreaEntry(0, map->FindAreaOfLink(0, m_nCurrentLink));
        const CTravelMap::SArea* to = link != nullptr ? map->GetAreaEntry(0, int(link->Destination())) : nullptr;
        if (from == nullptr || to == nullptr) return CPosition{};
        int32_t fx = 0, fy = 0, tx = 0, ty = 0;
        map->GetAreaPosition(*from, fx, fy);
        map->GetAreaPosition(*to, tx, ty);
        return CPosition{(fx + tx) / 2, (fy + ty) / 2};
    }
    if (!m_currentArea.IsSet()) return CPosition{};
    int area = map->FindAreaIndex(0, m_currentArea);
    // An area that is not on the map is shown at this fixed one instead. If that is missing too,
    // the index check below catches the -1.
    if (area == -1) area = map->FindAreaIndex(0, CResourceName("AR2626"));
    if (area < 0 || size_t(area) >= m_areaRects.size()) return CPosition{};
    const CRectangle& r = m_areaRects[size_t(area)];
    return CPosition{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void CScreenWorldMap::CenterOnParty() {
    CPosition scroll;
    // A picture smaller than the view in both directions is centred with a negative scroll: 600 in
    // a view of 800 gives -100. In all other cases the party is put in the middle and
    // SetScrollPosition corrects the result at the edges.
    if (m_nBackgroundWidth < m_nViewWidth && m_nBackgroundHeight < m_nViewHeight) {
        scroll = CPosition{(m_nBackgroundWidth - m_nViewWidth) / 2, (m_nBackgroundHeight - m_nViewHeight) / 2};
    } else {
        const CPosition party = GetPartyMapPosition();
        scroll = CPosition{party.x - m_nViewWidth / 2, party.y - m_nViewHeight / 2};
    }
    SetScrollPosition(scroll);
}

void CScreenWorldMap::SetScrollPosition(const CPosition& point) {
    // The allowed range depends on which is larger. A picture of 1000 in a view of 800 scrolls
    // from 0 to 200; a picture of 600 in the same view may lie between -200 and 0, which is what
    // lets the centred position of a small picture through. Both ends are ordered for std::clamp
    // in either branch.
    const auto clamp = [](int32_t value, int32_t picture, int32_t view) {
        const int32_t spare = picture - view;
        return spare > 0 ? std::clamp(value, 0, spare) : std::clamp(value, spare, 0);
    };
    m_ptScroll = CPosition{clamp(point.x, m_nBackgroundWidth, m_nViewWidth),
                           clamp(point.y, m_nBackgroundHeight, m_nViewHeight)};
}

// Fills entries 1 to 255 with a ramp that starts near the given colour; entry 0 is not written
// here. The comparison at the top skips the work when the colour is the same as last time, which
// matters because DrawWorldMap calls this for each icon.
void CScreenWorldMap::SetIconPalette(uint32_t colour, bool flag) {
    if (colour == m_nIconPaletteColor) return;
    m_nIconPaletteColor = colour;
    const int32_t b0 = int32_t(colour & 0xFF), b1 = int32_t((colour >> 8) & 0xFF), b2 = int32_t((colour >> 16) & 0xFF);
    const int64_t d0 = flag ? 230 - b0 : int64_t(colour), d1 = flag ? 180 - b1 : int64_t(colour),
                  d2 = flag ? 70 - b2 : int64_t(colour);
    // The step is 100/256 of the difference and is reached at k = 150, so the ramp runs on to
    // about two thirds of the way at k = 255. For a lowest byte of 100 with the flag set, the
    // difference is 130, the step 50, and the last entry 100 + 255 * 50 / 150 = 185.
    const int64_t s0 = d0 * 100 / 256, s1 = d1 * 100 / 256, s2 = d2 * 100 / 256;
    for (int k = 1; k < 256; ++k) {
        const uint32_t c2 = uint8_t((b2 * 150 + k * s2) / 150), c1 = uint8_t((b1 * 150 + k * s1) / 150),
                       c0 = uint8_t((b0 * 150 + k * s0) / 150);
        // Memory order byte 2, byte 1, byte 0, 255.
        m_aIconPalette[k] = c2 | c1 << 8 | c0 << 16 | 0xFF000000u;
    }
    m_pAreaIcons->SetPaletteColors(reinterpret_cast<uint8_t*>(m_aIconPalette), 256, 0);
}

// ---- the mouse ----

void CScreenWorldMap::OnMapMouseDown(int x, int y) {
    // In engine mode 3 the whole picture is stretched over the interface item, so the click is
    // scaled back to picture pixels and the scroll is zero. With a picture 2000 wide in an item of
    // 1000, x = 300 becomes 600. The size check prevents a division by zero and the 64-bit product
    // an overflow.
    if (g_nEngineMode == 3) {
        int32_t item[4] = {};
        if (UICallScriptRect("Velmora_GetArea", "WORLD_MAP_AREA", item) && item[2] > 0 && item[3] > 0) {
            x = int(int64_t(x) * m_nBackgroundWidth / item[2]);
            y = int(int64_t(y) * m_nBackgroundHeight / item[3]);
        }
        m_ptScroll = CPosition{};
    }
    // The point and scroll at the moment of the press are kept as the fixed reference for dragging
    // in OnMapMouseMove.
    m_ptPress = CPosition{x, y};
    m_ptPressScroll = m_ptScroll;
    m_bButtonDown = 1;
    m_bDragging = 0;
    m_bSelection = 0;
    if (!IsTravelEnabled()) return;
    m_nSelectedArea = HitTestArea(CPosition{x, y});
    const CTravelMap* map = Map();
    const CTravelMap::SArea* area = m_nSelectedArea != -1 && map != nullptr ? map->GetAreaEntry(0, m_nSelectedArea) : nullptr;
    // Only an area that is both visible and open to travel stays selected. Anything else resets
    // the index to -1, which is also what permits a drag to begin. An area without a route can
    // still be selected; it is merely marked as not reachable.
    if (area != nullptr && HasFlags(area->Flags(), CTravelMap::kAreaVisible | CTravelMap::kAreaTravel)) {
        m_bSelection = 1;
        m_bSelectedReachable = ComputeTravelTime(m_nSelectedArea) != -1 ? 1 : 0;
    } else {
        m_nSelectedArea = -1;
        m_bSelectedReachable = 0;
    }
}

void CScreenWorldMap::OnMapMouseMove(int x, int y) {
    m_ptMouse = CPosition{x, y};
    if (IsInteractive()) m_nHoveredArea = HitTestArea(m_ptMouse);
    // A press on a selectable area is never turned into a drag; scrolling needs a press that
    // selected nothing.
    if (m_bButtonDown == 0 || m_nSelectedArea != -1 || !IsTravelEnabled()) return;
    // The pointer has to move more than 5 pixels across or 4 down before the drag starts, so a
    // slightly shaky click does not scroll. Once started, the drag continues even if the pointer
    // comes back.
    if (m_bDragging == 0 && (std::abs(x - m_ptPress.x) > kDragAcross || std::abs(y - m_ptPress.y) > kDragDown))
        m_bDragging = 1;
    if (m_bDragging != 0)
        SetScrollPosition(CPosition{m_ptPressScroll.x + m_ptPress.x - x, m_ptPressScroll.y + m_ptPress.y - y});
}

void CScreenWorldMap::TravelToSelected() {
    if (m_nSelectedArea != -1) StartTravel(m_nSelectedArea);
}

// ---- keys and frames ----

void CScreenWorldMap::OnKeyDown(int count) {
    const int* keys = GetVirtualKeyBuffer();
    const int n = std::min(count, int(GetNumVirtualKeys()));
    const CVelGame* game = WorldMapGame();
    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        switch (key) {
        case SDLK_RETURN:
        case SDLK_ESCAPE: OnCancelButtonClick(); continue;
        case SDLK_PRINTSCREEN:
            if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr)
                display->m_bScreenshotPending = true;
            continue;
        case SDLK_KP_5: CenterOnParty(); continue;
        case SDLK_UP:
        case SDLK_DOWN:
        case SDLK_LEFT:
        case SDLK_RIGHT:
        case SDLK_KP_1:
        case SDLK_KP_2:
        case SDLK_KP_3:
        case SDLK_KP_4:
        case SDLK_KP_6:
        case SDLK_KP_7:
        case SDLK_KP_8:
        case SDLK_KP_9: continue;
        default: break;
        }
        if (game == nullptr || game->m_keyBindingCodes[kChatBinding] != key) continue;
        // Chat opens only during a multiplayer session; otherwise the bound key does nothing.
        if (IsApplicationSessionActive()) UIPushMenu("mpChatWorldmap");
    }
}

void CScreenWorldMap::OnKeyUp(int count) {
    const int* keys = GetVirtualKeyBuffer();
    const int n = std::min(count, int(GetNumVirtualKeys()));
    for (int i = 0; i < n; ++i)
        if (keys[i] == SDLK_ESCAPE) OnCancelButtonClick();
}

void CScreenWorldMap::OnFrameUpdate() {
    // While the map is merely being viewed the game world keeps being updated from here; in travel
    // mode this method leaves it alone.
    if (m_nMode == kViewMode && g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineWorld() != nullptr)
        g_pVastelHollin->GetEngineWorld()->UpdateGameWorld(false);
}

void CScreenWorldMap::OnFrameRender() { RenderDarkenedWorld(); }

// ---- drawing ----

void CScreenWorldMap::DrawWorldMap(const CRectangle& rect) {
    CTravelMap* map = Map();
    if (m_areaRects.empty() || map == nullptr) return;
    const CTravelMap::SMapEntry* entry = map->GetMapEntry(0);
    const bool mode3 = g_nEngineMode == 3;
    const int32_t rectWidth = rect.right - rect.left, rectHeight = rect.bottom - rect.top;
    const double sx = mode3 && m_nBackgroundWidth > 0 ? double(rectWidth) / m_nBackgroundWidth : 1.0;
    const double sy = mode3 && m_nBackgroundHeight > 0 ? double(rectHeight) / m_nBackgroundHeight : 1.0;
    // Engine mode 3 fits the picture into the rectangle by scaling and ignores the scroll; the
    // other modes draw at full size, shifted by the scroll. The same toScreen conversion serves
    // icons, labels and marker, which keeps them aligned.
    const CPosition origin = mode3 ? CPosition{rect.left, rect.top}
                                   : CPosition{rect.left - m_ptScroll.x, rect.top - m_ptScroll.y};
    const auto toScreen = [&](int32_t x, int32_t y) {
        return CPosition{origin.x + int32_t(x * sx), origin.y + int32_t(y * sy)};
    };
    // 1. the background
    if (mode3) m_pBackground->Render(rect.left, rect.top, rect, rect, 0x8000);
    else m_pBackground->Render(origin.x, origin.y, rect, rect, 0);

    // 2. the icons, last to first
    struct SLabel {
        bool m_bSet = false;
        CRectangle m_rect;
        uint32_t m_nColour = 0;
        std::string m_text;
    };
    // One label slot per area, so that a map of any size labels every area.
    std::vector<SLabel> labels(m_areaRects.size());
    const uint32_t mapFlags = entry != nullptr ? entry->MapFlags() : 0;
    bool hoverShown = false;
    // Going backwards puts lower-numbered areas on top of higher ones.
    for (int i = int(m_areaRects.size()) - 1; i >= 0; --i) {
        const CTravelMap::SArea* area = map->GetAreaEntry(0, i);
        if (area == nullptr || (area->Flags() & CTravelMap::kAreaVisible) == 0) continue;
        const uint32_t flags = area->Flags();
        SAreaLook look = (flags & CTravelMap::kAreaEntered) != 0 ? SAreaLook{0xE6FFE6, 1, 0}
                         : (flags & CTravelMap::kAreaTravel) != 0 ? SAreaLook{0xFFA3A3, 0, 0x320019}
                                                                  : SAreaLook{m_nCaptionColor, 2, 0x143264};
        if (mode3) {
            look.m_nFrame = 2;
            look.m_nCaption = m_nMode == kTravelMode ? 0xE6FFE6 : 0xAAB9AA;
        }
        // Mode 2 uses the single caption colour for all areas, whatever their state, so it has to
        // come after the choices above.
        if (g_nEngineMode == 2) look.m_nCaption = m_nCaptionColor;
        const CRectangle& r = m_areaRects[size_t(i)];
        const CPosition topLeft = toScreen(r.left, r.top), bottomRight = toScreen(r.right, r.bottom);
        if (IsInteractive()) {
            if (i == m_nSelectedArea && m_bSelection != 0) {
                look.m_nFrame = mode3 ? 1 : 3;
            } else if (!hoverShown && m_ptMouse.x >= 0 && m_ptMouse.x + rect.left >= topLeft.x &&
                       m_ptMouse.x + rect.left < bottomRight.x && m_ptMouse.y + rect.top >= topLeft.y &&
                       m_ptMouse.y + rect.top < bottomRight.y) {
                hoverShown = true;
                look.m_nFrame = 0;
            }
        }
        // Bit 1 of the map flags switches recolouring off, and bit 0 clears the flag passed to the
        // ramp. The palette belongs to the one image shared by all icons, so it must be set before
        // each icon is drawn.
        if ((mapFlags & 0x2) == 0) SetIconPalette(look.m_nIcon, (mapFlags & 0x1) == 0);
        int32_t ax = 0, ay = 0;
        map->GetAreaPosition(*area, ax, ay);
        const CPosition at = toScreen(ax, ay);
        m_pAreaIcons->SetSequence(int(area->IconSequence()));
        m_pAreaIcons->SetFrame(look.m_nFrame);
        m_pAreaIcons->RenderInRect(at.x, at.y, rect, nullptr, 0, 0, 255);

        // 3. the label of the area
        const CTextString caption = FetchString(int32_t(area->CaptionRef()));
        if (caption.IsEmpty()) continue;
        SLabel& label = labels[size_t(i)];
        label.m_bSet = true;
        label.m_nColour = look.m_nCaption;
        // Adding the same 250 pixels on both sides gives long captions room without moving the
        // centre they are aligned to.
        label.m_rect = CRectangle{topLeft.x - kLabelWidening, topLeft.y, bottomRight.x + kLabelWidening, bottomRight.y};
        label.m_text = caption.c_str();
        if (!mode3) {
            // A travel time of -1 means there is no route and selects the unreachable text. Other
            // times are shown in whole hours, with the remainder dropped by the integer division.
            // The buffer cuts off a line longer than 255 characters.
            const int32_t time = ComputeTravelTime(i);
            char line[256];
            if (time != -1) std::snprintf(line, sizeof line, "\n%s: %d", FetchString(kTextTravelHours).c_str(), time / kHour);
            else std::snprintf(line, sizeof line, "\n%s", FetchString(kTextUnreachable).c_str());
            label.m_text += line;
        }
    }
    const STextRect clip{rect.left, rect.top, rectWidth, rectHeight};
    m_pCaptionFont->SetTint(0xFFFFFF);
    for (const SLabel& label : labels) {
        if (!label.m_bSet) continue;
        m_pCaptionFont->SetColor(label.m_nColour);
        m_pCaptionFont->DrawTextInRect(label.m_text.c_str(), label.m_rect.left, label.m_rect.top,
                                       label.m_rect.right - label.m_rect.left, label.m_rect.bottom - label.m_rect.top,
                                       clip, kTextAlignCentre, kTextAlignTop, m_bDropShadow != 0, false, 255, false,
                                       1.0f, 1.0f, false);
    }

    // 4. the party marker
    const CPosition party = GetPartyMapPosition();
    const CPosition at = toScreen(party.x, party.y);
    const CRectangle box{at.x - kMarkerHalfWidth, at.y - kMarkerHalfHeight, at.x + kMarkerHalfWidth,
                         at.y + kMarkerHalfHeight};
    CRectangle shown{};
    // The marker is drawn only if its box overlaps the view, and only within the overlapping part.
    if (shown.IntersectRect(box, rect)) m_pPartyMarker->RenderInRect(at.x, at.y, shown, nullptr, 0, 0, kMarkerOpacity);
}

// ---- the world screen's way onto the map ----

void CScreenWorld::OpenWorldMapForPlayer(int32_t playerId, int32_t value) {
    CScreenWorldMap* map = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorldMap() : nullptr;
    if (map == nullptr) return;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    if (CMultiplayerMessages* messages = GetApplicationMessages()) messages->SendPacketms(1, playerId, value);
    // Without a session the local player may travel; within one, only the player named by the id,
    // while the others just see the map. The network pointer is read only when a session exists,
    // which implies it is not null.
    map->StartWorldMap(CScreenWorldMap::kTravelMode, value, !session || playerId == network->m_nOwnPlayerId);
    map->m_nTraveller = session ? playerId : 0;
    SelectEngine(map);
}
