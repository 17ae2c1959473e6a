// Reading, note extraction, the performance schedule with and without the frame rule, and the
// arrangement search on generated scores of 10k, 100k and 1M notes. Items per second are notes
// per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "harmonica/arrangement.h"
#include "harmonica/extraction.h"
#include "harmonica/frame_schedule.h"
#include "harmonica/schedule.h"
#include "harmonica_ingame/key_map.h"
#include "score_generator.h"

namespace {

using namespace korrin;

const std::vector<std::uint8_t>& score_bytes(std::int64_t notes) {
  static std::map<std::int64_t, std::vector<std::uint8_t>> cache;
  auto& bytes = cache[notes];
  if (bytes.empty())
    bytes = *smf::write_file(tools::generate_score({.notes = static_cast<std::size_t>(notes)}));
  return bytes;
}

void count_notes(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(score_bytes(state.range(0)).size()));
}

// The owned, editable form the editor import and the processed export work on.
void BM_ReadFile(benchmark::State& state) {
  const auto& bytes = score_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(smf::read_file(bytes));
  count_notes(state);
}

void BM_ExtractNotes(benchmark::State& state) {
  const auto& bytes = score_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(harmonica::extract_notes(bytes, false, 0));
  count_notes(state);
}

void BM_ExtractMelody(benchmark::State& state) {
  const auto& bytes = score_bytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(harmonica::extract_notes(bytes, true, 48));
  count_notes(state);
}

void BM_BuildSchedule(benchmark::State& state) {
  const auto notes = *harmonica::extract_notes(score_bytes(state.range(0)), false, 0);
  const auto map = ingame::build_key_map();
  for (auto _ : state) benchmark::DoNotOptimize(harmonica::build_schedule(notes, {}, map));
  count_notes(state);
}

// What starting a performance costs: extraction with melody reduction, then the schedule.
void BM_ExtractAndSchedule(benchmark::State& state) {
  const auto& bytes = score_bytes(state.range(0));
  const auto map = ingame::build_key_map();
  harmonica::PerformanceOptions options;
  options.melody_extract = true;
  for (auto _ : state) {
    auto notes = harmonica::extract_notes(bytes, true, 0);
    benchmark::DoNotOptimize(harmonica::build_schedule(*notes, options, map));
  }
  count_notes(state);
}

// The frame rule's schedule at 60 frames per second, at speed 1.
void BM_FrameSchedule(benchmark::State& state) {
  const auto notes = *harmonica::extract_notes(score_bytes(state.range(0)), false, 0);
  const auto map = ingame::build_key_map();
  for (auto _ : state)
    benchmark::DoNotOptimize(harmonica::build_frame_schedule(notes, {}, map, 60, 1));
  count_notes(state);
}

// The three best of the 98 arrangements, at 60 frames per second and speed 1.
void BM_SuggestArrangements(benchmark::State& state) {
  const auto notes = *harmonica::extract_notes(score_bytes(state.range(0)), false, 0);
  const auto map = ingame::build_key_map();
  for (auto _ : state)
    benchmark::DoNotOptimize(harmonica::suggest_arrangements(notes, map, 60, 1, 3));
  count_notes(state);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadFile)->Apply(sizes);
BENCHMARK(BM_ExtractNotes)->Apply(sizes);
BENCHMARK(BM_ExtractMelody)->Apply(sizes);
BENCHMARK(BM_BuildSchedule)->Apply(sizes);
BENCHMARK(BM_ExtractAndSchedule)->Apply(sizes);
BENCHMARK(BM_FrameSchedule)->Apply(sizes);
BENCHMARK(BM_SuggestArrangements)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
