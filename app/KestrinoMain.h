#pragma once

#include "platform/Platform.h"

namespace kestrino {

// The program's entry: one controller, made the application's delegate, for the whole run of the
// event loop.
struct KestrinoMain {
    KestrinoMain() = delete;
    static int main(platform::Platform& platform);
};

}  // namespace kestrino
