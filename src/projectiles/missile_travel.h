#pragma once

#include <cstdint>

#include "projectiles/missile_bam.h"

class CGameSprite;
class CVelmora;

// The general-purpose spell visual: an animation shown at a place, following a creature, or
// flying like a BAM projectile when it has a speed. With a kind number it can be attached to a
// creature, which then owns it, updates it with UpdateAttached and draws it with RenderAttached;
// an attached one is never placed in an area list nor given an id.
//
// Virtual operations: CMissileBam's, with 3, 18, 19, 26, 28 and 42 overridden.
class CMissileTravel : public CMissileBam {
public:
    // m_nPlayMode.
    static constexpr int32_t kPlayFreeze = 0;
    static constexpr int32_t kPlayOnce = 1;
    static constexpr int32_t kPlayRepeat = 2;
    static constexpr int32_t kPlayPhases = 3;
    static constexpr int32_t kPlayLoopThenHide = 4;
    // Attached creatures show at most this many attached visuals at once.
    static constexpr int kMaxShownOnCreature = 5;
    static constexpr int kSoundRange = 4096;
    static constexpr uint8_t kKinds = 17;
    // Palette value whose end phase is announced by "AURA_11B".
    static constexpr uint16_t kAuraPaletteValue = 0x7FFF;

    // A luminance image when draw flag 0x40 is set; speed 0, one direction, update mask 2, no light
    // spot (a spot of 32 x 24 for those who switch it on), sequence 0 frame 0.
    CMissileTravel(const CResourceName& name, int32_t travelValue, uint32_t drawFlags, int32_t startValue,
                   int32_t fadeAlpha, int32_t playMode);
    // A visual to attach to a creature: play mode 1, draw flags 0, the kind and the cell option
    // (drawn from sequenceBase + shown sequence by RenderAttached). The caller owns it.
    static CMissileTravel* ConstructWithKind(const CResourceName& name, int32_t travelValue, int32_t startValue,
                                             int32_t fadeAlpha, uint8_t kind, int32_t cellOption);
    ~CMissileTravel() override;

    // 3: start delay, following, fading, end time, then the play mode.
    void AIUpdate() override;
    // 18: the BAM drawing with the fade alpha, the light tint, the centring in the view and the
    // second clipped draw of the travel value.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // 19: whenever active and the counter has every bit of the update mask.
    bool IsUpdateDue(bool active, uint32_t counter) override;
    // 26: the BAM launch's aim and start, placed through AddToArea on draw layer 2 (the start moved
    // by the follow offset); a launch that cannot place it deletes it.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
    // 28: with a fade step the fade starts (draw flag 0x2) in place of the removal.
    void Finish() override;
    // 42: two pixels more right and down, the origin moved by one.
    void GrowDrawRect(CRectangle& rect, CPosition& origin) override;

    using CMissileBam::AddToArea;
    // Places the projectile without a launch in the area, or the visible area when null, at the
    // point clamped into the area, which becomes its target point; registers its id. A sound name
    // becomes the travel sound and plays at once (range 4096, positional) unless a start delay is
    // pending. False when it could not be placed: the projectile has then been deleted.
    bool AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer,
                   const CResourceName& sound, bool loop, int channel);
    // The main image replaced: a luminance image with draw flag 0x40.
    void SetImage(const CResourceName& name, uint32_t drawFlags);
    // The spell the kind stands for; empty for kind 9 and kinds outside the table.
    void GetKindSpellResRef(CResourceName& out) const;

    // ---- attached to a creature ----
    // On the creature: the bounding rectangle's centre for a dead one (its body lies), else its
    // position plus the orbit offset; its height.
    void FollowCreature(CGameSprite& creature, const CRectangle& bounds);
    // The normal drawing; with the cell option the image shows sequenceBase + the shown sequence.
    void RenderAttached(CGameArea* area, CDisplayMode* surface, int32_t sequenceBase);
    // One tick of a projectile attached to the creature.
    void UpdateAttached(CGameSprite& creature);
    // Ends an attached projectile: the fade when it has a fade step, else done at once.
    void EndAttached();

    int32_t GetFadeAlpha() const { return GetExtraValue(); }
    void SetFadeAlpha(int32_t alpha) { SetExtraValue(alpha); }

    // ---- members, in the order of the design ----
    CVelmora* m_pViewport = nullptr;
    int32_t m_bAnimating = 1;
    int32_t m_nTravelValue = 0;
    int32_t m_nClipValue = 0;
    int32_t m_nStartValue = 0;
    int32_t m_nPlayMode = kPlayFreeze;
    int32_t m_bLightTint = 0;
    int32_t m_bFollowTarget = 0;
    uint32_t m_nEndTime = 0;
    int32_t m_nFollowOffsetY = 0;
    int32_t m_nFollowHeight = 0;
    int32_t m_nRepeatLeft = 0;
    int32_t m_nPhaseRepeat = 0;
    int32_t m_nStartDelay = 0;
    uint8_t m_nSequencesPerPhase = 0;
    uint8_t m_nShownSequence = 0;
    uint8_t m_nFadeStep = 0;
    int32_t m_bFading = 0;
    int32_t m_bCentreInView = 0;
    int32_t m_nOrbitX = 0;
    int32_t m_nOrbitY = 0;
    int32_t m_bAttachedDone = 0;
    uint8_t m_nKind = 0;
    int32_t m_bCellOption = 0;
    uint16_t m_nKindCounter = 0;
    int32_t m_bKindPrepared = 0;

    // Bookkeeping of our own: the phase of play mode 3 (its sequences cannot tell it when the
    // image has fewer than three), the channel of a travel sound held back by a start delay, and
    // whether the creature counts this visual among those it shows.
    uint8_t m_nPhase = 0;
    int32_t m_nSoundChannel = kSoundChannel;
    uint8_t m_bCountedOnCreature = 0;

private:
    static constexpr uint8_t kPhaseStart = 0;
    static constexpr uint8_t kPhaseLoop = 1;
    static constexpr uint8_t kPhaseEnd = 2;

    // Play mode 3, one step; true when the projectile ended (attached: EndAttached, else Finish,
    // which may have deleted it).
    bool StepPhases(bool attached);
    void BeginEndPhase(bool attached);
    void ShowSequence(int sequence);
    // Play modes 0, 1, 2 and 4, one step; true when the projectile ended.
    bool StepFrames(bool attached);
    // The attached kinds' periodic work.
    void UpdateAura(CGameSprite& creature);
    void UpdateCircling();
    void UpdateDamagingAura(CGameSprite& creature);
    void PlayHeldTravelSound();
};
