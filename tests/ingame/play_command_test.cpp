// korrin-cli play as scripts use it: the dry run's JSON lines, and its failures.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/json_number.h"

namespace korrin::ingame {
namespace {

// What a run left behind. The exit code stays -1 when the program could not be started or did not
// exit normally, and errors holds the first line of its standard error.
struct Outcome {
  int exit_code = -1;
  std::vector<Json> lines;
  std::string errors;
};

// A C5 (slot 1) and then a D4 (slot 2 with the left button), quarter notes at 120 bpm.
const std::vector<std::uint8_t> kTwoNotes = {'M',  'T',  'h',  'd',  0,    0,    0,    6,  0,
                                             0,    0,    1,    0x01, 0xE0,                      //
                                             'M',  'T',  'r',  'k',  0,    0,    0,    22,      //
                                             0x00, 0x90, 72,   100,  0x83, 0x60, 0x80, 72, 64,  //
                                             0x00, 0x90, 62,   100,  0x83, 0x60, 0x80, 62, 64,  //
                                             0x00, 0xFF, 0x2F, 0x00};

// The pieces are joined into one shell command, so the arguments must hold no characters special
// to the shell. Standard error goes to a file, as popen's pipe carries standard output alone.
Outcome run_cli(const std::string& args, const std::string& env = "") {
  const std::string errors_file = ::testing::TempDir() + "korrin-play-errors.txt";
  const std::string command = env + " " + KORRIN_CLI + " play " + args + " 2>" + errors_file;
  Outcome out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::string text;
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  // pclose waits for the command to end, so the error file is complete when it is read below. It
  // returns a wait status, from which the exit code has to be taken.
  const int status = pclose(pipe);
  out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::size_t start = 0;
  // Takes text up to each line break as one JSON value; output after the last line break is not
  // looked at.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.lines.push_back(Json::parse(text.substr(start, end - start)));
  std::ifstream errors(errors_file);
  std::getline(errors, out.errors);
  return out;
}

TEST(PlayCommand, DryRunPrintsStatusesAndTimedInputs) {
  const std::string score = ::testing::TempDir() + "korrin-two-notes.mid";
  std::ofstream(score, std::ios::binary)
      .write(reinterpret_cast<const char*>(kTwoNotes.data()),
             static_cast<std::streamsize>(kTwoNotes.size()));
  const struct {
    const char* flags;
    std::vector<std::string> inputs;
  } cases[] = {
      {" --frame-rate 0",
       {"key_down slot 1", "key_up slot 1", "button_down button 0", "key_down slot 2",
        "key_up slot 2", "button_up button 0"}},
      // The frame rule puts the left button a frame ahead of the D4, while the C5 still sounds.
      {"",
       {"key_down slot 1", "button_down button 0", "key_up slot 1", "key_down slot 2",
        "key_up slot 2", "button_up button 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // DISPLAY is removed from the environment, so a pass also shows that the dry run needs no X
    // display. The speed of 1.5 changes the times but not the order expected here.
    const Outcome out = run_cli(score + " --dry-run --speed 1.5" + c.flags, "env -u DISPLAY");
    ASSERT_EQ(out.exit_code, 0) << out.errors;

    std::vector<std::string> phases, inputs;
    for (const Json& line : out.lines) {
      // A line is either a status or an input. Progress repeats "playing", and the number of
      // repeats does not matter here, so equal phases in a row count once.
      if (line.contains("status")) {
        const std::string phase = line["status"]["phase"];
        if (phases.empty() || phases.back() != phase) phases.push_back(phase);
      } else {
        // The time has to be a number, but its value is not compared; the inputs are checked by
        // their order.
        ASSERT_TRUE(line["t_ms"].is_number());
        inputs.push_back(line["input"].get<std::string>() +
                         (line.contains("slot") ? " slot " + line["slot"].dump()
                                                : " button " + line["button"].dump()));
      }
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"loaded", "playing", "done"}));
    EXPECT_EQ(inputs, c.inputs);
  }
}

TEST(PlayCommand, FailuresGiveTheTextAndExitOne) {
  // The end of the message depends on the system, so the fixed beginning is compared.
  const Outcome missing = run_cli("/nonexistent/score.mid --dry-run");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.errors.rfind("读取文件失败: ", 0), 0u) << missing.errors;

#ifdef KORRIN_HAVE_X11
  // Without --dry-run the program needs a display, so the unset DISPLAY ends it before anything is
  // played.
  const Outcome no_display =
      run_cli(std::string(KORRIN_SOURCE_DIR) + "/examples/ode-to-joy.mid", "env -u DISPLAY");
  EXPECT_EQ(no_display.exit_code, 1);
  EXPECT_EQ(no_display.errors, "无法连接 X 显示服务器: DISPLAY 未设置");
#endif
}

}  // namespace
}  // namespace korrin::ingame
