#pragma once

#include <chrono>
#include <string_view>

#include "platform/WebView.h"

// Asking the page whether it holds unsaved work before the window closes, the application quits
// or the page reloads: the script, how its answer reads, and how long the page has to give it.
namespace kestrino::LeaveProbe {

// A real BeforeUnloadEvent, so that all three ways a page asks to stay count: preventDefault(),
// a returnValue set to a message, and an onbeforeunload handler returning one.
inline constexpr std::string_view script =
    "(() => { const event = document.createEvent('BeforeUnloadEvent'); "
    "event.initEvent('beforeunload', false, true); window.dispatchEvent(event); "
    "return event.defaultPrevented || (typeof event.returnValue === 'string' && "
    "event.returnValue !== ''); })()";

// A page that has not answered by then is taken to hold unsaved work.
inline constexpr std::chrono::milliseconds timeout = std::chrono::seconds(3);

// How long the user's "leave" answers the engine's own question that follows it.
inline constexpr std::chrono::milliseconds confirmationLifetime = std::chrono::seconds(3);

// An error counts as unsaved work; any answer but a boolean does not.
inline bool pageHoldsUnsavedWork(const platform::ScriptResult& result) {
    return !result.succeeded || result.boolean.value_or(false);
}

}  // namespace kestrino::LeaveProbe
