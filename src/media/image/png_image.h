#pragma once

#include <cstdint>

#include "media/image/image_base.h"
#include "resources/objects/resource.h"

class CResourcePng;
struct CRectangle;

// A PNG picture drawn from the texture its resource made.
class CPngImage : public CImageBase {
public:
    CPngImage();
    ~CPngImage();

    // The picture of that name (registered when the catalog does not know it yet).
    void SetResourceName(const CResourceName& name);
    CResourcePng* GetPng();
    // At (x, y) within the clip rectangle, or with flag 0x8000 stretched over the destination
    // rectangle. False without a picture; true without drawing for an all-zero clip.
    bool Render(int x, int y, const CRectangle& destination, const CRectangle& clip, uint32_t flags);

    CPngRef m_png;
};
