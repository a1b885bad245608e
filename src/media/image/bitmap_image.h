#pragma once

#include <cstdint>

#include "core/types/text_string.h"
#include "media/image/image_base.h"
#include "resources/objects/resource.h"

class CResourceBitmap;
struct CRectangle;

// A bitmap picture (portraits, gradients, overlays) drawn through a texture: converted and
// uploaded once into a texture the resource keeps, except in-memory 24-bit pictures and paletted
// ones drawn with effect flags, which are converted into the scratch texture at every draw.
class CBitmapImage : public CImageBase {
public:
    CBitmapImage();
    explicit CBitmapImage(const CResourceName& name);
    CBitmapImage(const CResourceName& name, int bitsPerPixel);
    ~CBitmapImage();

    // Draws this resource from now on.
    void SetResource(CResourceBitmap* resource);
    // The bitmap, demanded; null when it cannot be.
    CResourceBitmap* GetBitmap();

    // Queries; each demands the bitmap first.
    int GetBitCount();
    bool GetSize(int& width, int& height);
    bool GetPixelColor(uint32_t& color, int x, int y);
    // The palette index of a 4- or 8-bit picture, else 0.
    int GetPixelIndex(int x, int y);
    bool ReadPixelIndex(int& index, int x, int y);

    // The whole picture at (x, y) within the clip rectangle.
    bool Render(int x, int y, const CRectangle& clip, uint32_t flags);
    // The picture stretched over the destination rectangle, cut by the clip rectangle.
    bool RenderRect(const CRectangle& destination, const CRectangle& clip, uint32_t flags);
    // Binds the picture's texture, making it when needed; false when nothing can be drawn.
    bool PrepareTexture(uint32_t flags);
    // The bound picture (width x height) at (x, y): flag 0x1 blends with source alpha, 0x8000
    // stretches it over the clip rectangle, 0x10 and 0x20 mirror it.
    void DrawAt(int x, int y, int width, int height, const CRectangle& clip, uint32_t flags);

    CBitmapFileRef m_bitmap;
    int16_t m_nBitsPerPixel = 8;
    CTextString m_sName;

private:
    bool UploadPixels(CResourceBitmap& bitmap, uint32_t flags);
};
