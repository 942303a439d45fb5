#pragma once

#include <chrono>
#include <string>
#include <vector>

// The notice Kestrino draws over the page when the page goes full screen: it names the site
// whose document went full screen, whatever that document draws, and says how to leave.
namespace kestrino::FullScreenNotice {

// What one document of the page says as its full screen begins: its origin, how many frames it
// lies below the top document, and whether its full-screen element is a frame element (then
// frameAddress is that frame's address).
struct Report {
    std::string origin;
    unsigned depth = 0;
    bool frameElement = false;
    std::string frameAddress;
};

// The host (with its port when it has one) of the site that went full screen, from the reports
// of one change: the deepest document's. Where that document's full-screen element is a frame
// whose own document said nothing, the frame's document shows, so the frame's address names it.
// Empty when no report names a host: an opaque origin, a data: frame, no report at all.
std::string site(const std::vector<Report>& reports);

// The notice's text for a site (any site when empty).
std::string text(const std::string& site);

// How long the notice stays; how long the reports of one change take to arrive after the first
// (the engine sends every document's event in one task); how long the window waits for any
// report before it shows the notice that names no site.
inline constexpr std::chrono::milliseconds shownFor = std::chrono::seconds(4);
inline constexpr std::chrono::milliseconds reportsSettle = std::chrono::milliseconds(150);
inline constexpr std::chrono::milliseconds reportsTimeout = std::chrono::milliseconds(1500);

}  // namespace kestrino::FullScreenNotice
