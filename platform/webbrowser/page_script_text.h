// The script every page of the browser gets before its own: window.external
// as an object whose members are looked up and called through the host's
// IDispatch, synchronously, over a prompt the browser answers itself.
// Request and reply are JSON:
//   {"op":"id","name":N}            -> {"id":DISPID} or {}
//   {"op":"call","id":I,"args":[..]} -> {"value":V} or {"error":TEXT}

#ifndef PLATFORM_WEBBROWSER_PAGE_SCRIPT_TEXT_H_
#define PLATFORM_WEBBROWSER_PAGE_SCRIPT_TEXT_H_

namespace webbrowser {

// The prompt's message that marks a request of the script below.
constexpr char kExternalMarker[] = "\x01qirvo-external";

constexpr char kExternalScript[] = R"JS((function () {
  var marker = "\u0001qirvo-external";
  function ask(request) {
    var answer = window.prompt(marker, JSON.stringify(request));
    return answer ? JSON.parse(answer) : {};
  }
  var members = {};
  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== "string")
        return undefined;
      if (members.hasOwnProperty(name))
        return members[name];
      var found = ask({op: "id", name: name});
      if (typeof found.id !== "number")
        return undefined;
      var id = found.id;
      return members[name] = function () {
        var reply = ask({op: "call", id: id,
                         args: Array.prototype.slice.call(arguments)});
        if (reply.hasOwnProperty("error"))
          throw new Error(reply.error);
        return reply.value;
      };
    }
  });
  Object.defineProperty(window, "external",
                        {value: external, configurable: true});
})();)JS";

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_PAGE_SCRIPT_TEXT_H_
