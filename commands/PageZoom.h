#pragma once

// The zoom steps of the view menu: tenths from 70 % to 200 %.
namespace kestrino::PageZoom {

inline constexpr double step = 0.1;
inline constexpr double largest = 2.0;
inline constexpr double smallest = 0.7;
inline constexpr double actualSize = 1.0;

// Set as computed: steps accumulate the representation error of 0.1; only the bound is exact.
inline double zoomedIn(double current) {
    const double next = current + step;
    return next < largest ? next : largest;
}

inline double zoomedOut(double current) {
    const double next = current - step;
    return next > smallest ? next : smallest;
}

}  // namespace kestrino::PageZoom
