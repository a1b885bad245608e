#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "world/area_file/area_record.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/area_file/region_record.h"

class CGameSprite;

// A polygonal region of an area's floor: a proximity region that notices creatures entering it
// (and may be a trap), an info region that shows a text when clicked, or a travel region that
// sends the party on. A door may switch a travel region off while it is closed (flag 0x0800).
class CGameTrigger : public CGameScriptedObject {
public:
    static constexpr uint16_t kKindProximity = 0, kKindInfo = 1, kKindTravel = 2;
    static constexpr uint32_t kFlagResetTrap = 0x0002;
    static constexpr uint32_t kFlagPartyRequired = 0x0004;
    static constexpr uint32_t kFlagTrapDetectable = 0x0008;
    static constexpr uint32_t kFlagArmedByGame = 0x0020;
    static constexpr uint32_t kFlagAnyCreature = 0x0040;
    static constexpr uint32_t kFlagInactive = 0x0100;
    static constexpr uint32_t kFlagUseActivationPoint = 0x0400;
    static constexpr uint32_t kFlagDoorClosed = 0x0800;
    static constexpr uint32_t kFlagProximityIgnored = 0x4000;
    // A travel region that leads out onto the world map instead of into an area.
    static constexpr uint32_t kFlagWorldMap = 0x10000;
    // Highlighted on hover only with 0x1000 and neither 0x0100 nor 0x0800.
    static constexpr uint32_t kFlagHighlightOnHover = 0x1000;
    static constexpr uint32_t kFlagHoverMask = 0x1900;
    // The portal's counter runs 0 to 29.
    static constexpr uint8_t kPortalLastStep = 29;
    static constexpr int kPortalSparkleColours = 3;
    static constexpr int32_t kPortalSparkleHeight = 30;
    static constexpr uint16_t kPortalGlowAnimation = 3840;
    static constexpr int16_t kPortalGlowTicks = 150;
    static constexpr const char* kPortalGlowResource = "EF03TPR3";
    static constexpr int16_t kTriggerEntered = 277;
    // StartDialog's answers, and the square of the cell distance it allows.
    static constexpr int32_t kDialogStarted = -1, kDialogRefused = -2;
    static constexpr int64_t kDialogCellLimit = 150;
    static constexpr int16_t kTriggerTrapSprung = 76;
    static constexpr int16_t kTriggerTrapHeard = 135;
    static constexpr int16_t kTriggerClicked = 112;
    static constexpr int16_t kActionDisarm = 28;
    static constexpr int16_t kActionUseRegion = 329;
    static constexpr uint32_t kTextColour = 0xBED7D7;

    CGameTrigger();
    // Construction step 1 to 3 and 6 (a run past the table is dropped); Create takes the id and
    // places it.
    CGameTrigger(CGameArea* area, const CRegionRecord& record, std::span<const CAreaVertex> vertices);
    ~CGameTrigger() override;
    // Null when no id could be had (the region is gone).
    static CGameTrigger* Create(CGameArea* area, const CRegionRecord& record, std::span<const CAreaVertex> vertices);

    // ---- the entity's and scripted object's operations ----
    void AIUpdate() override;
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
    bool PassTime(int32_t ticks) override;
    void DebugDump(const CTextString& text, bool print) override;
    bool IsOver(const CPosition& point) override;
    void OnGroupOrder(const CPosition& point) override;
    void RemoveFromArea() override { RemoveAndDelete(); }
    // The proximity walk of the owning machine runs here, before the update is decided.
    bool IsUpdateDue(bool active, uint32_t counter) override;
    // The outline, the state icon and the portal's requests.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    void SetHoverCursor(const CPosition& point) override;
    // 30: the effects they act on take hold at once (area_object_effects.cpp); every effect is
    // deleted.
    void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) override;
    CRectangle GetBoundingRect() const override { return m_rBox; }
    // 49: inside the box and, when there is an outline, inside it.
    virtual bool ContainsPoint(const CPosition& point) const;

    // The record and the outline; the first index is the writer's.
    void Marshal(CRegionRecord& out, std::vector<CAreaVertex>& outline) const;
    // The party leader talks to the region from near enough: -1 started, -2 refused.
    int32_t StartDialog(CGameSprite& creature);
    // Trapped, and neither deactivated nor switched off by its door.
    bool IsActive() const { return m_nTrapped != 0 && !IsInert(); }
    bool IsInert() const { return (m_dwFlags & (kFlagInactive | kFlagDoorClosed)) != 0; }
    void SetFlashTimer(int16_t value);
    // Creatures within reach whose feet are inside forget their entry into it.
    void ResetOccupants();
    // In engine mode 3 the corner distance of the half box (y weighted 4/3) + 50, else the
    // larger half side; from the record's inclusive box.
    static int16_t ReachRadius(const CRectangle& inclusiveBox);

    // ---- members, in the order of the design ----
    uint16_t m_nKind = 0;
    CRectangle m_rBox;
    int32_t m_nCursor = 0;
    CResourceName m_destinationArea;
    CTextString m_sDestinationEntrance;
    uint32_t m_dwFlags = 0;
    int32_t m_nInfoText = -1;
    std::vector<CPosition> m_outline;
    int16_t m_nReach = 0;
    CResourceName m_scriptName;
    int16_t m_nTrapDetection = 0;
    int16_t m_nTrapRemoval = 0;
    int16_t m_nTrapped = 0;
    int16_t m_nTrapDetected = 0;
    int32_t m_nTrapLaunchX = 0;
    int32_t m_nTrapLaunchY = 0;
    CResourceName m_key;
    int16_t m_nFlashCountdown = 0;
    CPosition m_ptActivation;
    uint32_t m_nSpeakerName = 0;
    void SetDialog(const CResourceName& name) { m_dialogue = name; }
    CResourceName m_dialogue;
    CResourceName m_keptName;
    uint8_t m_nPortalCounter = 0;
    int32_t m_bSparkleRequest = 0;
    int32_t m_bGlowRequest = 0;
    // The record's name (32 characters).
    std::string m_sName;

private:
    // The info text over the region: a new floating text, or the one shown before given the text.
    void ShowFloatingText(const CPosition& clicked, const CTextString& text);
    bool CountsCreature(const CGameSprite& creature) const;
    void NoticeCreature(CGameSprite& creature);

    // The proximity walk's ids, kept between ticks so that a tick allocates nothing.
    std::vector<int32_t> m_nearIds;
};
