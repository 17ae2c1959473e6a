/*
 * Implements the elevation and link-opening commands and registers them by name. Each registration
 * has two stages: the outer function takes what it needs from the arguments, and the function it
 * returns does the work when the command runs. Failures of the platform calls come back as error
 * texts or fixed codes for the page.
 */
#include "shell/system_commands.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace korrin::shell {
namespace {

// System texts that mean "there is no default browser" although the failure is not reported as
// a missing handler.
constexpr std::array<std::string_view, 6> kNoBrowserMarkers = {
    "找不到应用程序",
    "找不到指定的文件",
    "没有与指定",
    "No application is associated",
    "no application is associated",
    "The specified file was not found",
};

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmed(const std::string& text) {
  auto begin = std::find_if_not(text.begin(), text.end(), is_blank);
  // The backward search stops at begin, so text made only of blanks gives an empty string instead
  // of a crossed range.
  auto end = std::find_if_not(text.rbegin(), std::make_reverse_iterator(begin), is_blank).base();
  return std::string(begin, end);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    // Folds ASCII letters only, without the locale: 'H' is 72 and becomes 104, 'h'.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
  });
}

// The message is searched for each marker as a case-sensitive substring, which is why one English
// text is listed with both a capital and a small first letter.
bool means_no_browser(const platform::OpenFailure& failure) {
  if (failure.no_handler) return true;
  return std::any_of(kNoBrowserMarkers.begin(), kNoBrowserMarkers.end(), [&](std::string_view m) {
    return failure.message.find(m) != std::string::npos;
  });
}

}  // namespace

Result<Json> relaunch_as_admin(platform::System& system, const RelaunchHooks& hooks) {
  // An already elevated process succeeds without closing bubbles or ending itself.
  if (system.is_elevated()) return Json(nullptr);
  hooks.close_bubbles();
  // The hand-over hook runs only once the copy has started, so a refused prompt leaves this
  // process running with its single-instance claim.
  if (!system.start_elevated_copy().ok()) return Error{kNotElevatedAfterPrompt};
  hooks.hand_over_and_exit();
  return Json(nullptr);
}

Result<Json> open_external_url(platform::System& system, const std::string& url) {
  const std::string address = trimmed(url);
  if (!starts_with_ignoring_case(address, "http://") &&
      !starts_with_ignoring_case(address, "https://")) {
    return Error{kUnsupportedLink};
  }
  auto failure = system.open_uri(address);
  if (!failure) return Json(nullptr);
  // This case returns a fixed code, the others a text that includes the system's own message.
  if (means_no_browser(*failure)) return Error{kNoDefaultBrowser};
  return Error{"无法打开浏览器: " + failure->message};
}

Result<Json> open_default_apps_settings(platform::System& system) {
  auto failure = system.open_default_apps_settings();
  if (!failure) return Json(nullptr);
  return Error{"无法打开系统设置: " + failure->message};
}

// The system is captured by reference and must outlive the registered commands; the hooks are
// copied into them.
void register_system_commands(CommandRegistry& registry, platform::System& system,
                              RelaunchHooks hooks) {
  registry.add("is_running_as_admin", [&system](ArgReader&) -> CommandRun {
    return [&system](const CallContext&) -> Result<Json> { return Json(system.is_elevated()); };
  });
  registry.add("relaunch_as_admin", [&system, hooks](ArgReader&) -> CommandRun {
    return [&system, hooks](const CallContext&) { return relaunch_as_admin(system, hooks); };
  });
  registry.add("open_external_url", [&system](ArgReader& args) -> CommandRun {
    // The url is read now and stored in the closure, because the returned function gets no
    // ArgReader.
    return [&system, url = args.string("url")](const CallContext&) {
      return open_external_url(system, url);
    };
  });
  registry.add("open_default_apps_settings", [&system](ArgReader&) -> CommandRun {
    return [&system](const CallContext&) { return open_default_apps_settings(system); };
  });
}

}  // namespace korrin::shell
