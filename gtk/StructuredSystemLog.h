#pragma once

#include "platform/SystemLog.h"

namespace kestrino::gtk {

// GLib's structured log, which reaches the journal when there is one.
class StructuredSystemLog final : public platform::SystemLog {
public:
    void write(std::string_view line) override;
};

}  // namespace kestrino::gtk
