#include "app/KestrinoMain.h"

#include <memory>

#include "app/KestrinoApp.h"

namespace kestrino {

int KestrinoMain::main(platform::Platform& platform) {
    auto& application = platform.application;
    auto controller = std::make_shared<KestrinoApp>(platform);
    // The application's reference is weak; this frame owns the controller until run returns.
    application.setDelegate(controller);
    application.run();
    controller.reset();
    return 0;
}

}  // namespace kestrino
