#pragma once
// Pictures the seed draws: covers, map and card pictures, icons. Each is a small lossy WebP made
// of colour gradients, rings and stripes whose colours follow from `seed`.
#include <cstdint>
#include <vector>

namespace korrin::server {

std::vector<std::uint8_t> draw_webp(std::uint32_t seed, int width, int height);

}  // namespace korrin::server
