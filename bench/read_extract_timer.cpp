// read-extract-timer FILE [ITERATIONS]: times our reading plus note extraction of one file from
// memory, inside this process and after a warm-up, so start-up does not count. Prints
// {"median_ms":x,"cpu_ms":c,"notes":n} for scripts/bench-compare, c being the median CPU time of
// an iteration, which a machine busy with other work does not lengthen as it does the wall time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
  const auto cpu_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  };
  const auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  std::vector<double> ms, cpu;
  for (int i = 0; i < iterations; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_ms();
    run();
    cpu.push_back(cpu_ms() - c0);
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("{\"median_ms\":%.4f,\"cpu_ms\":%.4f,\"notes\":%zu}\n", median(ms), median(cpu),
              notes);
  return 0;
}
