#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "platform/FileDialogs.h"
#include "platform/Geometry.h"

namespace kestrino::platform {

class WebView;
class ProgressIndicator;
class FailureView;
class Window;

struct WindowSpec {
    Size defaultSize;
};

class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    // Answers whether the window may close now. Answering false defers: the delegate closes the
    // window itself later with Window::close.
    virtual bool closeRequested(Window& window) = 0;
    // The window has closed: it is hidden, with its content, until it is presented again.
    virtual void windowClosed(Window& window) = 0;
};

class Window {
public:
    virtual ~Window() = default;

    virtual void setTitle(const std::string& title) = 0;
    // A flat header bar in the window's own colour, without the line under it.
    virtual void setHeaderBarFlat(bool flat) = 0;
    virtual void setDelegate(std::weak_ptr<WindowDelegate> delegate) = 0;
    virtual void setMinSize(Size size) = 0;

    // From now on the window's size and maximised state are saved under this key as the user
    // changes them.
    virtual void saveSizeUnder(const std::string& key) = 0;
    // Gives the window the size and maximised state saved under the key, if any were saved.
    // The window manager places the window either way.
    virtual void restoreSavedSize(const std::string& key) = 0;

    // Lays out the content below the title bar: the web view filling it, the progress bar along
    // the web view's top edge above it, and the failure view covering exactly the web view.
    virtual void setContent(WebView& webView, ProgressIndicator& progress,
                            FailureView& failureView) = 0;

    // Shows the window and gives it the focus, even while another application is in use.
    virtual void present() = 0;
    // Sizes the window and its content as present() would, without putting anything on screen,
    // so that a page running in a window not yet shown has the size it will be shown at.
    virtual void prepareOffScreen() = 0;
    // Closes without asking the delegate's closeRequested. Closing hides the window; it is never
    // destroyed.
    virtual void close() = 0;

    // Dialogs: window-modal, attached to this window, answered later on the main thread. Each
    // completion runs exactly once.
    virtual void showAlert(const Alert& alert,
                           std::function<void(AlertAnswer answer)> completion) = 0;
    virtual void showSaveDialog(
        const SaveDialog& dialog,
        std::function<void(std::optional<std::filesystem::path> chosen)> completion) = 0;
    virtual void showOpenDialog(
        const OpenDialog& dialog,
        std::function<void(std::optional<std::vector<std::filesystem::path>> chosen)>
            completion) = 0;
    // True while one of the dialogs above is attached.
    virtual bool hasAttachedDialog() const = 0;
};

}  // namespace kestrino::platform
