#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kestrino::testing {

// Every call that reaches a fake, in order, across all fakes. Tests compare the whole journal,
// so a call nobody expected fails the test instead of passing unnoticed.
class Journal {
public:
    void record(std::string entry) { entries_.push_back(std::move(entry)); }
    const std::vector<std::string>& entries() const { return entries_; }
    std::vector<std::string> take() { return std::exchange(entries_, {}); }
    void clear() { entries_.clear(); }

private:
    std::vector<std::string> entries_;
};

}  // namespace kestrino::testing
