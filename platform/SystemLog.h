#pragma once

#include <string_view>

namespace kestrino::platform {

// The system log (the journal when there is one).
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(std::string_view line) = 0;
};

}  // namespace kestrino::platform
