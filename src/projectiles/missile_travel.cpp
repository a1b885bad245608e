/*
 * Shows a spell animation that stands at a point, follows an object or flies, and ends it by play
 * mode, end time or fade. Launch resolves source and target, places the object through AddToArea
 * and then fills in the flight values; AIUpdate moves it and advances the image through StepFrames
 * or StepPhases. Finish either removes the object or, with a fade step, only starts a fade that
 * later ticks complete. Failed launches and removals may delete the object, so callers must not
 * touch it after them.
 */
#include "projectiles/missile_travel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/saturate.h"
#include "creature/movement/direction.h"
#include "creature/game_sprite.h"
#include "effects/effect_services.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_luminance.h"
#include "projectiles/missile_launch.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"

namespace {

constexpr uint8_t kTravelLayer = 2;
constexpr int32_t kSpotWidth = 32;
constexpr int32_t kSpotHeight = 24;
constexpr int kFadeDone = 255;

// Where a followed object stands: a dead creature's body lies, so its visuals go to the middle
// of its drawn rectangle.
CPosition FollowPoint(CGameEntity& object) {
    CGameSprite* creature = CreatureOf(&object);
    if (creature == nullptr || (creature->GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) == 0)
        return object.m_pos;
    CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
    if (animation == nullptr) return object.m_pos;
    CRectangle frame, bounds;
    CPosition centre;
    animation->GetFrameExtent(frame, centre, 0);
    animation->GetBoundingRect(bounds, creature->m_pos, centre, 0, frame.right - frame.left, frame.bottom - frame.top);
    // An empty rectangle has no useful middle, so the plain position serves instead.
    if (bounds.IsEmpty()) return object.m_pos;
    return CPosition{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
}

}  // namespace

CMissileTravel::CMissileTravel(const CResourceName& name, int32_t travelValue, uint32_t drawFlags,
                               int32_t startValue, int32_t fadeAlpha, int32_t playMode)
    : CMissileBam(name) {
    SetDrawFlags(drawFlags);
    // The image has to exist before the sequence and frame are set and the sequences counted
    // below.
    SetImage(name, drawFlags);
    m_nSpeed = 0;
    m_nDirectionCount = 1;
    m_updateMask = 2;
    m_bLightSpot = 0;
    m_nSpotWidth = kSpotWidth;
    m_nSpotHeight = kSpotHeight;
    m_nTravelValue = travelValue;
    m_nStartValue = startValue;
    m_nPlayMode = playMode;
    SetFadeAlpha(fadeAlpha);
    m_pImage->SetSequence(0);
    m_pImage->SetFrame(0);
    // Phases split the image in thirds: 6 sequences give 2 per phase, so the start shows sequence
    // 0, the loop 2 and the end 4. Fewer than three give 0, and all phases then show sequence 0.
    m_nSequencesPerPhase = uint8_t(m_pImage->GetSequenceCount() / 3);
}

CMissileTravel* CMissileTravel::ConstructWithKind(const CResourceName& name, int32_t travelValue, int32_t startValue,
                                                  int32_t fadeAlpha, uint8_t kind, int32_t cellOption) {
    auto* travel = new CMissileTravel(name, travelValue, 0, startValue, fadeAlpha, kPlayOnce);
    travel->m_nKind = kind;
    travel->m_bCellOption = cellOption;
    if (cellOption) travel->m_nSequencesPerPhase = uint8_t(travel->m_pImage->GetSequenceCount() / 3);
    return travel;
}

CMissileTravel::~CMissileTravel() = default;

// Replacing the image destroys the old one, so references to it become invalid. The sequences per
// phase are not counted again here.
void CMissileTravel::SetImage(const CResourceName& name, uint32_t drawFlags) {
    if (drawFlags & kDrawFlagLuminance)
        m_pImage = std::make_unique<CCellImageLuminance>(name);
    else
        m_pImage = std::make_unique<CCellImage>(name);
}

bool CMissileTravel::IsUpdateDue(bool active, uint32_t counter) {
    // All bits of the mask must be set in the counter. With the mask 2 from the constructor,
    // counters 2, 3, 6 and 7 are due, which is two ticks in four.
    return active && (counter & m_updateMask) == m_updateMask;
}

void CMissileTravel::GrowDrawRect(CRectangle& rect, CPosition& origin) {
    rect.right += 2;
    rect.bottom += 2;
    origin.x += 1;
    origin.y += 1;
}

void CMissileTravel::Finish() {
    // Without a fade step the removal is immediate. Otherwise the object lives on and AIUpdate
    // raises the alpha until it is done.
    if (m_nFadeStep == 0) {
        CMissile::Finish();
        return;
    }
    m_nDrawFlags |= kDrawFlagFade;
    m_bFading = 1;
}

// ---- placing and launching ----

bool CMissileTravel::AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer,
                               const CResourceName& sound, bool loop, int channel) {
    if (area == nullptr) {
        const CVelGame* game = Game();
        area = game != nullptr ? game->GetVisibleArea() : nullptr;
    }
    if (area == nullptr) {
        delete this;
        return false;
    }
    // The last valid coordinate is the size minus 1, so x 700 in an area 640 wide becomes 639 and
    // a negative x becomes 0. The inner maximum keeps the upper bound from falling below the lower
    // one in an area without size.
    const CPosition at{std::clamp(point.x, 0, std::max(area->m_cViewport.m_nAreaWidth - 1, 0)),
                       std::clamp(point.y, 0, std::max(area->m_cViewport.m_nAreaHeight - 1, 0))};
    m_nTargetX = at.x;
    m_nTargetY = at.y;
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return false;
    }
    if (!CGameEntity::AddToArea(area, at, height, layer)) {
        ReleaseId();
        return false;
    }
    m_pViewport = &area->m_cViewport;
    m_nStartHeightOffset = m_nHeightOffset = 0;
    // These are the values of a visual without a launch. Launch calls this method too, so it must
    // write its own ids, arc and target point afterwards.
    m_nSourceId = m_nTargetId = -1;
    m_nArcTotal = 1;
    SetPosition(at.x, at.y);
    if (sound.IsSet()) {
        m_travelSound = sound;
        m_bTravelSoundLoops = loop ? 1 : 0;
        m_nSoundChannel = channel;
        // With a start delay the sound is only remembered; PlayHeldTravelSound plays it when the
        // delay runs out.
        if (m_nStartDelay == 0) PlaySoundEx(sound, loop, channel, true, kSoundRange);
    }
    return true;
}

