/*
 * Draws a picture from a seed alone: the scrambled seed picks two hues, a centre and a number of
 * rings, every pixel is computed from these, and the buffer is encoded as WebP. The same seed and
 * size give the same pixels.
 */
#include "images.h"

#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korrin::server {
namespace {

struct Rgb {
  double r, g, b;
};

// A saturated colour of hue h (0..1).
Rgb hue(double h) {
  const double r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2),
               b = 2 - std::fabs(h * 6 - 4);
  // Keeps each channel within 0.15 to 0.9, so the products with 255 below fit a byte. Hue 0 gives
  // 2, 0 and -2 above, which become 0.9, 0.15 and 0.15.
  const auto c = [](double v) { return std::clamp(v, 0.0, 1.0) * 0.75 + 0.15; };
  return {c(r), c(g), c(b)};
}

std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace

std::vector<std::uint8_t> draw_webp(std::uint32_t seed, int width, int height) {
  const double h1 = (mix(seed) % 360) / 360.0;
  // The second hue lies 90 to 179 degrees past the first, so the two never come out alike.
  const double h2 = std::fmod(h1 + 0.25 + (mix(seed + 1) % 90) / 360.0, 1.0);
  const Rgb a = hue(h1), b = hue(h2);
  const double cx = 0.3 + (mix(seed + 2) % 40) / 100.0, cy = 0.3 + (mix(seed + 3) % 40) / 100.0;
  const double rings = 3 + mix(seed + 4) % 6;
  // Widened before multiplying, so a large picture does not overflow int.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const double d = std::hypot(u - cx, v - cy);
      const double t = std::clamp(d * 1.4, 0.0, 1.0);
      const double ring = 0.85 + 0.15 * std::cos(d * rings * 2 * M_PI);
      const double stripe = ((x + y) / 12) % 2 ? 1.0 : 0.93;
      const double k = ring * stripe;
      auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(255 * k * (a.r * (1 - t) + b.r * t));
      p[1] = static_cast<std::uint8_t>(255 * k * (a.g * (1 - t) + b.g * t));
      p[2] = static_cast<std::uint8_t>(255 * k * (a.b * (1 - t) + b.b * t));
    }
  }
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 90, &out);
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  // Copied out first, because the encoder's buffer must be released with WebPFree.
  std::vector<std::uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

}  // namespace korrin::server
