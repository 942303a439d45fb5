#pragma once

#include <functional>
#include <string>

#include "platform/Alert.h"

namespace kestrino::platform {

// The desktop's services outside the application's own windows.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // Hands the address to the user's default browser or mail client; false when nothing could be
    // launched for it.
    virtual bool openURL(const std::string& url) = 0;

    // Shows the alert as a sheet on the main window; the completion runs once, on the main
    // thread, with the button's number.
    virtual void beginSheetAlert(const Alert& alert,
                                 std::function<void(int response)> completion) = 0;
};

}  // namespace kestrino::platform
