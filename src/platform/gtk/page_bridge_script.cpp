/*
 * Holds the JavaScript that gives a page its window.__korrin object. Calls from the page go out as
 * messages tagged by kind, and a rejected promise is reduced to its message text on the way back.
 * Events travel the other way through deliver, which runs the callbacks that listen stored under
 * the event's name.
 */
#include "platform/gtk/page_bridge_script.h"

namespace korrin::platform::gtk {

const std::string& page_bridge_script() {
  // The handler name used here must match kBridgeHandler. A second run in the same page returns at
  // once, so listeners already registered survive.
  static const std::string script = R"JS((function () {
  if (window.__korrin) return;
  var handler = window.webkit.messageHandlers.korrin;
  var listeners = new Map();
  var post = function (message) { return handler.postMessage(message); };
  var strip = function (error) {
    // Rejections arrive as Error objects; pages expect the bare error text.
    throw (error && error.message !== undefined) ? error.message : error;
  };
  window.__korrin = Object.freeze({
    invoke: function (cmd, args) {
      return post({ kind: 'invoke', cmd: cmd, args: args === undefined ? {} : args }).catch(strip);
    },
    emit: function (name, payload) {
      return post({ kind: 'emit', name: name, payload: payload === undefined ? null : payload })
        .catch(strip);
    },
    window: function (op, args) {
      return post({ kind: 'window', op: op, args: args === undefined ? {} : args }).catch(strip);
    },
    listen: function (name, callback) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(callback);
      return function () { listeners.get(name).delete(callback); };
    },
    deliver: function (name, payload) {
      var set = listeners.get(name);
      if (!set) return;
      set.forEach(function (callback) {
        try { callback({ event: name, payload: payload }); } catch (e) { console.error(e); }
      });
    },
  });
})();)JS";
  return script;
}

}  // namespace korrin::platform::gtk
