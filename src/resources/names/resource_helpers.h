#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Small helpers that live beside the resource names.

// Rotations over a field of width bits (width and shift are 8-bit counts). For widths below 4 the
// left-shifted part is kept inside the width; from 4 on, bits moved past it stay in the result.
uint32_t RotateBitsLeft(uint32_t value, unsigned width, unsigned shift);
uint32_t RotateBitsRight(uint32_t value, unsigned width, unsigned shift);

// zlib's compress2 and uncompress: zlib's result code, the produced length written back.
int CompressBuffer(uint8_t* destination, unsigned long* destinationLength, const uint8_t* source,
                   unsigned long sourceLength, int level);
int UncompressBuffer(uint8_t* destination, unsigned long* destinationLength, const uint8_t* source,
                     unsigned long sourceLength);

// Copies a file (UTF-8 paths, resolved without regard to case), replacing the destination through
// a temporary file so that a failed copy leaves it as it was.
bool CopyFileUtf8(const char* sourcePath, const char* destinationPath);

// base + (EngineRand() mod n), kept inside 0..n-1; 0 when n < 1.
int RandomBiasedIndex(int n, int base);

// The smallest power of two not below n (n >= 1).
uint32_t NextPowerOfTwo(uint32_t n);

// Names that come from data, saves or peers and become parts of file paths: a resource name or
// file name with no path pieces ("/", "\\", "..", ":", NUL or other control bytes), not empty.
bool IsSafeFileName(std::string_view name);
// A relative path from data ("data/x.bif"): '/'-separated safe names, no empty piece.
bool IsSafeRelativePath(std::string_view path);
