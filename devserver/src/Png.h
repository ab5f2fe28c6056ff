#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes 8-bit RGB pixels (row by row, 3 bytes each) as a PNG file. The image data is
// stored uncompressed: these pictures are small and this keeps zlib out of the program.
std::string encodePng(int width, int height, const std::vector<std::uint8_t> &rgb);

// The same picture, filtered and deflated (run lengths only, fixed codes): drawings of flat
// shapes and gradients come out at a few per cent of the stored size.
std::string encodePngPacked(int width, int height, const std::vector<std::uint8_t> &rgb);
