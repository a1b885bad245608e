/*
 * Resolves a name to a PNG or mosaic resource and forwards size queries and drawing to the kind
 * that was found. SetName stores the resource together with its type, and the later calls choose
 * their branch by that type, so the two fields must change together. Until a name resolves,
 * GetSize reports 0 x 0 and Render draws nothing.
 */
#include "media/image/background_image.h"

#include "core/types/rectangle.h"
#include "media/image/mosaic_image.h"
#include "media/image/png_image.h"
#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_mosaic.h"
#include "media/image/resource_png.h"

void CBackgroundImage::SetName(const CResourceName& name) {
    // The order of this list sets the priority: a PNG match returns before the mosaic lookup runs.
    for (const int type : {CResourcePng::kType, CResourceMosaic::kType}) {
        CResource* resource = dimmFindResource(name, type, false);
        if (resource) {
            resource->Demand();
            m_nType = type;
            m_pResource = resource;
            return;
        }
    }
}

bool CBackgroundImage::GetSize(int& width, int& height) const {
    // Zeroed before any check, so every false return leaves 0 x 0.
    width = height = 0;
    if (!m_pResource || !m_pResource->Demand()) return false;
    if (m_nType == CResourceMosaic::kType) {
        const auto* mosaic = dynamic_cast<const CResourceMosaic*>(m_pResource);
        if (!mosaic) return false;
        width = mosaic->GetWidth();
        height = mosaic->GetHeight();
        return true;
    }
    const auto* png = dynamic_cast<const CResourcePng*>(m_pResource);
    if (!png) return false;
    width = png->m_nWidth;
    height = png->m_nHeight;
    return true;
}

int CBackgroundImage::Render(int x, int y, const CRectangle& destination, const CRectangle& clip,
                             uint32_t flags) const {
    if (!m_pResource) return 0;
    if (m_nType == CResourceMosaic::kType) {
        CMosaicImage mosaic;
        mosaic.SetResourceName(m_pResource->GetName());
        mosaic.Render(x, y, destination, clip, flags);
    } else if (m_nType == CResourcePng::kType) {
        CPngImage png;
        png.SetResourceName(m_pResource->GetName());
        png.Render(x, y, destination, clip, flags);
    }
    return 0;
}
