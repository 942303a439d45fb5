/*
 * Checks how a machine's graphics are judged from a RenderingFacts value, which holds its render
 * nodes and a few settings. Most tests fill in the facts by hand and ask rendersInSoftwareOnly or
 * webViewCompositesThroughGl about them, so they do not depend on the machine they run on. The
 * last two let readRenderNodes collect the nodes from a scratch folder that takes the place of the
 * file system's root.
 */
#include <gtest/gtest.h>

#include "desktop/RenderingFacts.h"
#include "helpers/ScratchFolder.h"

namespace kestrino::desktop {
namespace {

namespace fs = std::filesystem;

// Leaves the settings unset, so that the nodes alone decide.
RenderingFacts nodes(std::initializer_list<RenderingFacts::RenderNode> list) {
    RenderingFacts facts;
    facts.renderNodes = list;
    return facts;
}

TEST(RenderingFactsTest, NoRenderNodeMeansSoftwareOnly) {
    EXPECT_TRUE(rendersInSoftwareOnly(RenderingFacts{}));
}

TEST(RenderingFactsTest, AUsableNodeOfADrawingDriverKeepsAcceleration) {
    EXPECT_FALSE(rendersInSoftwareOnly(nodes({{"i915", true}})));
    EXPECT_FALSE(rendersInSoftwareOnly(nodes({{"amdgpu", true}})));
    // A driver that cannot be named is given the benefit of the doubt.
    EXPECT_FALSE(rendersInSoftwareOnly(nodes({{"", true}})));
}

TEST(RenderingFactsTest, NodesThatCannotDrawOrBeOpenedDoNotCount) {
    // Each node fails for its own reason: vgem is usable but does not draw, and amdgpu draws but
    // cannot be opened.
    EXPECT_TRUE(rendersInSoftwareOnly(nodes({{"vgem", true}, {"amdgpu", false}})));
    // One drawing node among them is enough.
    EXPECT_FALSE(rendersInSoftwareOnly(nodes({{"vgem", true}, {"nouveau", true}})));
}

TEST(RenderingFactsTest, MesaToldToRasteriseInSoftwareWinsOverAGpu) {
    auto facts = nodes({{"i915", true}});
    // The value is read without regard to case, and "0" below counts as off.
    facts.libglAlwaysSoftware = "TRUE";
    EXPECT_TRUE(rendersInSoftwareOnly(facts));
    facts.libglAlwaysSoftware = "0";
    EXPECT_FALSE(rendersInSoftwareOnly(facts));
    // The software driver's name is enough by itself, although the other setting still says "0".
    facts.galliumDriver = "llvmpipe";
    EXPECT_TRUE(rendersInSoftwareOnly(facts));
    facts.galliumDriver = "iris";
    EXPECT_FALSE(rendersInSoftwareOnly(facts));
}

TEST(RenderingFactsTest, TheWebViewCompositesThroughGlWithAGpuOrAGpuRendererTheUserChose) {
    struct Case {
        const char* what;
        bool gpu;
        std::optional<std::string> libglAlwaysSoftware;
        std::optional<std::string> gskRenderer;
        bool expected;
    };
    // The renderer choice matters only where the facts mean software. There gl, ngl and vulkan in
    // any case turn compositing on, while cairo, an empty value and an unknown name do not. With a
    // GPU even cairo leaves it on.
    const Case cases[] = {
        {"a GPU", true, {}, {}, true},
        {"a GPU and cairo chosen for GTK", true, {}, "cairo", true},
        {"no GPU", false, {}, {}, false},
        {"no GPU, cairo chosen", false, {}, "cairo", false},
        {"no GPU, an empty choice", false, {}, "", false},
        {"no GPU, a name GTK does not know", false, {}, "glx", false},
        {"no GPU, GL chosen", false, {}, "gl", true},
        {"no GPU, the new GL renderer chosen", false, {}, "NGL", true},
        {"no GPU, Vulkan chosen", false, {}, "vulkan", true},
        {"Mesa told software", true, "1", {}, false},
        {"Mesa told software, GL chosen", true, "1", "ngl", true},
    };
    for (const auto& c : cases) {
        auto facts = c.gpu ? nodes({{"i915", true}}) : RenderingFacts{};
        facts.libglAlwaysSoftware = c.libglAlwaysSoftware;
        facts.gskRenderer = c.gskRenderer;
        EXPECT_EQ(webViewCompositesThroughGl(facts), c.expected) << c.what;
    }
}

TEST(RenderingFactsTest, ReadsRenderNodesAndTheirDriversOnly) {
    const testing::ScratchFolder root("rendering");
    fs::create_directories(root / "dev/dri");
    fs::create_directories(root / "sys/bus/pci/drivers/i915");
    // Only renderD128 gets an entry in sysfs; renderD129 stays without one to show that a node
    // with no known driver is still listed.
    fs::create_directories(root / "sys/class/drm/renderD128/device");
    for (const char* node : {"card0", "renderD128", "renderD129"}) {
        testing::ScratchFolder::write(root / "dev/dri" / node, "");
    }
    // The driver's name is the last part of the link's target, here i915.
    fs::create_symlink(root / "sys/bus/pci/drivers/i915",
                       root / "sys/class/drm/renderD128/device/driver");

    auto found = readRenderNodes(root.path());
    ASSERT_EQ(found.renderNodes.size(), 2u);  // card0 is a display node, not a render node
    // Directory order is not fixed. Sorting by driver name downwards puts "i915" before the empty
    // name, so the checks by index hold.
    std::sort(found.renderNodes.begin(), found.renderNodes.end(),
              [](const auto& a, const auto& b) { return a.driver > b.driver; });
    EXPECT_EQ(found.renderNodes[0].driver, "i915");
    EXPECT_TRUE(found.renderNodes[0].usable);
    EXPECT_EQ(found.renderNodes[1].driver, "");  // no driver link in sysfs
    EXPECT_FALSE(rendersInSoftwareOnly(found));
}

TEST(RenderingFactsTest, AMachineWithoutDevDriHasNoRenderNodes) {
    const testing::ScratchFolder root("rendering");
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(readRenderNodes(root.path()).renderNodes.empty());
}

}  // namespace
}  // namespace kestrino::desktop
