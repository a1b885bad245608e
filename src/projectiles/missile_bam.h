#pragma once

#include <cstdint>
#include <memory>

#include "media/image/bitmap_image.h"
#include "media/image/color_palette.h"
#include "projectiles/missile.h"
#include "resources/objects/resource.h"

class CCellImage;
class CResourceBitmap;
class CVelmora;

// The game's gradient table, whose rows the colour ranges of projectiles are taken from; null
// before the game has one.
CResourceBitmap* GameGradientTable();

// Where one drawing of a BAM projectile goes, worked out before anything is drawn: the
// composition rectangle (from (0, 0)) with the image's hot spot in it, the world anchor, the raise
// of the main image above it, the world rectangle the composition covers and the flags and tint.
struct SBamDrawLayout {
    CRectangle m_rect;
    CPosition m_origin;
    CPosition m_anchor;
    int32_t m_nRaise = 0;
    CRectangle m_screen;
    uint32_t m_nFlags = 0;
    uint32_t m_nTint = 0xFFFFFF;
    bool m_bTinted = false;
    bool m_bMirrored = false;
    bool m_bFlipped = false;
};

// What the classes built on the BAM projectile change in its drawing.
struct SBamDrawOptions {
    // The main image's transparency (with draw flag 0x2).
    int32_t m_nTransparency = 128;
    // Added to the flags of the cells' drawing.
    uint32_t m_nCellFlags = 0;
    // Replaces the tint of the main image.
    bool m_bOverrideTint = false;
    uint32_t m_nOverrideTint = 0xFFFFFF;
    // The composition centred in the view, black bars beside a narrower one.
    bool m_bCentreInView = false;
    // The clipped pass: by default unless the draw layer is 2, else as given, with its mode.
    bool m_bChooseClippedPass = false;
    bool m_bClippedPass = false;
    int32_t m_nClipMode = 0;
};

// The drawable projectile: an animated image with up to 16 facings (and optionally a shadow,
// light spot, smoke puffs, a particle trail and three trail visuals) that flies from its source
// to a target object or point, homing or straight, and arrives when it reaches it. Projectile
// resources of type 2 build it; most spell visuals derive from it.
//
// Virtual operations: CMissile's 0 to 41, then 42 to 47.
class CMissileBam : public CMissile {
public:
    // Extended flags (m_nExtFlags).
    static constexpr uint32_t kExtBounce = 0x1;
    static constexpr uint32_t kExtStraight = 0x2;
    static constexpr uint32_t kExtStartAtTarget = 0x8;
    static constexpr uint32_t kExtThirdSequences = 0x80;
    static constexpr uint32_t kExtBesideViewLeft = 0x1000;
    static constexpr uint32_t kExtBesideView = 0x2000;
    static constexpr uint32_t kExtPhases = 0x20000;
    static constexpr uint32_t kExtWobble = 0x200000;
    static constexpr uint32_t kExtLifetimeFromDistance = 0x20000000;
    // BAM flags of the resource.
    static constexpr uint32_t kBamColorRanges = 0x1;
    static constexpr uint32_t kBamSmoke = 0x2;
    static constexpr uint32_t kBamGlowTint = 0x8;
    static constexpr uint32_t kBamFollowGround = 0x10;
    static constexpr uint32_t kBamShadow = 0x20;
    static constexpr uint32_t kBamLightSpot = 0x40;
    static constexpr uint32_t kBamAddDrawFlag8 = 0x80;
    static constexpr uint32_t kBamAddDrawFlag200 = 0x200;
    static constexpr uint32_t kBamImpactVisual = 0x400;
    static constexpr uint32_t kBamLuminance = 0x800;
    static constexpr int16_t kNoLifetime = 0x7FFF;
    static constexpr int kColorRanges = 7;

    // From the resource's record: its header (CMissile) and its BAM section.
    explicit CMissileBam(const CProjectileFile& record);
    // From a BAM name, for the classes built on it: speed 20, one direction, glow tint, no shadow,
    // spot, smoke or impact visual.
    explicit CMissileBam(const CResourceName& animation);
    // 0: frees the images and the palette, then CMissile's part.
    ~CMissileBam() override;

    // 3: one tick of flight.
    void AIUpdate() override;
    // 25: effects of opcode 364 tint the image instead of being carried.
    void AddEffect(CActiveEffect* effect) override;
    // 26: height and extra are not used here.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
    // 27: the shared arrival steps, the impact visual of engine mode 3, the screen shake, the
    // delivery (for rolled numbers in engine mode 3 only on a hit), then Finish unless extended
    // flag 0x8 keeps it showing at the target.
    void Arrive() override;
    // 18: the image (with its shadow or light spot) at its place in the area, where the area
    // shows it: a visible sight-map cell, a search-map cell not blocked for the projectile.
    void Render(CGameArea* area, CDisplayMode* surface) override;

