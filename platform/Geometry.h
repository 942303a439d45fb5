/*
 * Plain integer sizes and rectangles that start at zero and are equal only when every field
 * matches.
 */
#pragma once

namespace kestrino::platform {

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    Size size;
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace kestrino::platform
