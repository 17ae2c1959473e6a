/*
 * Registers a command that works in two steps: the arguments are checked and copied first, and the
 * returned callback then chooses the folder and caches the pictures.
 */
#include "daily_pwd_images/daily_commands.h"

#include "daily_pwd_images/picture_cache.h"

namespace korrin::daily {

void register_daily_commands(shell::CommandRegistry& registry, PictureFetcher& fetcher,
                             ChooseFolder choose_folder) {
  registry.add("cache_daily_pwd_images",
               [&fetcher, choose_folder](shell::ArgReader& args) -> shell::CommandRun {
                 std::vector<std::pair<std::string, std::string>> images;
                 const Json& table = args.value("images");
                 // The table is inspected only if reading the argument succeeded.
                 if (!args.failed() && !table.is_object())
                   args.fail("\"images\" must be an object");
                 if (!args.failed()) {
                   for (const auto& [map, address] : table.items()) {
                     if (!address.is_string()) {
                       args.fail("\"images\"." + map + " must be a string");
                       break;
                     }
                     images.emplace_back(map, address.get<std::string>());
                   }
                 }
                 // Takes over the copied list, so the run does not refer back to the arguments.
                 return [&fetcher, choose_folder,
                         images = std::move(images)](const shell::CallContext&) -> Result<Json> {
                   // Chosen on each run; a failure here fails the whole command, while a picture
                   // that can't be fetched is merely absent from the result.
                   auto folder = choose_folder();
                   if (!folder) return Error{folder.error()};
                   return cache_pictures(images, *folder, [&fetcher](const std::string& url) {
                     return fetcher.fetch(url);
                   });
                 };
               });
}

}  // namespace korrin::daily
