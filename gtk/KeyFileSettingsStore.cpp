/*
 * Keeps settings in a GLib key file that is loaded once at construction. Reads are answered from
 * memory, and every change rewrites the whole file at once.
 */
#include "gtk/KeyFileSettingsStore.h"

#include <glib.h>
#include <glib/gstdio.h>

namespace kestrino::gtk {

KeyFileSettingsStore::KeyFileSettingsStore(std::string path)
    : path_(std::move(path)), file_(g_key_file_new()) {
    // A missing or unreadable file is an empty store: the defaults apply.
    g_key_file_load_from_file(file_.get(), path_.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
}

std::optional<std::string> KeyFileSettingsStore::string(std::string_view group,
                                                        std::string_view key) const {
    // GLib expects zero-terminated strings, which a string_view does not promise, hence the
    // copies.
    const std::string groupName(group);
    const std::string keyName(key);
    GCharPtr value(g_key_file_get_string(file_.get(), groupName.c_str(), keyName.c_str(), nullptr));
    // Null means that the group or key is absent or its value cannot be read; an empty stored
    // value still comes back as an empty string.
    if (!value) {
        return std::nullopt;
    }
    return std::string(value.get());
}

void KeyFileSettingsStore::setString(std::string_view group, std::string_view key,
                                     std::string_view value) {
    const std::string groupName(group);
    const std::string keyName(key);
    const std::string text(value);
    g_key_file_set_string(file_.get(), groupName.c_str(), keyName.c_str(), text.c_str());
    save();
}

void KeyFileSettingsStore::save() const {
    GCharPtr folder(g_path_get_dirname(path_.c_str()));
    // The mode applies only to folders created here; existing ones keep theirs.
    g_mkdir_with_parents(folder.get(), 0700);
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(file_.get(), &length, nullptr));
    GError* error = nullptr;
    // The user's own: written whole into a new file of mode 0600 and renamed into place.
    if (!g_file_set_contents_full(path_.c_str(), data.get(), static_cast<gssize>(length),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        // A failed write is only logged. The new value stays in memory, and the next change tries
        // to write everything again.
        GErrorPtr owned(error);
        g_warning("Could not save the settings to %s: %s", path_.c_str(), owned->message);
    }
}

}  // namespace kestrino::gtk
