/*
 * Collects log lines in order of arrival, copying each view into an owned string that outlives the
 * call.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kestrino::testing {

class FakeSystemLog final : public platform::SystemLog {
public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

}  // namespace kestrino::testing
