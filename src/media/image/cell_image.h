#pragma once

#include <cstdint>

#include "media/image/image_base.h"
#include "resources/objects/resource.h"

class CCellAnimation;
class CPolygon;
struct CPosition;
struct CRectangle;
struct SCellFrame;
struct SCellFrameSource;

// The drawable of an animation cell: a cell-animation resource, the current sequence and frame, the
// loop and shadow flags and the colour state of CImageBase. Every animated thing on screen draws
// through it. A frame is locked (chosen and normalised) before it is drawn; the draw operations lock
// when nothing is locked and clear the lock when they are done.
class CCellImage : public CImageBase {
public:
    // Frames larger than this in either direction are not drawn through the scratch texture.
    static constexpr int kMaxFrameSize = 1024;

    CCellImage();
    explicit CCellImage(const CResourceName& name);
    virtual ~CCellImage();

    // ---- virtual operations, in slot order ----
    // Borrows the palette's table; the image then draws with it instead of the resource's.
    virtual void SetPalette(CColorPalette& palette);
    // A table of the caller's; null goes back to the resource's palette.
    virtual void SetPaletteColors(uint8_t* table, int count, int16_t kind);
    virtual bool GetLoop() const { return m_bLoop != 0; }
    virtual void NextFrame() { m_nFrame = int16_t(m_nFrame + 1); }
    // Decodes the frame into the caller's pixels with its centre at (x, y), through
    // g_resolvedPalette as it stands (ApplyPalette resolves it).
    virtual bool RenderAt(uint8_t* pixels, int pitch, int x, int y, const CRectangle& clip, uint32_t flags,
                          const CPosition& sourceOffset);
    // RenderInRect with flags | 0x4001.
    virtual bool Render(int x, int y, const CRectangle& destination, CPolygon* polygons, int polygonCount,
                        uint32_t flags, int alpha);
    // The locked frame's rectangle with its centre at (x, y) (with enlarge at least 16 pixels right
    // of and below it), cut by the clip rectangle; all zero when nothing can be locked. Keeps the lock.
    virtual bool GetFrameRect(int x, int y, const CRectangle& clip, CRectangle& out, bool enlarge);
    // Decodes the locked frame with its top-left corner at point (see DecodeCellFrame).
    virtual bool BlitFrame(uint8_t* pixels, int pitch, const CPosition& point, const CRectangle& clip, uint32_t flags,
                           const CPosition& sourceOffset, bool maskMode);
    // Normalises the sequence and frame numbers and locks that frame; false when the resource
    // cannot be loaded or the frame does not exist.
    virtual bool LockFrame();

    // ---- state ----
    void SetSequence(int n) { m_nSequence = uint16_t(n); }
    void SetFrame(int n) { m_nFrame = int16_t(n); }
    int GetSequence() const { return m_nSequence; }
    int GetFrame() const { return m_nFrame; }
    void SetLoop(bool loop) { m_bLoop = loop ? 1 : 0; }
    void SetShadow(bool shadow) { m_bShadow = shadow ? 1 : 0; }
    int GetSequenceCount();
    // Low 8 bits of the sequence's frame count; 0 outside the animation.
    int GetSequenceFrameCount(int sequence);
    bool IsLastFrame();
    bool IsFrameInSequence();

    // ---- frame geometry: of the current frame under the locking rule, nothing stored ----
    bool GetFrameSize(int& width, int& height, bool alreadyDemanded = false);
    bool GetFrameCenter(int& x, int& y, bool alreadyDemanded = false);
    // Whether the current frame has a pixel that is not transparent at (x, y) from its centre;
    // false outside the frame and for frames that are not first-version ones.
    bool IsOpaqueAt(int x, int y);
    // Of an explicit frame, without wrapping: frame -1 is the current sequence and frame, sequence -1
    // the current sequence.
    bool GetFrameSizeAt(int sequence, int frame, int& width, int& height, bool alreadyDemanded = false);

    // ---- palette ----
    // The resource's palette (unless the image has its own) resolved into g_resolvedPalette with
    // alpha 255; nothing for animations drawn from texture pages.
    void ApplyPalette(uint32_t flags);

    // ---- drawing; (x, y) is where the frame's centre goes ----
    bool RenderInRect(int x, int y, const CRectangle& rect, CPolygon* polygons, int polygonCount, uint32_t flags,
                      int alpha);
    // The frame through a block of the scratch texture drawn as one quad (alpha -1 means 255);
    // frames of texture-page animations are drawn from their pages.
    bool RenderWithFlags(int x, int y, const CRectangle& destination, const CRectangle& clip, CPolygon* polygons,
                         int polygonCount, uint32_t flags, int alpha);
    // The display's cell drawing (flag 0x40): resolves the palette unless told to reuse it, then
    // decodes the frame into the scratch area the display reserved for clip, at (x, y) inside it.
    bool DrawLockedFrame(int x, int y, const CRectangle& clip, uint32_t flags, int transparency, bool reusePalette);
    bool DrawThroughScreenTexture(int x, int y, const CRectangle& clip, const CRectangle& screen, uint32_t flags,
                                  bool maskMode);
    // Second-version animations: each piece of the locked frame from its texture page, the frame's
    // top-left at (x, y); false for first-version ones.
    bool DrawFromTexturePages(int x, int y, const CRectangle& destination, const CRectangle& clip, uint32_t flags,
                              int alpha);

    void ClearLock() { m_pLockedFrame = nullptr; }
    const SCellFrame* GetLockedFrame() const { return m_pLockedFrame; }
    // The animation, demanded unless told it already is; null when it cannot be loaded.
    CCellAnimation* GetAnimation(bool alreadyDemanded = false) const;

    // ---- members, in order ----
    CCellAnimationRef m_animation;
    int16_t m_nFrame = 0;
    uint16_t m_nSequence = 0;
    int32_t m_bLoop = 1;
    int32_t m_bCustomPalette = 0;
    const SCellFrame* m_pLockedFrame = nullptr;
    int32_t m_bShadow = 1;

protected:
    // Locks unless a frame of the current animation is locked already; the animation or null.
    CCellAnimation* EnsureLocked();
    // Points the palette at the resource's table unless the image has its own; false when neither is there.
    bool UseResourcePalette(const CCellAnimation* animation);
    // The locked w x h frame decoded into a block of (w + border) x (h + border) for RenderWithFlags,
    // or copied from an earlier decode of the same parse's frame with the same flags and resolved
    // palette: the interface draws the same cells every frame. False when the frame cannot be read.
    bool DecodeForRender(uint8_t* block, int pitch, const CCellAnimation& animation, int w, int h, int border,
                         uint32_t flags);
    // The sequence and frame the locking rule makes of the stored numbers.
    void NormalizedNumbers(const CCellAnimation& animation, int& sequence, int& frame) const;
    // The locked first-version frame as the decoders read it.
    bool LockedSource(const CCellAnimation& animation, SCellFrameSource& source) const;
};

// The scratch block of a decoded frame drawn as one quad: source (width x height texels of the
// block) at (x, y), clipped to the destination rectangle, blended by the flags (0x8 screen, 0x200
// destination brightening, both source colour, 0x20000000 multiply; source alpha otherwise);
// 0x8000 stretches it into the destination rectangle. The At form takes one rectangle for both.
void DrawScreenTextureQuad(int x, int y, const CRectangle& source, int width, int height,
                           const CRectangle& destination, const CRectangle& clip, uint32_t flags);
void DrawScreenTextureQuadAt(int x, int y, const CRectangle& source, int width, int height, const CRectangle& rect,
                             uint32_t flags);
