#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/Alert.h"

namespace kestrino::gtk {

// Shows the alert as a modal libadwaita message dialog over the parent. The completion runs
// exactly once, with the button that answered; Escape gives the alert's safe choice
// (AlertResponses.h).
void presentAlert(GtkWindow* parent, const platform::Alert& alert,
                  std::function<void(platform::AlertAnswer answer)> completion);

}  // namespace kestrino::gtk
