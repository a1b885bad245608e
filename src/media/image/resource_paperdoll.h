#pragma once

#include <cstdint>

#include "resources/image/paperdoll_layout.h"
#include "resources/objects/resource.h"

// Paper-doll pictures (type 6), turned into 24-bit bitmaps in a creature's colours.
class CResourcePaperdoll : public CResource {
public:
    static constexpr int kType = 6;
    static constexpr int kRanges = CPaperdollLayout::kRanges;

    CResourcePaperdoll() { m_nType = kType; }
    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override { m_layout = CPaperdollLayout(); }

    // Builds the bitmap of the picture in the creature's range values (gradient rows) through the
    // palette bitmap "mpal256" and makes it the data of the bitmap resource of that name (found or
    // created; in the save set unless keepOutOfSaveSet). True when made.
    bool MakeBitmap(const CResourceName& bitmapName, bool keepOutOfSaveSet, const uint8_t (&values)[kRanges]);
    const CPaperdollLayout& Layout() const { return m_layout; }

private:
    CPaperdollLayout m_layout;
};
