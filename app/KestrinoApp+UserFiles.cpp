// Files the user hands to the page by dropping them or pasting a picture.
#include "app/KestrinoApp.h"
#include "navigation/NavigationPolicy.h"

namespace kestrino {

bool KestrinoApp::acceptsUserFiles(platform::WebView& receiver) {
    // The user's files go to the workspace's own top document only, never to another site the
    // window happens to show.
    const auto address = receiver.url();
    return &receiver == webView.get() && address && NavigationPolicy::isWorkspace(*address);
}

}  // namespace kestrino
