/*
 * Opens URLs with the user's default handler; false means launching failed.
 */
#pragma once

#include "platform/Desktop.h"

namespace kestrino::gtk {

class GioDesktop final : public platform::Desktop {
  public:
    bool openURL(const std::string& url) override;
};

}  // namespace kestrino::gtk
