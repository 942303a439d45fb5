#pragma once

#include <string>

namespace kestrino {

// A fresh random UUID in its 36-character upper-case text form.
std::string randomUUIDString();

}  // namespace kestrino
