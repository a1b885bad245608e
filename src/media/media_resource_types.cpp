/*
 * Links resource type numbers to the media classes, so that a factory can build the right object
 * from a number alone.
 */
#include "media/media_resource_types.h"

#include "media/image/resource_bitmap.h"
#include "media/image/resource_mosaic.h"
#include "media/image/resource_paperdoll.h"
#include "media/image/resource_png.h"
#include "media/image/resource_texture_page.h"
#include "media/image/resource_tiles.h"
#include "media/movie/resource_movie.h"
#include "media/text/resource_font.h"
#include "resources/objects/resource_factory.h"

namespace {

// Gives unlike classes creators of one signature, returning the base pointer, so that they fit the
// same registration calls.
template <typename T>
CResource* MakeMedia() {
    return new T();
}

}  // namespace

void RegisterMediaResourceTypes(CResourceFactory& factory) {
    factory.RegisterGameType(1023, MakeMedia<CResourceMovie>);
    factory.RegisterCoreType(1, MakeMedia<CResourceBitmap>);
    factory.RegisterCoreType(6, MakeMedia<CResourcePaperdoll>);
    // The number has to agree with the class's own kType, which its constructor stores in m_nType.
    factory.RegisterCoreType(1003, MakeMedia<CResourceTiles>);
    factory.RegisterCoreType(1004, MakeMedia<CResourceMosaic>);
    factory.RegisterCoreType(1028, MakeMedia<CResourceTexturePage>);
    factory.RegisterCoreType(1034, MakeMedia<CResourceFont>);
    factory.RegisterCoreType(1035, MakeMedia<CResourcePng>);
}
