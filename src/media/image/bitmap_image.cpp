/*
 * Draws a bitmap resource by getting its pixels into a texture and then drawing a quad. Render and
 * RenderRect both go through PrepareTexture, which demands the bitmap, notes its depth and lets
 * UploadPixels reuse, fill or create a texture; colour and blend state are set only after that. A
 * kept texture's slot lives in the resource, not in the image, so images that share a resource
 * share one upload.
 */
#include "media/image/bitmap_image.h"

#include <vector>

#include "core/types/rectangle.h"
#include "media/image/bitmap_conversion.h"
#include "media/image/draw_flags.h"
#include "media/video/draw_primitives.h"
#include "media/video/render.h"
#include "media/image/resource_bitmap.h"

CBitmapImage::CBitmapImage() = default;

CBitmapImage::CBitmapImage(const CResourceName& name) : CBitmapImage(name, 8) {}

CBitmapImage::CBitmapImage(const CResourceName& name, int bitsPerPixel) : m_nBitsPerPixel(int16_t(bitsPerPixel)) {
    m_bitmap.SetName(name);
    m_sName = name.GetText();
}

CBitmapImage::~CBitmapImage() = default;

void CBitmapImage::SetResource(CResourceBitmap* resource) { m_bitmap.Attach(resource); }

CResourceBitmap* CBitmapImage::GetBitmap() {
    CResource* resource = m_bitmap.GetResource();
    if (!resource || !resource->Demand()) return nullptr;
    // A resource of another class also ends up as null, so callers treat it like a failed load.
    return dynamic_cast<CResourceBitmap*>(resource);
}

int CBitmapImage::GetBitCount() {
    const CResourceBitmap* bitmap = GetBitmap();
    return bitmap ? bitmap->GetBitsPerPixel() : 0;
}

bool CBitmapImage::GetSize(int& width, int& height) {
    width = height = 0;
    const CResourceBitmap* bitmap = GetBitmap();
    if (!bitmap) return false;
    bitmap->GetSize(width, height);
    return true;
}

bool CBitmapImage::GetPixelColor(uint32_t& color, int x, int y) {
    const CResourceBitmap* bitmap = GetBitmap();
    return bitmap && bitmap->GetPixel(x, y, color);
}

int CBitmapImage::GetPixelIndex(int x, int y) {
    int index = 0;
    ReadPixelIndex(index, x, y);
    return index;
}

// True means that the bitmap was available. A 24- or 32-bit picture also returns true, with index
// 0.
bool CBitmapImage::ReadPixelIndex(int& index, int x, int y) {
    index = 0;
    const CResourceBitmap* bitmap = GetBitmap();
    if (!bitmap) return false;
    const int bits = bitmap->GetBitsPerPixel();
    if (bits == 4 || bits == 8) index = bitmap->GetPixelIndex(x, y);
    return true;
}

bool CBitmapImage::PrepareTexture(uint32_t flags) {
    CResourceBitmap* bitmap = GetBitmap();
    if (!bitmap) return false;
    // Must be set before UploadPixels, which chooses its path by this member and not by asking the
    // bitmap. The depth given to the constructor is replaced here.
    m_nBitsPerPixel = int16_t(bitmap->GetBitsPerPixel());
    return UploadPixels(*bitmap, flags);
}

bool CBitmapImage::UploadPixels(CResourceBitmap& bitmap, uint32_t flags) {
    if (bitmap.m_nTexture) {
        RenderBindTexture(bitmap.m_nTexture);
        return true;
    }
    int width = 0, height = 0;
    bitmap.GetSize(width, height);
    if (width <= 0 || height <= 0) return false;
    const bool inMemory = !bitmap.m_pszName || !*bitmap.m_pszName;
    const bool paletted = m_nBitsPerPixel == 8 || m_nBitsPerPixel == 4;
    if ((m_nBitsPerPixel == 24 && inMemory) || (paletted && flags)) {
        // Converted at every draw into the scratch texture, nothing kept.
        uint8_t* block = RenderAllocScratch(width, height, kRenderLinear);
        if (!block) return false;
        const int pitch = RenderGetScratchPitch();
        // Converters work upwards from the last row: height 4 and pitch 1024 start them at byte
        // 3072 of the block.
        return ConvertBitmap(*this, bitmap, flags, block + size_t(height - 1) * size_t(pitch), pitch);
    }
    const int slot = RenderCreateTexture(kRenderLinear, false, kRenderClamp, false);
    if (!slot) return false;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // Rows are packed without padding: a 3 x 2 picture has 6 pixels, a pitch of 12 and its last
    // row at byte 12.
    const int pitch = width * 4;
    if (!ConvertBitmap(*this, bitmap, flags, reinterpret_cast<uint8_t*>(pixels.data()) + size_t(height - 1) * size_t(pitch),
                       pitch)) {
        RenderDeleteTexture(slot);
        return false;
    }
    // Recorded only after the conversion succeeded. A failed one deletes its slot above, so the
    // resource never refers to a dead texture.
    bitmap.m_nTexture = slot;
    RenderBindTexture(slot);
    RenderTextureImage(width, height, pixels.data(), false);
    return true;
}

void CBitmapImage::DrawAt(int x, int y, int width, int height, const CRectangle& clip, uint32_t flags) {
    // Right and bottom are exclusive: a picture at x = 10 with width 5 does not touch a clip that
    // starts at 15.
    if (x >= clip.right || y >= clip.bottom || x + width <= clip.left || y + height <= clip.top) return;
    // White leaves the texture's colours unmodulated; with kDrawKeepColor the colour set earlier
    // by the caller stays in force.
    if (!(flags & kDrawKeepColor)) RenderSetColor(0xFFFFFFFFu);
    const bool blend = (flags & kDrawTransparentKey) != 0;
    if (blend) {
        RenderEnable(kRenderBlend);
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    }
    if (flags & kDrawStretch) DrawTexturedQuad(clip, CRectangle{0, 0, width, height});
    else BlitTexturedRectFlags(x, y, width, height, clip, CPosition{0, 0}, flags, 0, 0);
    // Blending ends up off whenever the flag is set, even if the caller had enabled it before;
    // without the flag the blend state is not touched.
    if (blend) RenderDisable(kRenderBlend);
}

// True means that the texture was ready. DrawAt may still draw nothing when the picture lies
// outside the clip.
bool CBitmapImage::Render(int x, int y, const CRectangle& clip, uint32_t flags) {
    if (!PrepareTexture(flags)) return false;
    int width = 0, height = 0;
    GetSize(width, height);
    DrawAt(x, y, width, height, clip, flags);
    return true;
}

bool CBitmapImage::RenderRect(const CRectangle& destination, const CRectangle& clip, uint32_t flags) {
    // Tested before PrepareTexture, so a picture outside the clip is neither loaded nor converted.
    // This case returns false, whereas Render returns true for it.
    if (destination.left >= clip.right || clip.left >= destination.right || destination.top >= clip.bottom ||
        clip.top >= destination.bottom)
        return false;
    if (!PrepareTexture(flags)) return false;
    int width = 0, height = 0;
    GetSize(width, height);
    if (!(flags & kDrawKeepColor)) RenderSetColor(0xFFFFFFFFu);
    const bool blend = (flags & kDrawTransparentKey) != 0;
    if (blend) {
        RenderEnable(kRenderBlend);
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    }
    DrawTexturedQuadClipped(destination, CRectangle{0, 0, width, height}, clip);
    if (blend) RenderDisable(kRenderBlend);
    return true;
}
