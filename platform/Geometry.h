/*
 * A width and height in whole numbers, compared by value.
 */
#pragma once

namespace kestrino::platform {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

}  // namespace kestrino::platform
