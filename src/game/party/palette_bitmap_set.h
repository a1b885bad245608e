#pragma once

#include <memory>
#include <string>

#include "resources/objects/resource.h"

class CBitmapImage;

// The creatures' colour gradients: for every n from 12 to 64 whose bitmap <base>n exists, that
// 24-bit image and its partner <base>n + "c".
class CPaletteBitmapSet {
public:
    static constexpr int kFirst = 12;
    static constexpr int kLast = 64;
    static constexpr int kPairs = kLast - kFirst + 1;

    explicit CPaletteBitmapSet(const char* base);
    ~CPaletteBitmapSet();
    CPaletteBitmapSet(const CPaletteBitmapSet&) = delete;
    CPaletteBitmapSet& operator=(const CPaletteBitmapSet&) = delete;

    // Drops what was loaded and loads the pairs of the base name; the number of pairs found. The
    // partner is taken on trust: only the first of a pair must exist.
    int Load(const char* base);
    // The image of pair n: the "c" partner for variant 1, else the base image; null for n
    // outside 12..64 and for a pair that was not found.
    CBitmapImage* GetImage(int n, int variant) const;
    int GetCount() const { return m_nCount; }
    // Drops every image.
    void Clear();

private:
    std::unique_ptr<CBitmapImage> m_images[kPairs][2];
    int m_nCount = 0;
    std::string m_base;
};

// The game's references to a biography, a character file and a paper-doll picture by name.
using CBiographyRef = CResourceHolder<1022>;
using CCharacterFileRef = CResourceHolder<1018>;
using CPaperdollRef = CResourceHolder<6>;
