#include "cli/cli_io.h"

#include <iostream>

#include "common/file_bytes.h"

namespace korrin::cli {

int& exit_code() {
  static int code = kExitOk;
  return code;
}

int run_subcommand(CLI::App& app, int argc, char** argv) {
  app.require_subcommand(1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kExitUsage;
  }
  return exit_code();
}

Result<std::vector<std::uint8_t>> read_input_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (const std::error_code e = read_file_bytes(path, bytes))
    return Error{"读取文件失败: " + e.message()};
  return bytes;
}

void print_json(const Json& value) { std::cout << value.dump() << '\n'; }

void print_json_list(const std::string& key, std::size_t count,
                     const std::function<Json(std::size_t)>& item, const Json& trailing) {
  std::cout << '{' << Json(key).dump() << ":[";
  for (std::size_t i = 0; i < count; ++i) std::cout << (i ? "," : "") << item(i).dump();
  std::cout << ']';
  for (const auto& [name, value] : trailing.items())
    std::cout << ',' << Json(name).dump() << ':' << value.dump();
  std::cout << "}\n";
}

void fail(const std::string& text) {
  std::cerr << text << '\n';
  exit_code() = kExitFailure;
}

}  // namespace korrin::cli
