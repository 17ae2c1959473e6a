#include "shell/page_scripts.h"

#include <nlohmann/json.hpp>

#include "common/site_settings.h"

namespace korrin::shell {
namespace {

// Shared by both scripts: the browser keys that are swallowed. `withSave` also swallows Ctrl+S.
constexpr const char* kBrowserKeys = R"JS(
  var blockedKey = function (e, withSave) {
    var k = e.key;
    if (k === 'F12' || k === 'F5' || k === 'F3') return true;
    var mod = e.ctrlKey || e.metaKey;
    if (mod && e.shiftKey && (k === 'I' || k === 'J' || k === 'C' || k === 'K')) return true;
    var plain = ['u', 'U', 'p', 'P', 'r', 'R', '+', '=', '-', '0'];
    if (withSave) plain.push('s', 'S');
    return mod && plain.indexOf(k) >= 0;
  };
  var swallow = function (e) { e.preventDefault(); e.stopImmediatePropagation(); };
)JS";

constexpr const char* kMainLockBody = R"JS(
  var NOT_TYPING = ['button', 'checkbox', 'radio', 'submit', 'reset', 'file', 'image', 'range',
                    'color', 'hidden'];
  var isTyping = function (el) {
    if (!el || !el.tagName) return false;
    if (el.isContentEditable) return true;
    var tag = el.tagName.toUpperCase();
    if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
    return tag === 'INPUT' && NOT_TYPING.indexOf((el.type || 'text').toLowerCase()) < 0;
  };
  var keepsFocus = function (el) {
    if (isTyping(el)) return true;
    var label = el && el.closest ? el.closest('label') : null;
    if (!label) return false;
    var id = label.getAttribute('for');
    var control = id ? document.getElementById(id) : label.querySelector('input, textarea, select');
    return isTyping(control);
  };
  var inDragRegion = function (el) {
    var region = el && el.closest ? el.closest('[data-drag-region]') : null;
    return !!region && region.getAttribute('data-drag-region') !== 'false';
  };
  var blurActive = function () {
    var active = document.activeElement;
    if (active && active !== document.body && !keepsFocus(active) && active.blur) active.blur();
  };
  var focusKeys = function (e) {
    if (e.isComposing) return;
    var tab = e.key === 'Tab' || e.code === 'Tab';
    var space = e.key === ' ' || e.code === 'Space';
    if (!tab && !space) return;
    if (space && keepsFocus(e.target)) return;
    swallow(e);
    blurActive();
  };
  window.addEventListener('contextmenu', function (e) { e.preventDefault(); }, true);
  window.addEventListener('keydown', focusKeys, true);
  window.addEventListener('keyup', focusKeys, true);
  window.addEventListener('mousedown', function (e) {
    if (e.defaultPrevented || keepsFocus(e.target) || inDragRegion(e.target)) return;
    e.preventDefault();
    var active = document.activeElement;
    if (active && active !== document.body && active.blur) active.blur();
  }, true);
  window.addEventListener('keydown', function (e) { if (blockedKey(e, true)) swallow(e); }, true);
)JS";

constexpr const char* kEditorBody = R"JS(
  window.addEventListener('contextmenu', function (e) { e.preventDefault(); }, true);
  window.addEventListener('keydown', function (e) { if (blockedKey(e, false)) swallow(e); }, true);
)JS";

std::string wrapped(const char* body) {
  return std::string("(function () {") + kBrowserKeys + body + "})();";
}

}  // namespace

const std::string& main_lock_script() {
  static const std::string script = wrapped(kMainLockBody);
  return script;
}

const std::string& editor_key_script() {
  static const std::string script = wrapped(kEditorBody);
  return script;
}

std::string page_settings_script(const std::string& app_version) {
  const SiteSettings& settings = site_settings();
  const nlohmann::json values = {
      {"siteBase", settings.site_base},   {"deskBase", settings.desk_base},
      {"dailyBase", settings.daily_base}, {"picBase", settings.pic_base},
      {"devSsid", settings.dev_ssid},     {"appVersion", app_version}};
  return "window.__KORRIN_SETTINGS__ = Object.freeze(" + values.dump() + ");";
}

}  // namespace korrin::shell