    // 42: adjusts the drawn rectangle (the travelling projectile grows it).
    virtual void GrowDrawRect(CRectangle&, CPosition&) {}
    // 43: the homing step toward a point.
    virtual void SteerTowards(int32_t x, int32_t y);
    // 44
    virtual void SetDirection(int16_t direction) { m_nDirection = uint16_t(direction); }
    // 45, 46
    virtual void SetExtraValue(int32_t value) { m_nExtraValue = value; }
    virtual int32_t GetExtraValue() const { return m_nExtraValue; }
    // 47: false while the source is a creature still casting.
    virtual bool IsSourceReady();

    // Two launches that special classes share: dropped from 960 pixels above the target point
    // (draw layer 2), and placed at the target point (draw layer 1).
    void LaunchFromAbove(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY);
    void LaunchAtPoint(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY);
    // The rectangle from (0, 0) that the image (default the main one) with its light spot or shadow
    // covers at the extra height, and the point in it where the image's hot spot lies.
    void GetDrawRect(CRectangle& rect, CPosition& origin, int32_t extraHeight, CCellImage* image = nullptr);
    // The sequence of the image (default the main one) for m_nDirection, when it is not the shown
    // direction; and always. The main image's direction becomes the shown one.
    void UpdateShownDirection(CCellImage* image = nullptr);
    void SetSequenceForDirection(CCellImage* image = nullptr);
    // The image sequence of a direction (0-15) for an image of 16, 8 or 5 directions; other counts
    // share the sixteen directions out evenly.
    static int DirectionToSequence(int direction, int directionCount, bool mirrored);
    // Whether the shown direction is drawn mirrored (the east half of a mirrored image) and flipped
    // (directions 5 to 11 of a five-direction image).
    bool IsShownMirrored() const;
    bool IsShownFlipped() const;
    // Steps 2 to 7 of the drawing: false when the projectile is not drawn now (no area, hidden,
    // not visible there, blocked, or outside the view). maxTextureHeight is the renderer's.
    bool ComputeDrawLayout(CGameArea& area, SBamDrawLayout& out, int32_t maxTextureHeight);
    // The main image's palette reset to the projectile's own, with colour range range taken from
    // the game's gradient row value.
    void SetColorRange(int range, int value);
    // The main image's animation by name.
    void SetAnimationName(const CResourceName& name);

    // ---- members, in the order of the design ----
    std::unique_ptr<CCellImage> m_pImage;
    std::unique_ptr<CCellImage> m_pShadowImage;
    CColorPalette m_palette{kPaletteRanges};
    int32_t m_bGlowTint = 0;
    int32_t m_bFollowGround = 0;
    int32_t m_bLightSpot = 0;
    int32_t m_nSpotWidth = 0;
    int32_t m_nSpotHeight = 0;
    uint16_t m_nSpotIntensity = 0;
    int32_t m_bHasShadow = 0;
    int32_t m_bImpactVisual = 0;
    CResourceName m_impactVisual;
    uint16_t m_nDirectionCount = 1;
    uint16_t m_nShownDirection = 0;
    uint16_t m_nDirection = 0;
    int32_t m_bDrawImage = 1;
    CBitmapImage m_spotImage;
    CBitmapFileRef m_paletteBitmap;
    uint8_t m_bUsePaletteBitmap = 0;
    // Before launch: the lifetime comes from the launch distance; the launch clears it and the
    // arrival sets it.
    uint8_t m_bArrived = 0;
    int32_t m_bSmoke = 0;
    uint8_t m_nSmokePeriod = 0;
    uint8_t m_aSmokeColors[kColorRanges] = {};
    uint8_t m_nSmokeCounter = 0;
    uint16_t m_nSmokeAnimation = 0;
    CResourceName m_trail1;
    CResourceName m_trail2;
    CResourceName m_trail3;
    uint16_t m_nTrailPeriod1 = 0;
    uint16_t m_nTrailPeriod2 = 0;
    uint16_t m_nTrailPeriod3 = 0;
    uint32_t m_nTrailFlags = 0;
    int32_t m_nTrailCounter = 0;
    int32_t m_nParticleCount = 0;
    int32_t m_nExtraValue = 0;

protected:
    // The drawing with the changes of a class built on this one.
    void RenderWith(CGameArea* area, CDisplayMode* surface, const SBamDrawOptions& options);
    // One tick of the straight flight of extended flag 0x2; false when the flight has ended.
    bool StepStraight();
    // A particle trail of count particles at the position.
    void AddParticles(int count);
    // Three smoke puffs behind the position.
    void MakeSmokePuffs();
    // The copies of every carried effect to each scripted object the straight flight sweeps over.
    void HitObjectsInRange();
    // The frame count of the particle trail: 15, or the resource's count in engine mode 3.
    int ParticleCount() const;
};
