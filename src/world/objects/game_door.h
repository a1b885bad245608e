#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/types/rectangle.h"
#include "resources/names/resource_name.h"
#include "world/area_file/area_record.h"
#include "world/area_file/door_record.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/tile_group_switch.h"

class CGameSprite;
class CSoundSample;

// A door of an area's tile map: two tile states with their outlines, boxes and blocking cells,
// two access points, a lock with a key, a trap, sounds, a conversation and the travel region
// that works only while the door is open. The owning machine changes it through SetOpen; the
// others apply the state they are sent through ApplyState.
class CGameDoor : public CGameScriptedObject {
public:
    static constexpr uint32_t kFlagOpen = 0x0001;
    static constexpr uint32_t kFlagLocked = 0x0002;
    // A sprung trap stays armed; also: the outline does not flash when the door is used.
    static constexpr uint32_t kFlagResetTrap = 0x0004;
    static constexpr uint32_t kFlagNoFlash = kFlagResetTrap;
    static constexpr uint32_t kFlagTrapDetectable = 0x0008;
    static constexpr uint32_t kFlagForced = 0x0010;
    static constexpr uint32_t kFlagSecret = 0x0080;
    static constexpr uint32_t kFlagSecretDetected = 0x0100;
    static constexpr uint32_t kFlagBarrierCells = 0x0200;
    static constexpr uint32_t kFlagKeyUsedUp = 0x0400;
    static constexpr uint32_t kFlagClosesOnCreatures = 0x0800;
    static constexpr uint32_t kFlagSolidAndBarrier = 0x1000;
    // Closed and locked when left by the party, unless forced regardless.
    static constexpr uint32_t kFlagLockOnLeave = 0x2000;

    // Triggers the door records.
    static constexpr int16_t kTriggerLocked = 264;
    static constexpr int16_t kTriggerOpened = 275;
    static constexpr int16_t kTriggerClosed = 276;
    static constexpr int16_t kTriggerTrapOpening = 82;
    static constexpr int16_t kTriggerTrapClosing = 83;
    static constexpr int16_t kTriggerClicked = 112;
    // Engine strings: "locked" without a key, and "needs a key".
    static constexpr int32_t kTextLockedNoKey = 0xF0072C;
    static constexpr int32_t kTextNeedsKey = 0xF00511;
    static constexpr uint32_t kTextColour = 0xBED7D7;
    static constexpr int kSoundChannel = 3;
    // The squared reach of the party's door order (64 pixels, y weighted 4/3).
    static constexpr int64_t kOrderReach = 4096;
    // StartDialog's answers, and the square of the cell distance it allows in engine mode 3.
    static constexpr int32_t kDialogStarted = -1, kDialogRefused = -2;
    static constexpr int64_t kDialogCellLimit = 150;
    // The door of our own content that the whole party walks to: the leader opens it, the others
    // wait at the gathering point.
    static constexpr const char* kPartyGatherDoorName = "VMGATE01";
    static constexpr CPosition kPartyGatherPoint{4000, 2550};

    CGameDoor();
    // Construction steps 1 to 8 (the record's runs that reach past the table are dropped); the
    // area may be null for a door that is only marshalled. Place() takes the id and enters it.
    CGameDoor(CGameArea* area, const CDoorRecord& record, std::span<const CAreaVertex> vertices);
    ~CGameDoor() override;

    // Builds, takes an id and places the door; null when no id could be had (the door is gone).
    static CGameDoor* Create(CGameArea* area, const CDoorRecord& record, std::span<const CAreaVertex> vertices);

