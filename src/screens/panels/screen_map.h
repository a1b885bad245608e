#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "media/image/mosaic_image.h"
#include "media/text/font.h"
#include "resources/names/resource_name.h"
#include "screens/base/vastel_engine.h"

class CGameArea;
class CGameSprite;

// The area map: the shown area zoomed by the world screen into the map item of "AREA_MAP", and
// the area's small picture with the explored parts, the party markers and the view rectangle. On
// it the player moves the world view, places and edits the area's notes, and in pick mode (opened
// by a reveal) chooses a point that a creature's timed viewer reveals.
class CScreenMap : public CKeyedEngine<kDefaultKeyBindings> {
public:
    static constexpr int kMarkers = 6;
    static constexpr int32_t kNoScroll = 8;
    static constexpr int32_t kScrollStep = 20;
    static constexpr int32_t kDiagonalStep = 14;
    static constexpr uint32_t kViewOutline = 0x00FF00;

    struct SMarker {
        int32_t x = 0;
        int32_t y = 0;
        int32_t m_nId = -1;
    };

    CScreenMap();
    ~CScreenMap() override;

    // ---- the screen ----
    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnGameStarted() override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;
    int WantsLButton() override { return 1; }
    int WantsRButton() override { return 1; }
    int WantsMouseWheel() override { return 1; }
    void OnLButtonUp(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnRButtonDown(int x, int y) override;
    void OnMouseWheel(int up, int lines, int step, int flags) override;
    bool OnEvent(const SDL_Event& event) override;
    void OnKeyDown(int count) override;
    void OnKeyUp(int count) override;
    void OnPortraitLClick(int index) override;
    void OnPortraitRClick(int index) override;
    int WantsCtrl() override { return 1; }
    void OnCtrl(int down) override { m_nCtrlState = down; }
    int GetCtrl() override { return m_nCtrlState; }
    int WantsShift() override { return 1; }
    void OnShift(int down) override { m_nShiftState = down; }
    int GetShift() override { return m_nShiftState; }
    int WantsCapsLock() override { return 1; }
    void OnCapsLock(int state) override { m_nCapsLockState = state; }
    int GetCapsLock() override { return m_nCapsLockState; }

    // ---- the area shown ----
    void SetArea(CGameArea* area);
    CGameArea* GetArea() const { return m_pArea; }
    // The selected character's area, else the visible one; `showNotes` is set from the game.
    void SetAreaFromSelected();
    // The world view centred on the window point's world point.
    void MoveViewTo(const CPosition& windowPoint);
    // Whether the point lies in the screen rectangle of the item "AREA_MAP_TARGET".
    bool IsPointInMapTarget(int32_t x, int32_t y) const;
    CPosition MapPointToPicture(int32_t x, int32_t y) const;
    // The picture centred in the item's rectangle, the explored cells, the markers and the view.
    void DrawAreaMap(const CRectangle& rect);
    // The arrow keys' scroll direction (0 up to 7 up-left clockwise, 8 none) after a key.
    static int32_t ScrollPressed(int32_t direction, int32_t key);
    static int32_t ScrollReleased(int32_t direction, int32_t key);

    // ---- the bound methods ----
    int32_t GetMapName() const;
    bool DisplayExploredMap() const { return m_bExploredMap != 0; }
    void ToggleDisplayExploredMap() { m_bExploredMap = m_bExploredMap ? 0 : 1; }
    void SetDisplayExploredMap(bool on) { m_bExploredMap = on ? 1 : 0; }
    bool IsNoteVisible(int32_t x, int32_t y) const;
    void EnterNotePlacementMode();
    void ExitNotePlacementMode();
    bool InNotePlacementMode() const { return m_bNotePlacement != 0; }
    int32_t GetColorChoice() const;
    void OnColorChoice(int32_t colour);
    void OnMapAddNote(int32_t x, int32_t y);
    void OnUserNoteClick(int32_t key, int32_t x, int32_t y);
    void OnUserNoteDoneButtonClick();
    void OnUserNoteDeleteButtonClick();

    // ---- fields ----
    CFont m_fontTitle;
    CFont m_fontText;
    CFont m_fontTool;
    int m_nCapsLockState = 0;
    int m_nShiftState = 0;
    int m_nCtrlState = 0;
    // Pick mode: the caster (-1 off), the duration in ticks and whether unexplored points count.
    int32_t m_nPickCaster = -1;
    int32_t m_nPickDuration = 0;
    uint8_t m_bPickIgnoreVisibility = 0;
    int32_t m_nKeyScrollDirection = kNoScroll;
    uint8_t m_bExploredMap = 0;
    CMosaicImage m_picture;
    CResourceName m_pictureName;
    uint8_t m_bHasPicture = 0;
    uint32_t m_nPictureTint = 0xFFFFFF;
    CGameArea* m_pArea = nullptr;
    CRectangle m_rView;
    SMarker m_markers[kMarkers];
    uint8_t m_nMarkerRefresh = 0;
    uint8_t m_bNotePlacement = 0;
    // Set by a colour choice, cleared when the note is stored.
    uint8_t m_bRedraw = 0;

private:
    void LeavePickMode();
    CGameArea* ShownAreaForNotes() const;
    // The window point as a world point of the shown area; false without an area.
    bool WindowToWorld(int32_t x, int32_t y, CPosition& world) const;
    bool IsExploredAt(const CPosition& world) const;
};