void CMissileTravel::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                            int32_t, int32_t) {
    CPosition aim{targetX, targetY};
    uint8_t targetType = ObjectKind::kPlain;
    CRectangle frame;
    CPosition frameOrigin;
    GetTargetFrame(nullptr, frame, frameOrigin);
    CGameEntity* target = nullptr;
    // An id of -1 means the bare point is the aim. Any other id must still resolve, or the launch
    // ends here.
    if (targetId != -1) {
        target = FindObjectById(targetId);
        if (target == nullptr) {
            delete this;
            return;
        }
        targetType = target->GetObjectType();
        aim = target->m_pos;
        GetTargetFrame(target, frame, frameOrigin);
    }

    CGameEntity* source = FindObjectById(sourceId);
    int32_t height = source != nullptr ? GetLaunchHeight(source) : 0;
    CPosition start = aim;
    if (m_bFollowTarget) {
        // On the followed object from the start: the target, else the source, else the point.
        if (target == nullptr && source != nullptr) start = source->m_pos;
    } else {
        // Only a visual that does not follow needs a source, because its start is derived from it.
        if (source == nullptr) {
            delete this;
            return;
        }
        start = GetLaunchStart(*source, sourceId, aim);
    }

    const int32_t arc = SaturateToInt32(CorrectedDistance(start, aim));
    // On entry m_bArrived selects a lifetime computed from the distance; it is read here and
    // cleared at the end of the launch.
    const uint8_t lifetimeFromDistance = m_bArrived;
    // The sum is made in 64 bits and saturated, so a large follow offset cannot wrap around.
    const CPosition placed{start.x, SaturateToInt32(int64_t(start.y) + m_nFollowOffsetY)};
    // AddToArea plays the travel sound itself, unless a start delay holds it back.
    if (!AddToArea(area, placed, height, kTravelLayer, m_travelSound, m_bTravelSoundLoops != 0, kSoundChannel)) return;

    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    m_nArcTotal = arc;
    if (lifetimeFromDistance) {
        // This must come before the branch below, which resets the arc to 1 for targets that are
        // no creatures.
        m_nTicksLeft = TicksForArc(m_nArcTotal, m_nSpeed);
    }
    if (targetType == ObjectKind::kCreature) {
        // The visual is lowered by half the target's frame: a height of 50 with a frame 64 tall
        // gives 18.
        m_nStartHeightOffset = m_nHeightOffset = int16_t(height - (frame.bottom - frame.top) / 2);
    } else {
        m_nArcTotal = 1;
        m_nStartHeightOffset = m_nHeightOffset = 0;
    }
    m_nTargetX = aim.x;
    m_nTargetY = aim.y;
    // Both y values are stretched by 4/3 so that the direction is taken without the view's
    // foreshortening: y 300 counts as 400.
    m_nDirection = uint16_t(GetDirection(CPosition{m_pos.x, int32_t(int64_t(m_pos.y) * 4 / 3)},
                                         CPosition{aim.x, int32_t(int64_t(aim.y) * 4 / 3)}));
    m_bArrived = 0;
}

