#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// PNG pictures through stb_image, always as four channels (RGBA bytes, rows from the top).
// Pictures wider or taller than kMaxPngEdge are refused before anything is decoded.
constexpr int kMaxPngEdge = 8192;

bool DecodePng(std::span<const uint8_t> data, std::vector<uint8_t>& rgba, int& width, int& height, std::string& error);
