/*
 * Registers the three bubble commands, which turn page arguments into calls on one shared
 * BubbleWindows. Arguments are read when a command is prepared; the window work waits for the
 * returned function to run. The windows object is captured by reference, so it must outlive the
 * registered commands.
 */
#include "bubble/bubble_commands.h"

namespace korrin::bubble {
namespace {

// Success has no data to report, so the page receives null.
Result<Json> null_or_error(const Status& status) {
  if (!status) return Error{status.error()};
  return Json(nullptr);
}

}  // namespace

void register_bubble_commands(shell::CommandRegistry& registry, BubbleWindows& bubbles) {
  registry.add("create_bubble_window", [&bubbles](shell::ArgReader& args) -> shell::CommandRun {
    BubbleRequest request;
    request.id = args.string("id");
    request.title = args.optional_string("title");
    request.width = args.optional_number("width");
    request.height = args.optional_number("height");
    request.skin = args.optional_string("skin");
    request.reload = args.optional_boolean("reload").value_or(false);
    // Defaults to true, unlike the other two switches: a page that leaves it out gets its place
    // remembered.
    request.remember_position = args.optional_boolean("rememberPosition").value_or(true);
    request.theme = args.optional_string("theme");
    request.dark = args.optional_boolean("dark").value_or(false);
    return [&bubbles, request](const shell::CallContext&) {
      return null_or_error(bubbles.create(request));
    };
  });
  registry.add("close_bubble_window", [&bubbles](shell::ArgReader& args) -> shell::CommandRun {
    // The id is read while the closure is being built, so the closure keeps no reference to
    // `args`.
    return [&bubbles, id = args.string("id")](const shell::CallContext&) {
      return null_or_error(bubbles.close(id));
    };
  });
  registry.add("remember_bubble_position", [&bubbles](shell::ArgReader& args) -> shell::CommandRun {
    return [&bubbles, id = args.string("id")](const shell::CallContext&) {
      return null_or_error(bubbles.remember(id));
    };
  });
}

}  // namespace korrin::bubble
