#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// How the toolkit and the engine draw, chosen once per process from what the machine has. Where
// a GPU can draw, both keep their accelerated paths. Where only a software rasteriser can
// (Mesa's llvmpipe), GL composition is the most expensive way to draw: GTK's GL renderer and the
// engine's accelerated compositing compile shaders at start and rasterise every frame on the
// CPU, on every core. There GTK draws with cairo and the web view never composites through GL.
namespace kestrino::gtk {

// What tells whether a GPU can draw, read without starting a GL driver (starting one would cost
// the launch on every machine, and opening a render node can wake a sleeping discrete GPU).
struct RenderingFacts {
    struct RenderNode {
        std::string driver;   // the kernel driver's name, empty when unknown
        bool usable = false;  // this user may open it for reading and writing
    };
    std::vector<RenderNode> renderNodes;
    std::optional<std::string> libglAlwaysSoftware;  // Mesa's LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> galliumDriver;        // Mesa's GALLIUM_DRIVER
};

// The render nodes under root/dev/dri with their drivers from root/sys/class/drm, and Mesa's
// variables from the environment.
RenderingFacts readRenderingFacts(const std::filesystem::path& root);

// No render node that this user may use belongs to a driver that draws, or Mesa was told to
// rasterise in software.
bool rendersInSoftwareOnly(const RenderingFacts& facts);

// Once, at the start of main, before GTK initialises: on a software-only machine, GTK's cairo
// renderer, unless the user chose a renderer with GSK_RENDERER.
void configureToolkitRendering();

// For each web view's settings: on a software-only machine, hardware acceleration never.
void configureWebViewRendering(WebKitSettings* settings);

}  // namespace kestrino::gtk
