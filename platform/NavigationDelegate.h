#pragma once

#include "platform/CompletionHandler.h"
#include "platform/Navigation.h"

namespace kestrino::platform {

class WebView;

// Decides where navigations of the web view go. Each decision handler must be called exactly
// once, before the callback returns.
class NavigationDelegate {
  public:
    virtual ~NavigationDelegate() = default;
    virtual void decidePolicyForNavigationAction(
        WebView& webView, const NavigationAction& action,
        CompletionHandler<NavigationActionPolicy> decisionHandler) = 0;
    virtual void decidePolicyForNavigationResponse(
        WebView& webView, const NavigationResponse& response,
        CompletionHandler<NavigationResponsePolicy> decisionHandler) = 0;
};

// The page's requests for windows and panels.
class UIDelegate {
  public:
    virtual ~UIDelegate() = default;
    // The page asked for a new window. No second web view is ever made: the platform always
    // answers that there is none, after this returns.
    virtual void createWebView(WebView& webView, const NavigationAction& action) = 0;
};

}  // namespace kestrino::platform