    // ---- the entity's operations ----
    void AIUpdate() override;
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
    bool PassTime(int32_t ticks) override;
    void DebugDump(const CTextString& text, bool print) override;
    bool IsOver(const CPosition& point) override;
    void OnGroupOrder(const CPosition& point) override;
    void RemoveFromArea() override;
    bool IsUpdateDue(bool active, uint32_t counter) override;
    // The outline in its signal colour and, under the highlight key, the state icon.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    void SetHoverCursor(const CPosition& point) override;
    // 30: the effects they act on take hold at once (area_object_effects.cpp); every effect is
    // deleted.
    void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) override;

    // The record and its four vertex arrays (closed cells, open cells, closed outline, open
    // outline); the first-index fields are the writer's.
    void Marshal(CDoorRecord& out, std::array<std::vector<CAreaVertex>, 4>& runs) const;

    // Toggles the door for the opener (its specifier's instance id names it).
    void SetOpen(const CObjectSpecifier& opener, bool forced);
    // A received state: no sound, trigger or message.
    void ApplyState(bool open, uint32_t flags, int16_t trapped, int16_t trapDetected);
    // With flag 0x2000 or forced: closed and locked.
    void CloseAndLock(bool forced);
    // With flag 0x2000 or forced: straight into the open state, without sound or trigger, and the
    // state to every machine.
    void SetOpenDirect(bool forced);
    void SetLinkedRegionActive(bool closing);
    // The access point nearer to the point (y weighted 4/3); on equal distances the second.
    CPosition GetNearestAccessPoint(const CPosition& point) const;
    // A changed value is announced first, unless a received one is being applied.
    void SetFlashTimer(int16_t value);
    // The party leader talks to the door from near enough: -1 started, -2 refused.
    int32_t StartDialog(CGameSprite& creature);

    bool IsOpen() const { return (m_dwFlags & kFlagOpen) != 0; }
    const std::vector<CPosition>& GetCurrentCells() const { return IsOpen() ? m_openCells : m_closedCells; }

    // ---- members, in the order of the design ----
    CResourceName m_doorId;
    CRectangle m_rOpenBox;
    CRectangle m_rClosedBox;
    int32_t m_nCursor = 0;
    uint32_t m_dwFlags = 0;
    std::vector<CPosition> m_openOutline;
    std::vector<CPosition> m_closedOutline;
    std::vector<CPosition> m_openCells;
    std::vector<CPosition> m_closedCells;
    CPosition m_ptAccess1;
    CPosition m_ptAccess2;
    CResourceName m_scriptName;
    CTileGroupSwitch m_tileGroup;
    std::string m_sName;
    std::string m_sLinkedRegion;
    uint32_t m_nSpeakerName = 0;
    void SetDialog(const CResourceName& name) { m_dialogue = name; }
    CResourceName m_dialogue;
    int16_t m_nValue54 = 20;
    int16_t m_nValue56 = 0;
    CResourceName m_openSound;
    CResourceName m_closeSound;
    int16_t m_nTrapDetection = 0;
    int16_t m_nTrapRemoval = 0;
    int16_t m_nTrapped = 0;
    int16_t m_nTrapDetected = 0;
    // The point the trap's spell is cast from, which projectiles aim at.
    int16_t m_nTrapLaunchX = 0;
    int16_t m_nTrapLaunchY = 0;
    CResourceName m_key;
    uint32_t m_nDetectionDifficulty = 0;
    uint32_t m_nLockDifficulty = 0;
    int16_t m_nFlashCountdown = 0;
    CPosition m_ptOpenAnchor;
    CPosition m_ptClosedAnchor;
    std::unique_ptr<CSoundSample> m_pDoorSound;
    uint32_t m_nLockpickString = 0;

private:
    bool CellsBarrier() const { return (m_dwFlags & (kFlagBarrierCells | kFlagSolidAndBarrier)) != 0; }
    bool CellsBoth() const { return (m_dwFlags & kFlagSolidAndBarrier) != 0; }
    // The cells of one state marked or cleared in the area's search map.
    void MarkCells(const std::vector<CPosition>& cells, bool on);
    // The tile state, region, position and cells of the new state; the flag word's open bit.
    void MoveToState(bool open, bool touchRegion);
    void PlayDoorSound(bool opening);
    void SendState();
};
