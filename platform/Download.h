#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrino::platform {

// One transfer that the web view turned into a download. The controller keeps it by identity.
class Download {
  public:
    using ResumeData = std::optional<std::string>;

    virtual ~Download() = default;
    // Stops the transfer; the completion receives whatever the engine could keep for resuming.
    virtual void cancel(std::function<void(ResumeData)> completion) = 0;
};

}  // namespace kestrino::platform
