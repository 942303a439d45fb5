#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Installation.h"

namespace kestrino::testing {

// An installation of the chosen kind; counts how often it was looked at.
class FakeInstallationProbe final : public platform::InstallationProbe {
public:
    platform::Installation installation() override {
        ++looks;
        return kind;
    }
    platform::Installation kind = platform::Installation::debianPackage;
    int looks = 0;
};

}  // namespace kestrino::testing