void CMissileTravel::PlayHeldTravelSound() {
    if (m_travelSound.IsSet()) PlaySoundEx(m_travelSound, m_bTravelSoundLoops != 0, m_nSoundChannel, true, kSoundRange);
}

// ---- the per-tick update ----

void CMissileTravel::AIUpdate() {
    // A delay of 3 uses up three ticks. The third switches on drawing and starts the sound, and
    // the animation first advances on the fourth.
    if (m_nStartDelay != 0) {
        if (--m_nStartDelay == 0) {
            m_bDrawImage = 1;
            PlayHeldTravelSound();
        }
        return;
    }

    if (m_bFollowTarget) {
        // A target that is gone leaves the visual where it is.
        if (CGameEntity* target = FindObjectById(m_nTargetId)) {
            const CPosition at = FollowPoint(*target);
            SetPosition(at.x, SaturateToInt32(int64_t(at.y) + m_nFollowOffsetY));
            m_posZ = target->m_posZ + m_nFollowHeight;
        }
    } else if (m_nSpeed > 0) {
        // A flying visual that does not follow is left wholly to the base update, so the fading,
        // end time and play modes below do not apply to it.
        CMissileBam::AIUpdate();
        return;
    }

    if (m_bFading) {
        SetFadeAlpha(GetFadeAlpha() + m_nFadeStep);
        // With step 50 from alpha 0 the sixth fading tick reaches 300 and removes the object. A
        // step of 0 would never get there, so it ends the fade at once.
        if (GetFadeAlpha() >= kFadeDone || m_nFadeStep == 0) {
            CMissile::Finish();
            return;
        }
    }

    if (m_nEndTime != 0 && EffectGameTime() >= m_nEndTime) {
        // The fade step is read before Finish, which may delete the object. With a fade the tick
        // goes on and the image keeps animating.
        const bool removes = m_nFadeStep == 0;
        Finish();
        if (removes) return;
    }

    if (!m_bAnimating || !m_pImage) return;
    if (m_nPlayMode == kPlayPhases)
        StepPhases(false);
    else
        StepFrames(false);
}

// Advances one frame, and consults the play mode only once the last frame is showing. True means
// the end was reached, though with a fade the object may remain; the last frame then stays up
// while it fades.
bool CMissileTravel::StepFrames(bool attached) {
    CCellImage& image = *m_pImage;
    if (!image.IsLastFrame()) {
        image.NextFrame();
        return false;
    }
    switch (m_nPlayMode) {
    case kPlayOnce:
        if (attached)
            EndAttached();
        else
            Finish();
        return true;
    case kPlayRepeat:
        // A count of 0 repeats for ever.
        if (m_nRepeatLeft != 0 && --m_nRepeatLeft == 0) {
            if (attached)
                EndAttached();
            else
                Finish();
            return true;
        }
        image.SetFrame(0);
        return false;
    case kPlayLoopThenHide:
        // The image is hidden and stopped but the object is not removed; an end time can still
        // finish it.
        m_bDrawImage = 0;
        m_bAnimating = 0;
        return false;
    default:
        // Other modes stop on the last frame and leave it showing.
        m_bAnimating = 0;
        return false;
    }
}

