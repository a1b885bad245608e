#pragma once

#include <cstdint>

class CResource;
class CResourceName;
struct CRectangle;

// A full-screen picture by name that may be a PNG picture or a mosaic; the PNG wins when both exist.
class CBackgroundImage {
public:
    CBackgroundImage() = default;

    // Nothing changes when the name exists as neither.
    void SetName(const CResourceName& name);
    bool GetSize(int& width, int& height) const;
    // Draws through a mosaic or PNG image made for the call; returns 0.
    int Render(int x, int y, const CRectangle& destination, const CRectangle& clip, uint32_t flags) const;

    int32_t m_nType = 0;  // 1035 PNG, 1004 mosaic, 0 none
    CResource* m_pResource = nullptr;
};
