#pragma once
// The daily map pictures kept on disk: each downloaded once into the cache folder under a name
// made from its address, and never refreshed.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_number.h"
#include "common/result.h"

namespace korrin::daily {

// The file name for a picture address: the text after its last "/", with every character but
// ASCII letters, digits, "-" and "." turned into "_". Empty when that leaves no usable name
// ("", ".", "..", or a name starting with a dot), and the picture is skipped.
std::string cached_file_name(std::string_view address);

using FetchPicture = std::function<Result<std::string>(const std::string& url)>;

// Caches every (map name, address) pair into `folder`; the answer maps each map name whose
// picture is on disk at the end to its file. A picture that fails is reported on stderr and left
// out; the others go on.
Json cache_pictures(const std::vector<std::pair<std::string, std::string>>& images,
                    const std::filesystem::path& folder, const FetchPicture& fetch);

}  // namespace korrin::daily
