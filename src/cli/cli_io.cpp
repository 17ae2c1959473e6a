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
