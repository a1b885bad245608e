#pragma once

#include <memory>

class CBitmapImage;

// The creatures' colour gradients: for every n from 12 to 64 whose bitmap <base>n exists, that
// image and its partner <base>n + "c".
class CPaletteSet {
public:
    static constexpr int kFirst = 12;
    static constexpr int kLast = 64;
    static constexpr int kPairs = kLast - kFirst + 1;

    explicit CPaletteSet(const char* base);
    ~CPaletteSet();
    CPaletteSet(const CPaletteSet&) = delete;
    CPaletteSet& operator=(const CPaletteSet&) = delete;

    // The image of pair n: the "c" partner for variant 1, else the base image; null for n
    // outside 12..64 and for a pair that was not found.
    CBitmapImage* GetImage(int n, int variant) const;
    int GetCount() const { return m_nCount; }
    // Drops every image.
    void Release();

private:
    std::unique_ptr<CBitmapImage> m_images[kPairs][2];
    int m_nCount = 0;
};
