#pragma once
// How the score commands reach an online song's MIDI bytes: by its song id, with the
// authorization value the page would give the site ("Bearer <token>", or empty).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace korrin::harmonica {

using OnlineScoreFetcher = std::function<Result<std::vector<std::uint8_t>>(
    const std::string& song_id, const std::string& authorization)>;

}  // namespace korrin::harmonica
