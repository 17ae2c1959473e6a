/*
 * Connects three page commands to one token store. Each outer lambda reads the call's arguments
 * and returns an inner one that touches the store only when the command runs; both hold the store
 * by reference, so it is shared, not copied.
 */
#include "site_http/desk_token_commands.h"

namespace korrin::site {

using shell::ArgReader;
using shell::CallContext;
using shell::CommandRun;

void register_desk_token_commands(shell::CommandRegistry& registry, DeskTokenStore& store) {
  registry.add("desk_token_get", [&store](ArgReader&) -> CommandRun {
    return [&store](const CallContext&) -> Result<Json> {
      auto token = store.get();
      // An absent token is a successful answer of JSON null, not an error.
      return token ? Json(*token) : Json(nullptr);
    };
  });
  registry.add("desk_token_set", [&store](ArgReader& args) -> CommandRun {
    return [&store, token = args.string("token")](const CallContext&) -> Result<Json> {
      store.set(token);
      return Json(nullptr);
    };
  });
  registry.add("desk_token_clear", [&store](ArgReader&) -> CommandRun {
    return [&store](const CallContext&) -> Result<Json> {
      store.clear();
      return Json(nullptr);
    };
  });
}

}  // namespace korrin::site
