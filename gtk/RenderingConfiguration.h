#pragma once

#include <webkit/webkit.h>

// How the toolkit and the engine draw, chosen once per process from what the machine has
// (RenderingFacts.h). Where a GPU can draw, both keep their accelerated paths. Where only a
// software rasteriser can (Mesa's llvmpipe), GL composition is the most expensive way to draw:
// GTK's GL renderer and the engine's accelerated compositing compile shaders at start and
// rasterise every frame on the CPU, on every core. There GTK draws with cairo, GDK sets up no GL,
// and the web view never composites through GL. Each choice was measured with bench/startup.py.
namespace kestrino::gtk {

// Once, at the start of main, before GTK initialises and before any thread starts: on a
// software-only machine, GTK's cairo renderer and no GL in GDK, unless the user chose a renderer
// with GSK_RENDERER. Child processes inherit the environment.
void configureToolkitRendering();

// For each web view's settings, before the view is made: on a software-only machine, hardware
// acceleration never, and classic scrollbars instead of fading overlay ones.
void configureWebViewRendering(WebKitSettings* settings);

}  // namespace kestrino::gtk
