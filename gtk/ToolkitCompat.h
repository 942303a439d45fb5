#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The one place where the GTK layer differs between the toolkit versions it is built with
// (GTK 4.8 / libadwaita 1.2 on Debian 12, GTK 4.18 / libadwaita 1.7 on Debian 13). Each choice is
// made at compile time: the newer widget where the toolkit has it, the older one otherwise, so
// neither build uses a deprecated call. Callers see the same behaviour either way. The switches
// that the libraries read from the environment follow the version that runs.
namespace kestrino::gtk::compat {

// A question with its answers as buttons, left to right in the order given.
struct MessageDialog {
    std::string heading;
    std::string body;  // none when empty
    std::vector<std::string> responses;
    std::size_t defaultResponse = 0;  // highlighted; Return answers with it
    std::size_t closeResponse = 0;    // Escape and closing answer with it
    GtkWidget* extraChild = nullptr;  // optional, below the body; the dialog takes it
};

// Shows the dialog, modal for parent (for the application when parent is null). answered runs
// exactly once, with the index of the chosen response. libadwaita 1.5 and later draw it inside
// the parent window; earlier versions give it a window of its own.
void presentMessageDialog(GtkWindow* parent, const MessageDialog& dialog,
                          std::function<void(std::size_t response)> answered);

struct AboutFacts {
    std::string applicationName;
    std::string iconName;
    std::string version;
    std::string comments;
    // A row that opens linkURL (none when empty).
    std::string linkTitle;
    std::string linkURL;
};

void presentAbout(GtkWindow* parent, const AboutFacts& facts);

// The file choosers, modal for parent. Each completion runs exactly once; nullopt means the
// person cancelled. GTK 4.10 and later ask the desktop's portal where one runs.
struct SaveChoice {
    std::string title;
    std::string initialName;
    // Honoured by GTK before 4.10 only: its successor always offers a new folder.
    bool canCreateFolders = true;
};
void chooseFileToSave(GtkWindow* parent, const SaveChoice& choice,
                      std::function<void(std::optional<std::filesystem::path>)> completion);

// Files only, one or several.
struct OpenChoice {
    bool multiple = false;
};
void chooseFilesToOpen(
    GtkWindow* parent, const OpenChoice& choice,
    std::function<void(std::optional<std::vector<std::filesystem::path>>)> completion);

// A window's content under its header bar: returns the widget to set as the window's content.
// content fills the rest and must be a fresh widget.
GtkWidget* underHeaderBar(GtkWidget* headerBar, GtkWidget* content);

// Whether the header bar given to underHeaderBar lies flat in the window's colour, without the
// line or shadow that parts it from the content. layout is underHeaderBar's result.
void setHeaderBarFlat(GtkWidget* layout, GtkWidget* headerBar, bool flat);

void loadStyleSheet(GtkCssProvider* provider, const std::string& css);

// Keeps GDK from setting up GL, before GTK initialises; a switch the user set wins. GTK 4.16
// renamed it: GDK_DEBUG=gl-disable before, GDK_DISABLE=gl from 4.16.
void disableGdkGl();

// Keeps the engine from setting up its DMA-BUF renderer for views that never composite through
// GL, before the first view is made; a value the user set wins. WebKitGTK 2.54 sets it up even
// then; 2.50 opens its EGL display either way, so it is left alone there.
void disableUnusedDmabufRenderer();

}  // namespace kestrino::gtk::compat
