#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a GPU can draw on this machine, told without starting a GL driver: starting one would
// cost the launch on every machine, and opening a render node can wake a sleeping discrete GPU.
// Only the standard library and POSIX here, so the unit tests can check the rule on made-up
// device trees; RenderingConfiguration.h acts on the answer.
namespace kestrino::desktop {

struct RenderingFacts {
    struct RenderNode {
        std::string driver;   // the kernel driver's name, empty when unknown
        bool usable = false;  // this user may open it for reading and writing
    };
    std::vector<RenderNode> renderNodes;
    std::optional<std::string> libglAlwaysSoftware;  // Mesa's LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> galliumDriver;        // Mesa's GALLIUM_DRIVER
    std::optional<std::string> gskRenderer;          // GTK's GSK_RENDERER, as the user set it
};

// Kernel drivers that own a render node but draw nothing themselves: Mesa falls back to llvmpipe
// on them.
inline constexpr std::array<std::string_view, 7> nonDrawingDrivers = {
    "vgem", "vkms", "simpledrm", "evdi", "udl", "gud", "gm12u320"};

// The render nodes under root/dev/dri with their drivers from root/sys/class/drm. Mesa's
// variables are the caller's to fill in.
inline RenderingFacts readRenderNodes(const std::filesystem::path& root) {
    RenderingFacts facts;
    std::error_code error;
    std::filesystem::directory_iterator entries(root / "dev" / "dri", error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (!name.starts_with("renderD")) {
            continue;
        }
        RenderingFacts::RenderNode node;
        std::error_code linkError;
        const auto driver = std::filesystem::read_symlink(
            root / "sys" / "class" / "drm" / name / "device" / "driver", linkError);
        if (!linkError) {
            node.driver = driver.filename().string();
        }
        // Permission only: opening the node would start the device.
        node.usable = ::access(entries->path().c_str(), R_OK | W_OK) == 0;
        facts.renderNodes.push_back(std::move(node));
    }
    return facts;
}

namespace detail {
inline std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
}  // namespace detail

// No render node that this user may use belongs to a driver that draws, or Mesa was told to
// rasterise in software (read as Mesa reads them).
inline bool rendersInSoftwareOnly(const RenderingFacts& facts) {
    using detail::lower;
    if (facts.libglAlwaysSoftware) {
        const std::string value = lower(*facts.libglAlwaysSoftware);
        if (value == "1" || value == "true" || value == "yes" || value == "y") {
            return true;
        }
    }
    if (facts.galliumDriver) {
        const std::string value = lower(*facts.galliumDriver);
        if (value == "llvmpipe" || value == "softpipe" || value == "swr") {
            return true;
        }
    }
    return std::none_of(facts.renderNodes.begin(), facts.renderNodes.end(), [](const auto& node) {
        return node.usable && std::find(nonDrawingDrivers.begin(), nonDrawingDrivers.end(),
                                        node.driver) == nonDrawingDrivers.end();
    });
}

// The user asked GTK for one of its GPU renderers (GSK_RENDERER), which draw on llvmpipe here.
inline bool userChoseGpuRenderer(const RenderingFacts& facts) {
    if (!facts.gskRenderer) {
        return false;
    }
    const std::string value = detail::lower(*facts.gskRenderer);
    return value == "gl" || value == "ngl" || value == "opengl" || value == "vulkan";
}

// Whether the web view composites through GL (hardware acceleration ALWAYS, the engine's default)
// rather than painting in software (NEVER). Without a GPU, GL means llvmpipe: two to three times
// the memory, five times the CPU while scrolling and two to three times while a video plays
// (bench/RESULTS.md); what NEVER takes from pages is requestVideoFrameCallback, which never fires
// (WebKitGTK 2.50 and 2.54; WebGL and canvas work under both). So NEVER, unless the user chose a
// GPU renderer for GTK: then the view composites as GTK does, and pages get the callback back.
inline bool webViewCompositesThroughGl(const RenderingFacts& facts) {
    return !rendersInSoftwareOnly(facts) || userChoseGpuRenderer(facts);
}

}  // namespace kestrino::desktop
