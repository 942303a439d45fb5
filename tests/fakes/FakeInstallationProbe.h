#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/Journal.h"
#include "platform/Installation.h"

namespace kestrino::testing {

// An installation of the chosen kind; each look is journalled (it reads dpkg's lists).
class FakeInstallationProbe final : public platform::InstallationProbe {
public:
    explicit FakeInstallationProbe(Journal& journal) : journal_(journal) {}
    platform::Installation installation() override {
        journal_.record("installation.look");
        return kind;
    }
    platform::Installation kind = platform::Installation::debianPackage;

private:
    Journal& journal_;
};

}  // namespace kestrino::testing