void CMissileTravel::ShowSequence(int sequence) {
    m_pImage->SetSequence(sequence);
    m_pImage->SetFrame(0);
    m_nShownSequence = uint8_t(sequence);
}

void CMissileTravel::BeginEndPhase(bool attached) {
    m_nPhase = kPhaseEnd;
    ShowSequence(2 * m_nSequencesPerPhase);
    if (attached) {
        if (m_nKind == 5) PlaySoundEx(CResourceName("SHROU05"), false, kSoundChannel, true, kSoundRange);
        return;
    }
    if (m_nPaletteValue != kAuraPaletteValue) return;
    // Fire and forget: the mixer plays it out after the sample is gone.
    CSoundSample sound;
    sound.SetResource(CResourceName("AURA_11B"));
    sound.SetChannel(kSoundChannel, m_pArea);
    sound.SetFireAndForget(true);
    sound.PlayAt(m_pos.x, m_pos.y, m_posZ, true);
}

// Walks through start, loop and end, one frame per call, where finishing a phase shows the next
// one's first frame. Only the end phase can return true.
bool CMissileTravel::StepPhases(bool attached) {
    CCellImage& image = *m_pImage;
    const int loop = m_nSequencesPerPhase;
    switch (m_nPhase) {
    case kPhaseEnd:
        if (image.IsLastFrame()) {
            if (attached)
                EndAttached();
            else
                Finish();
            return true;
        }
        image.NextFrame();
        return false;
    case kPhaseLoop:
        // A phase count of 1 ends the loop at once; above 1 it counts the passes down to 1.
        if (m_nPhaseRepeat == 1) {
            BeginEndPhase(attached);
            return false;
        }
        if (!image.IsLastFrame()) {
            image.NextFrame();
            return false;
        }
        if (m_nPhaseRepeat > 1) {
            // A phase count of 3 gives two full loop passes, 3 to 2 and 2 to 1, before the end
            // phase begins.
            if (--m_nPhaseRepeat == 1) {
                BeginEndPhase(attached);
                return false;
            }
        } else if (m_nRepeatLeft <= 1) {
            // Without a phase count the loop runs its repeat count of passes.
            BeginEndPhase(attached);
            return false;
        } else {
            // A repeat count of 3 gives three passes in all; 0 and 1 both give a single one.
            --m_nRepeatLeft;
        }
        ShowSequence(loop);
        return false;
    default:
        if (!image.IsLastFrame()) {
            image.NextFrame();
            return false;
        }
        m_nPhase = kPhaseLoop;
        ShowSequence(loop);
        return false;
    }
}

// ---- drawing ----

void CMissileTravel::Render(CGameArea* area, CDisplayMode* surface) {
    SBamDrawOptions options;
    options.m_nTransparency = GetFadeAlpha();
    options.m_nCellFlags = uint32_t(m_nStartValue);
    options.m_bCentreInView = m_bCentreInView != 0;
    options.m_bChooseClippedPass = true;
    options.m_bClippedPass = m_nTravelValue != 0;
    options.m_nClipMode = uint8_t(m_nClipValue);
    if (m_bLightTint && area != nullptr) {
        // The view is set only by AddToArea, so an object that was never placed uses that of the
        // area being drawn.
        const CVelmora& view = m_pViewport != nullptr ? *m_pViewport : area->m_cViewport;
        // A view without a light colour leaves the image as it is.
        const uint32_t light = view.GetLightingColor(false);
        if (light != 0) {
            options.m_bOverrideTint = true;
            options.m_nOverrideTint = light;
        }
    }
    RenderWith(area, surface, options);
}
