#pragma once

#include <cstdint>

#include "media/image/cell_image.h"
#include "media/image/color_palette.h"
#include "projectiles/missile_bam.h"
#include "resources/objects/resource.h"

struct CProjectileFile;

// The spell visuals that do not fly: an animation shown at one spot for as long as it lasts, then
// gone. The factory makes them for their numbers; the visual-effect opcodes build the target visual,
// the flame column and the boom directly.

// Whether the image's current frame, its centre at the world point (mirrored as draw flags 0x10
// and 0x20 say), meets the part of the world the view shows; onWorld its world rectangle.
bool FrameMeetsView(const CGameArea& area, CCellImage& image, const CPosition& at, uint32_t flags, CRectangle& onWorld);

// The image's current frame drawn in the area's view with its centre at the world point, through
// the palette bitmap when one is given; nothing outside the view. False when nothing was drawn.
bool DrawFrameInView(CGameArea& area, CCellImage& image, const CPosition& at, uint32_t flags, int32_t drawParam,
                     CBitmapFileRef* paletteBitmap = nullptr);

// One run of an animation over the target (element bursts, area flashes), optionally recoloured
// from a palette bitmap; it delivers its effects the moment it is placed.
class CMissileTargetVisual : public CMissile {
public:
    CMissileTargetVisual(const CResourceName& visual, const CResourceName& sound, const CResourceName& paletteBitmap,
                         uint32_t blendFlags, uint8_t drawParam);
    ~CMissileTargetVisual() override;

    // 3: the animation one frame on; the last frame arrives.
    void AIUpdate() override;
    // 18: the frame at the position, raised by the height, where the area was ever explored.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // 26: delivers at once, then stands one pixel below the target (or at the point).
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

    // ---- members, in the order of the design ----
    CCellImage m_image;
    CBitmapFileRef m_paletteBitmap;
    uint8_t m_bHasPaletteBitmap = 0;
    uint32_t m_nBlendFlags = 0;
    uint8_t m_nDrawParam = 0;

protected:
    // The launch's first steps, which the sound variant shares: ids stored, effects delivered, id
    // registered. False when the id table refused it (it is deleted then).
    bool DeliverAndRegister(int32_t sourceId, int32_t targetId);
};

// The target visual placed exactly at the launch point, its travel sound started there.
class CMissileTargetVisualSound : public CMissileTargetVisual {
public:
    using CMissileTargetVisual::CMissileTargetVisual;
    // 26
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
};

// A column of fire or holy light standing on the target and following it: every sequence of the
// animation drawn one above the other from the ground up, for a fixed number of ticks. It
// delivers its effects at once.
class CMissileFlameStrike : public CMissile {
public:
    static constexpr uint8_t kNoColour = 255;

    CMissileFlameStrike(const CResourceName& visual, const CResourceName& sound, uint8_t colour, int32_t brighten,
                        int16_t ticksToLive);
    ~CMissileFlameStrike() override;

    // 3: the lifetime, the animation, then following the target.
    void AIUpdate() override;
    // 18: the column.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // 26: delivers at once; stands 13 pixels below the target (or at the point).
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

    // ---- members, in the order of the design ----
    CCellImage m_image;
    CColorPalette m_palette{kPaletteRanges};
    int32_t m_bBrighten = 0;
    int16_t m_nTicksToLive = 0;
};

// The BAM projectile of a projectile resource with extended flag 0x80, drawn as such a column.
class CMissileBamColumn : public CMissileBam {
public:
    explicit CMissileBamColumn(const CProjectileFile& record);
    // 18: from the current sequence on, one above the other.
    void Render(CGameArea* area, CDisplayMode* surface) override;
};

// A coloured burst that plays once where it is placed; its effects die with it.
class CMissileSpBoom : public CMissileBam {
public:
    CMissileSpBoom();
    // 3: one run of the animation.
    void AIUpdate() override;
    // 48: placed at the point without a launch (what the visual-effect opcodes use).
    virtual void ShowAt(CGameArea* area, int32_t x, int32_t y);
};

// The column's drawing, which the flame column and the BAM column share: the sequences first to
// last - 1 of the image, each frame standing on the one below from the ground line under the
// point, up to the top of the area or the first cell never explored. The image's sequence is put
// back afterwards.
void DrawColumn(CGameArea& area, CCellImage& image, const CPosition& at, int first, int last, uint32_t flags);
