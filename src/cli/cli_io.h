#pragma once
// Shared plumbing of korrin-cli's subcommands: reading input files, printing results and
// failures in the tool's contract (result on stdout and exit 0; the error text alone on one line
// of stderr and exit 1; bad usage exit 2).
#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/json_number.h"
#include "common/result.h"

namespace korrin::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The exit code a subcommand's callback leaves for main() to return.
int& exit_code();

// Parses the command line and runs the chosen subcommand; returns the process's exit code.
int run_subcommand(CLI::App& app, int argc, char** argv);

// Reads a whole file; failure text "读取文件失败: " and the system's text.
Result<std::vector<std::uint8_t>> read_input_file(const std::string& path);
// Maps a whole file into `file`, with read_input_file's failure text. Should the file lose pages
// while mapped (another program shortens it), the process ends with that text and the system's
// text for an input/output error, as a failed read would, instead of a crash.
Status map_input_file(const std::string& path, MappedFile& file);

void print_json(const Json& value);
// Prints {"<key>":[item(0),...,item(count-1)]} followed by the fields of `trailing`, one item at a
// time, so that a long list is never held as JSON in memory.
void print_json_list(const std::string& key, std::size_t count,
                     const std::function<Json(std::size_t)>& item,
                     const Json& trailing = Json::object());
// Prints the error text on stderr and sets the failure exit code.
void fail(const std::string& text);

}  // namespace korrin::cli
