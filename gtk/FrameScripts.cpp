#include "gtk/FrameScripts.h"

namespace kestrino::gtk {

namespace {

// The engine reads a frame's allow attribute when the frame's document is made, at the commit
// of its navigation (WebKitGTK 2.50; probed with frames in the initial markup, inserted by script
// and given allow after their load). A mutation observer's callback runs at the end of the task
// that inserted or changed the frame, before any response for it can commit, so the
// attribute is rewritten in time for every document a frame of the top document loads. The
// kinds are refused with 'none' rather than left out: left out, the default allowlist ('self')
// would still let a frame of the workspace's own origin ask.
//
// Not reached: frames inside a closed shadow root, or inside an open one attached after its
// host was inserted; frames of <object> and <embed>, which have no allow attribute (the engine
// refuses such a frame of another origin itself).
constexpr const char* captureGuardScript = R"JS((() => {
  "use strict";
  const withheld = ["camera", "microphone", "display-capture", "speaker-selection"];
  const refusals = withheld.map((feature) => `${feature} 'none'`);
  const guarded = (allow) => (allow || "").split(";").map((part) => part.trim())
    .filter((part) => part && !withheld.includes(part.split(/\s+/)[0].toLowerCase()))
    .concat(refusals).join("; ");
  const guard = (frame) => {
    const allow = frame.getAttribute("allow");
    const wanted = guarded(allow);
    if (allow !== wanted) frame.setAttribute("allow", wanted);
  };
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === "attributes") {
        guard(record.target);
      } else {
        record.addedNodes.forEach(visit);
      }
    }
  });
  const watch = (root) => observer.observe(root, {
    subtree: true, childList: true, attributes: true, attributeFilter: ["allow"] });
  function visit(node) {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    for (const element of [node, ...node.querySelectorAll("*")]) {
      if (element.localName === "iframe") guard(element);
      if (element.shadowRoot) {
        watch(element.shadowRoot);
        element.shadowRoot.querySelectorAll("*").forEach(visit);
      }
    }
  }
  watch(document);
  if (document.documentElement) visit(document.documentElement);
})();)JS";

constexpr const char* fullScreenReporterScript = R"JS((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.kestrinoFullScreen;
  // On the window, capturing, and before any script of the page: no listener of the page runs
  // before this one or can stop the event on its way here.
  addEventListener("fullscreenchange", () => {
    const element = document.fullscreenElement;
    if (!element) return;
    let depth = 0;
    for (let view = window; view !== view.parent; view = view.parent) depth++;
    const frame = element.localName === "iframe" || element.localName === "frame";
    handler.postMessage({ origin: location.origin, depth, frame,
                          source: frame ? String(element.src) : "" });
  }, true);
})();)JS";

void addScript(WebKitUserContentManager* content, const char* source,
               WebKitUserContentInjectedFrames frames) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, frameScriptsWorld, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace

void addFrameCaptureGuard(WebKitUserContentManager* content) {
    addScript(content, captureGuardScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
}

void addFullScreenReporter(WebKitUserContentManager* content) {
    webkit_user_content_manager_register_script_message_handler(content, fullScreenReportHandler,
                                                                frameScriptsWorld);
    addScript(content, fullScreenReporterScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
}

}  // namespace kestrino::gtk
