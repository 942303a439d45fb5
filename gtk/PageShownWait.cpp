#include "gtk/PageShownWait.h"

#include <memory>

#include "gtk/GObjectPtr.h"

namespace kestrino::gtk {

namespace {

constexpr const char* shownWorld = "kestrino-shown";

// Resolves once the document is visible and focused. The focus may arrive in a frame, which no
// event of the top window tells: a short poll covers it.
constexpr const char* shownScript = R"JS(
return await new Promise((resolve) => {
  let timer = 0;
  const check = () => {
    if (document.visibilityState === "visible" && document.hasFocus()) {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", check);
      removeEventListener("focus", check, true);
      resolve(true);
    }
  };
  document.addEventListener("visibilitychange", check);
  addEventListener("focus", check, true);
  timer = setInterval(check, 20);
  check();
});
)JS";

struct Wait {
    platform::CompletionHandler<> shown;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    guint timeout = 0;

    void finish() {
        if (timeout) {
            g_source_remove(timeout);
            timeout = 0;
        }
        g_cancellable_cancel(cancellable.get());
        shown();
    }
};

void answered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<Wait>> wait(static_cast<std::shared_ptr<Wait>*>(data));
    GError* error = nullptr;
    GObjectPtr<JSCValue> value =
        GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error));
    // An error (the page went away, the wait was given up) still ends the wait: whatever was
    // waiting goes on with the page as it is.
    GErrorPtr owned(error);
    (*wait)->finish();
}

}  // namespace

void waitUntilPageShown(WebKitWebView* view, std::chrono::milliseconds bound,
                        platform::CompletionHandler<> shown) {
    auto wait = std::make_shared<Wait>();
    wait->shown = std::move(shown);
    wait->timeout = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(bound.count()),
        +[](gpointer data) -> gboolean {
            auto& held = *static_cast<std::shared_ptr<Wait>*>(data);
            held->timeout = 0;
            held->finish();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<Wait>(wait),
        +[](gpointer data) { delete static_cast<std::shared_ptr<Wait>*>(data); });
    // The engine always calls back, at the latest when the page's process ends or the call is
    // cancelled.
    webkit_web_view_call_async_javascript_function(view, shownScript, -1, nullptr, shownWorld,
                                                   nullptr, wait->cancellable.get(), answered,
                                                   new std::shared_ptr<Wait>(wait));
}

}  // namespace kestrino::gtk
