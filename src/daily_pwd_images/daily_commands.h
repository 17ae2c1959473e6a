#pragma once
// cache_daily_pwd_images: the map pictures of the home page, downloaded once into the cache
// folder that the pages' local-file scope serves.
#include <filesystem>
#include <functional>

#include "common/result.h"
#include "daily_pwd_images/picture_fetch.h"
#include "shell/command_registry.h"

namespace korrin::daily {

// Chooses and creates the cache folder, or fails with the system's text.
using ChooseFolder = std::function<Result<std::filesystem::path>()>;

// `fetcher` must live as long as the registry.
void register_daily_commands(shell::CommandRegistry& registry, PictureFetcher& fetcher,
                             ChooseFolder choose_folder);

}  // namespace korrin::daily
