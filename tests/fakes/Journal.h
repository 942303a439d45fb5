#pragma once

#include <iomanip>
#include <sstream>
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

    // A number as an entry shows it: the shortest form that reads back the same.
    static std::string number(double value) {
        std::ostringstream text;
        text << std::setprecision(17) << value;
        std::string shortest = text.str();
        for (int precision = 1; precision < 17; ++precision) {
            std::ostringstream shorter;
            shorter << std::setprecision(precision) << value;
            if (std::stod(shorter.str()) == value) {
                return shorter.str();
            }
        }
        return shortest;
    }

private:
    std::vector<std::string> entries_;
};

}  // namespace kestrino::testing
