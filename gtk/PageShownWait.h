#pragma once

#include <webkit/webkit.h>

#include <chrono>

#include "platform/CompletionHandler.h"

namespace kestrino::gtk {

// Runs shown once the view's top document reads itself shown: visibilityState "visible" and
// hasFocus(). The window's state reaches the page some milliseconds after the window is mapped
// (WebKitGTK 2.50: 3-4 ms), so the page itself is asked, from a script world of its own that the
// page's scripts cannot reach. A reply that comes after the page saw the change is ordered before
// anything sent to that page afterwards. After bound it runs all the same (the window manager may
// keep the focus elsewhere); it runs exactly once.
void waitUntilPageShown(WebKitWebView* view, std::chrono::milliseconds bound,
                        platform::CompletionHandler<> shown);

}  // namespace kestrino::gtk
