// read-extract-timer FILE [ITERATIONS]: times our reading plus note extraction of one file from
// memory, inside this process and after a warm-up, so start-up does not count. Prints
// {"median_ms":x,"notes":n} for scripts/bench-compare.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/file_bytes.h"
#include "harmonica/extraction.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read-extract-timer FILE [ITERATIONS]\n");
    return 2;
  }
  const int iterations = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  std::vector<std::uint8_t> bytes;
  if (const std::error_code e = korrin::read_file_bytes(argv[1], bytes)) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }

  std::size_t notes = 0;
  const auto run = [&] {
    auto result = korrin::harmonica::extract_notes(bytes, false, 0);
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      std::exit(1);
    }
    notes = result->size();
  };
  for (int i = 0; i < 3; ++i) run();
  std::vector<double> ms;
  for (int i = 0; i < iterations; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
  std::printf("{\"median_ms\":%.4f,\"notes\":%zu}\n", ms[ms.size() / 2], notes);
  return 0;
}
