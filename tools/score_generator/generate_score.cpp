// generate-score: writes a large deterministic test score, for benchmarks.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>

#include "score_generator.h"

int main(int argc, char** argv) {
  korrin::tools::ScoreShape shape;
  std::string out;
  CLI::App app{"Writes a deterministic multi-track MIDI file with tempo changes and chords"};
  app.add_option("--notes", shape.notes, "number of notes")->required();
  app.add_option("--tracks", shape.note_tracks, "number of note tracks")
      ->check(CLI::Range(1, 1000));
  app.add_option("--seed", shape.seed, "seed of the pseudo-random choices");
  app.add_option("-o,--out", out, "file to write")->required();
  // Returns from main here with CLI11's exit code on a bad command line or on --help, so nothing
  // is generated or written.
  CLI11_PARSE(app, argc, argv);

  auto bytes = korrin::smf::write_file(korrin::tools::generate_score(shape));
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.error().c_str());
    return 1;
  }
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes->data()),
             static_cast<std::streamsize>(bytes->size()));
  // This one check covers the whole output: a failed open or a short write leaves the stream in a
  // failed state, and flushing forces out buffered bytes so that a late disk error also shows
  // here.
  if (!file.flush()) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
