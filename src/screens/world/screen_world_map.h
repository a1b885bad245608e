#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "screens/base/vastel_engine.h"

class CCellImage;
class CFont;
class CMosaicImage;
class CTravelMap;
class CVelGame;

// The world map: the party picks the next area on it and travels there (travel mode), or only looks
// at it while the world goes on (view mode).
class CScreenWorldMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    static constexpr int kViewMode = 0;
    static constexpr int kTravelMode = 1;
    // Ticks: one travel unit is four hours.
    static constexpr int32_t kTravelUnit = 18000;
    static constexpr int32_t kHour = 4500;
    static constexpr int32_t kFatigueLimit = 135000;
    // Entry directions.
    static constexpr int kNoEdge = 10;

    CScreenWorldMap();
    ~CScreenWorldMap() override;

    // ---- the bound methods ----
    void StartWorldMap(int mode, int exitDirection, bool travelAllowed);
    void StopWorldMap(bool travelled);
    void OnMapMouseDown(int x, int y);
    void OnMapMouseMove(int x, int y);
    void TravelToSelected();
    bool IsTravelButtonVisible() const { return m_nMode == kTravelMode; }
    bool IsTravelButtonClickable() const { return m_nSelectedArea != -1 && m_bSelectedReachable != 0; }
    void OnCancelButtonClick();

    // ---- the map ----
    // The menu renderer's world-map item.
    void DrawWorldMap(const CRectangle& rect);
    void DrawMapInRect(const CRectangle& rect) { DrawWorldMap(rect); }
    int HitTestArea(const CPosition& point) const;
    CRectangle GetAreaIconRect(int map, int area);
    CPosition GetPartyMapPosition() const;
    void CenterOnParty();
    void SetScrollPosition(const CPosition& point);
    bool IsTravelEnabled() const { return m_bTravelAllowed != 0 && m_bTravelPending == 0 && m_nMode == kTravelMode; }
    void SetIconPalette(uint32_t colour, bool flag);
    // Interactive and no drag in progress: hover and selection show.
    bool IsInteractive() const { return IsTravelEnabled() && m_bDragging == 0; }

    // ---- travel ----
    // Ticks to the area along the quickest route; -1 when there is none.
    int32_t ComputeTravelTime(int area);
    void StartTravel(int area);
    void TravelToArea(const CResourceName& area, const CTextString& entryPoint, int direction, bool encounter,
                      int32_t ticks);
    bool IsRedirectTo(const CResourceName& area) const;
    // A new session: no request of this machine's is waiting for the host any more.
    void ClearState() { m_bTravelPending = 0; }
    // Where a travel without encounter enters: north 0, else south 8, else west 12, else east 4.
    static int DirectionOfEntrySides(uint32_t sides);
    // The search-map cell the party enters on: (width / 2, 120) from the north and so on.
    static CPosition EntryPointOfDirection(int direction, int areaWidth, int areaHeight);
    // The last-rest advance of a journey: never more than 30 hours from the last rest, unless the
    // character was already.
    static int32_t RestAdvance(int32_t ticks, int32_t now, int32_t lastRest);
    // The encounter notice in the world screen's message box, its sound on the interface's channel 6.
    static void ShowEncounterNotice();
    // The bounty variant of an encounter area: its last two characters become "10".
    static CResourceName BountyName(const CResourceName& name);

    // ---- the screen ----
    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnStartup() override;
    void OnGameStarted() override;
    void OnKeyDown(int count) override;
    void OnKeyUp(int count) override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;

    // ---- fields, in order ----
    int32_t m_nViewWidth = 1000;
    int32_t m_nViewHeight = 564;
    int32_t m_nMode = kViewMode;
    CPosition m_ptScroll;
    std::unique_ptr<CMosaicImage> m_pBackground;
    std::unique_ptr<CCellImage> m_pAreaIcons;
    std::unique_ptr<CCellImage> m_pPartyMarker;
    std::unique_ptr<CFont> m_pCaptionFont;
    uint32_t m_aIconPalette[256] = {};
    uint32_t m_nIconPaletteColor = 0xFFFFFFFFu;
    int32_t m_nHoveredArea = -1;
    int32_t m_nSelectedArea = -1;
    uint8_t m_bSelectedReachable = 0;
    uint8_t m_bSelection = 0;
    CPosition m_ptPress;
    CPosition m_ptPressScroll;
    uint8_t m_bButtonDown = 0;
    uint8_t m_bDragging = 0;
    std::vector<int> m_route;
    int32_t m_nExitDirection = 0;
    int32_t m_nCurrentLink = -1;
    CResourceName m_currentArea;
    std::vector<CRectangle> m_areaRects;
    uint8_t m_bTravelAllowed = 0;
    uint8_t m_bTravelPending = 0;
    // On the host, the player who chooses the journey (0 outside a session).
    int32_t m_nTraveller = 0;
    // When set, the next journey goes to this area and entrance whatever is chosen.
    CResourceName m_forcedDestination;
    CTextString m_sForcedEntrance;
    uint8_t m_bDropShadow = 1;
    uint32_t m_nDefaultCaptionColor = 0xFFFFFF;
    uint32_t m_nCaptionColor = 0xFFFFFF;
    // The background picture's size once it is loaded (0 before): area positions in engine mode 3
    // are scaled to it.
    int32_t m_nBackgroundWidth = 0;
    int32_t m_nBackgroundHeight = 0;
    // The last mouse point over the map item (item coordinates), for the hover.
    CPosition m_ptMouse{-1, -1};

private:
    CTravelMap* Map() const;
    // The start of a journey: the area index and the time already spent on the current link;
    // the current link and its reverse are left out of the route's sum.
    struct SJourneyStart {
        int m_nArea = 0;
        int32_t m_nTime = 0;
        int m_nReverseLink = -1;
    };
    SJourneyStart GetJourneyStart(int target) const;
    bool IsCountedLink(int link, const SJourneyStart& start) const;
    void PlaceParty(CVelGame& game, class CGameArea& area, const CPosition& entryCell, int direction, bool session);
};
