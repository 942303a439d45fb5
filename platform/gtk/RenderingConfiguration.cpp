#include "platform/gtk/RenderingConfiguration.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace kestrino::gtk {

namespace {

// Kernel drivers that own a render node but draw nothing themselves: Mesa falls back to
// llvmpipe on them.
constexpr std::array<std::string_view, 7> nonDrawingDrivers = {"vgem", "vkms", "simpledrm", "evdi",
                                                               "udl",  "gud",  "gm12u320"};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) {
        return std::nullopt;
    }
    return std::string(value);
}

// Read once: the machine does not change while the application runs, and every web view and
// window must draw the same way.
bool softwareOnly() {
    static const bool value = [] {
        const bool software = rendersInSoftwareOnly(readRenderingFacts("/"));
        g_debug("Rendering: %s", software ? "software only: GTK's cairo renderer, no GL composition"
                                          : "a GPU can draw: accelerated");
        return software;
    }();
    return value;
}

}  // namespace

RenderingFacts readRenderingFacts(const std::filesystem::path& root) {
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
    facts.libglAlwaysSoftware = environment("LIBGL_ALWAYS_SOFTWARE");
    facts.galliumDriver = environment("GALLIUM_DRIVER");
    return facts;
}

bool rendersInSoftwareOnly(const RenderingFacts& facts) {
    // Mesa reads these as booleans and driver names the same way.
    if (facts.libglAlwaysSoftware) {
        const std::string value = lowerCase(*facts.libglAlwaysSoftware);
        if (value == "1" || value == "true" || value == "yes" || value == "y") {
            return true;
        }
    }
    if (facts.galliumDriver) {
        const std::string value = lowerCase(*facts.galliumDriver);
        if (value == "llvmpipe" || value == "softpipe" || value == "swr") {
            return true;
        }
    }
    return std::none_of(facts.renderNodes.begin(), facts.renderNodes.end(), [](const auto& node) {
        return node.usable && std::find(nonDrawingDrivers.begin(), nonDrawingDrivers.end(),
                                        node.driver) == nonDrawingDrivers.end();
    });
}

void configureToolkitRendering() {
    if (softwareOnly()) {
        // GSK reads it whenever a window is realised; one the user set is left alone.
        g_setenv("GSK_RENDERER", "cairo", FALSE);
    }
}

void configureWebViewRendering(WebKitSettings* settings) {
    if (softwareOnly()) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace kestrino::gtk
