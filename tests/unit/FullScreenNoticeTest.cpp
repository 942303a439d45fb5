/*
 * Checks which site the full-screen notice names and how it words its text. Each table row hands
 * site() the reports of the documents involved; the deepest one decides, in whatever order they
 * arrived. When that report says a frame holds the element, the host comes from the frame's
 * address instead. An empty result means no site can be named, and text() then drops the name but
 * keeps the way out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/FullScreenNotice.h"

namespace kestrino {
namespace {

using FullScreenNotice::Report;

const Report workspaceTop{"https://workspace.kestrino.test", 0, false, ""};
const Report topHoldsFrame{"https://workspace.kestrino.test", 0, true,
                           "https://player.example/embed/1"};

// The row's name is printed when its check fails, which is the only way to tell the rows of the
// loop apart.
struct SiteCase {
    const char* name;
    std::vector<Report> reports;
    std::string expected;
};

TEST(FullScreenNoticeTest, TheSiteIsTheDeepestDocumentThatWentFullScreen) {
    const std::vector<SiteCase> cases = {
        {"the workspace page's own element", {workspaceTop}, "workspace.kestrino.test"},
        {"a frame's element, its report after the top's",
         {topHoldsFrame, {"https://attacker.example", 1, false, ""}},
         "attacker.example"},
        {"a frame's element, its report first",
         {{"https://attacker.example", 1, false, ""}, topHoldsFrame},
         "attacker.example"},
        // The frame navigated itself since the page gave it its address: its own report wins.
        {"a frame whose document is not at the frame's address",
         {topHoldsFrame, {"https://elsewhere.example:8443", 1, false, ""}},
         "elsewhere.example:8443"},
        {"a frame inside a frame",
         {topHoldsFrame,
          {"https://player.example", 1, true, "https://ads.example/x"},
          {"https://ads.example", 2, false, ""}},
         "ads.example"},
        // The page made the frame element itself full screen: what shows is the frame's.
        {"the frame element, no report from inside it", {topHoldsFrame}, "player.example"},
        {"a blob: frame",
         {{"https://w.test", 0, true, "blob:https://maker.example/1-2"}},
         "maker.example"},
        {"a data: frame", {{"https://w.test", 0, true, "data:text/html,<p>x"}}, ""},
        {"an opaque origin", {topHoldsFrame, {"null", 1, false, ""}}, ""},
        {"no report", {}, ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(FullScreenNotice::site(row.reports), row.expected) << row.name;
    }
}

// An empty site must not leave a stray particle at the start: the whole "が" phrase goes, not just
// the host.
TEST(FullScreenNoticeTest, TheTextNamesTheSiteAndTheKeyThatLeaves) {
    EXPECT_EQ(FullScreenNotice::text("attacker.example"),
              "attacker.example が全画面表示になりました。終了するには Esc キーを押してください。");
    EXPECT_EQ(FullScreenNotice::text(""),
              "全画面表示になりました。終了するには Esc キーを押してください。");
}

}  // namespace
}  // namespace kestrino
