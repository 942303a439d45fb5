/*
 * Abstract factory for the web view, windows and other views, so that callers depend on interfaces
 * and not on a concrete toolkit.
 */
#pragma once

#include <memory>

#include "platform/Views.h"
#include "platform/WebView.h"
#include "platform/Window.h"

namespace kestrino::platform {

// Creates the toolkit's windows and views. Nothing is shown until asked.
class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Ownership is shared: what a maker returns lives until its last shared_ptr is gone, so a
    // caller must keep one.
    virtual std::shared_ptr<WebView> makeWebView(const WebViewConfiguration& configuration) = 0;
    virtual std::shared_ptr<Window> makeWindow(const WindowSpec& spec) = 0;
    virtual std::shared_ptr<ProgressIndicator> makeProgressIndicator() = 0;
    virtual std::shared_ptr<FailureView> makeFailureView(const FailureViewSpec& spec) = 0;
    virtual std::shared_ptr<SettingsWindow> makeSettingsWindow(const SettingsWindowSpec& spec) = 0;
};

}  // namespace kestrino::platform
