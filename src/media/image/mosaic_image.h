#pragma once

#include <cstdint>

#include "media/image/image_base.h"
#include "resources/objects/resource.h"

class CResourceMosaic;
struct CRectangle;
struct STexturePiece;

// One piece of a texture page placed at (x, y) plus its target offset, scaled by (scaleX, scaleY)
// when stretched, cut by the clip; nothing when its page has no texture. Mosaics and the frames of
// second-version animations are drawn from such pieces.
void DrawTexturePagePiece(const STexturePiece& piece, int x, int y, bool stretch, float scaleX, float scaleY,
                          const CRectangle& clip);

// A mosaic background: the first version drawn from the texture its resource made, the second from
// pieces of texture pages.
class CMosaicImage : public CImageBase {
public:
    CMosaicImage();
    ~CMosaicImage();

    // The mosaic of that name (registered when the catalog does not know it yet).
    void SetResourceName(const CResourceName& name);
    // Lets the resource go and drops the palette.
    void Release();
    // The mosaic, demanded; null when it cannot be.
    CResourceMosaic* GetMosaic();
    bool GetSize(int& width, int& height);

    // At (x, y) within the clip rectangle; second-version mosaics stretch over the destination
    // rectangle with flag 0x8000. False without a mosaic; true without drawing for an all-zero clip.
    bool Render(int x, int y, const CRectangle& destination, const CRectangle& clip, uint32_t flags);

    CMosaicRef m_mosaic;
};
