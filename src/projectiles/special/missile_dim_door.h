#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "projectiles/missile.h"
#include "resources/objects/resource.h"

// The door visual: built like the target visual, it plays two animations of one base name in a
// row (the name with "2", the opening, and with "1", the middle): the opening forward, the middle
// four times, the opening backward, then it arrives. Its effects reach the target the moment it
// is launched.
class CMissileDimDoor : public CMissile {
public:
    CMissileDimDoor(const CTextString& baseName, const CResourceName& travelSound, const CResourceName& paletteName,
                    uint32_t blendFlags, uint8_t drawParam);
    ~CMissileDimDoor() override;

    // 3: the states of the sequence.
    void AIUpdate() override;
    // 18: the target visual's drawing, its flags not stored back.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // 26: delivers at once, then stands one pixel above the target (or the point).
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

    // ---- members, in the order of the design ----
    CCellImage m_image;
    CBitmapFileRef m_paletteBitmap;
    uint8_t m_bHasPaletteBitmap = 0;
    uint32_t m_nBlendFlags = 0;
    uint8_t m_nDrawParam = 0;
    CTextString m_sBaseName;
    uint8_t m_nState = 0;

private:
    // The animation of the base name with the digit.
    void ShowAnimation(char digit);
};
