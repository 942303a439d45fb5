#pragma once

#include <webkit/webkit.h>

namespace kestrino::gtk {

// Scripts of Kestrino's own in the page's frames, in a script world of their own: the page's
// scripts cannot reach their variables, replace the DOM functions they call, or post to their
// message handler.
inline constexpr const char* frameScriptsWorld = "kestrino-frames";

// In the top document only: every frame the workspace page embeds is denied capture of sound and
// picture through its allow attribute, so the engine itself refuses a frame's request before any
// permission request is raised. WebKitGTK's capture requests do not say which frame asks (2.50,
// 2.54), so this is the only place where a frame's request can be told from the page's.
void addFrameCaptureGuard(WebKitUserContentManager* content);

// In every frame: where the page's full screen went, posted to fullScreenReportHandler as
// {origin, depth, frame, source}: the document's origin, how many frames it is below the top, and
// whether its full-screen element is a frame element (then source is that element's address).
inline constexpr const char* fullScreenReportHandler = "kestrinoFullScreen";
void addFullScreenReporter(WebKitUserContentManager* content);

}  // namespace kestrino::gtk
