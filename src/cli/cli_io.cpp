#include "cli/cli_io.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace korrin::cli {

int& exit_code() {
  static int code = kExitOk;
  return code;
}

Result<std::vector<std::uint8_t>> read_input_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{std::string("读取文件失败: ") + std::strerror(errno)};
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return Error{std::string("读取文件失败: ") + std::strerror(errno)};
  return bytes;
}

void print_json(const Json& value) { std::cout << value.dump() << '\n'; }

void fail(const std::string& text) {
  std::cerr << text << '\n';
  exit_code() = kExitFailure;
}

}  // namespace korrin::cli
