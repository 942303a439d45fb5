/*
 * Rebuilds the engine's context menu in place, so that it holds just the items this application
 * allows, under its own labels. Each engine item goes through one function that answers with an
 * owned substitute or null, decided by the item's stock action. The substitutes are gathered in
 * the engine's order while separators are tidied, then the menu is emptied and filled again from
 * that list. References are the shared contract: whatever the substitute function returns carries
 * one reference, which the caller must release.
 */
#include "gtk/PageContextMenu.h"

#include <vector>

#include "gtk/GtkTexts.h"
#include "platform/Menu.h"

namespace kestrino::gtk {

namespace {

struct Entry {
    WebKitContextMenuAction action;
    const char* label;
};

// The engine's items kept, with their labels. Every other item (new windows, frames, the
// inspector, input methods, fonts, stop) is left out.
constexpr Entry keptEntries[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, texts::copyLinkAddress},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, texts::saveLinkTarget},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, texts::copyImage},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, texts::copyImageAddress},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, texts::saveImage},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, texts::copy},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, texts::cut},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, texts::paste},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, texts::pasteAsPlainText},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, texts::deleteSelection},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, texts::selectAll},
    {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, texts::insertEmoji},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, texts::noSpellingGuesses},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, texts::ignoreSpelling},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, texts::learnSpelling},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD, texts::copyVideoAddress},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD, texts::copyAudioAddress},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, texts::saveVideo},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, texts::saveAudio},
    {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS, texts::showMediaControls},
    {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP, texts::loopMedia},
    {WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN, texts::videoFullScreen},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, texts::playMedia},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE, texts::pauseMedia},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE, texts::muteMedia},
};

// The engine's own page commands, replaced by the application's actions of the same name.
struct Command {
    WebKitContextMenuAction action;
    platform::MenuCommand command;
    const char* label;
};

// These items carry no behaviour of their own: the command gives the name of an action that must
// be registered on the default application, or the item is dropped.
constexpr Command commands[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, platform::MenuCommand::goBack, texts::goBack},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, platform::MenuCommand::goForward, texts::goForward},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, platform::MenuCommand::reload, texts::reload},
};

// A new item (floating, as the engine makes them) taken into ownership.
WebKitContextMenuItem* owned(WebKitContextMenuItem* item) {
    // Sinking turns the floating reference into a real one, so the caller can unref every item
    // alike.
    return item ? WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(item)) : nullptr;
}

// The item that stands for `item`, owned by the caller; null when it is left out.
WebKitContextMenuItem* replacement(WebKitContextMenuItem* item, GAction* openLink,
                                   const char* linkURI) {
    if (webkit_context_menu_item_is_separator(item)) {
        return owned(webkit_context_menu_item_new_separator());
    }
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    // Needs both the action and the address; with either one null the item is left out.
    if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) {
        return linkURI && openLink ? owned(webkit_context_menu_item_new_from_gaction(
                                         openLink, texts::openLink, g_variant_new_string(linkURI)))
                                   : nullptr;
    }
    // The engine's own item is reused here, so it needs a reference of its own to outlive the
    // emptying of the menu.
    if (action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) {
        // The suggested word is its own label.
        return WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item));
    }
    // The order of the table has no effect on the menu, which follows the engine's order.
    for (const Entry& entry : keptEntries) {
        if (entry.action == action) {
            return owned(
                webkit_context_menu_item_new_from_stock_action_with_label(action, entry.label));
        }
    }
    // Null when no default application is set; the loop then skips every command and the item is
    // left out.
    GApplication* application = g_application_get_default();
    for (const Command& command : commands) {
        if (command.action != action || !application) {
            continue;
        }
        GAction* gaction = g_action_map_lookup_action(
            G_ACTION_MAP(application), platform::menuCommandEntry(command.command).action);
        return gaction ? owned(webkit_context_menu_item_new_from_gaction(gaction, command.label,
                                                                         nullptr))
                       : nullptr;
    }
    // An action found in no table ends here, so an item the engine adds later stays hidden until
    // it is listed.
    return nullptr;
}

}  // namespace

void trimPageContextMenu(WebKitContextMenu* menu, GAction* openLink, const char* linkURI) {
    // Holds one reference to each item until the menu is refilled.
    std::vector<WebKitContextMenuItem*> kept;
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
        WebKitContextMenuItem* item =
            replacement(WEBKIT_CONTEXT_MENU_ITEM(node->data), openLink, linkURI);
        if (!item) {
            continue;
        }
        // Judged against what was kept, not against the engine's neighbours: Back, separator,
        // left-out item, separator, Copy, separator becomes Back, separator, Copy, separator, and
        // the last one goes after the loop.
        const bool separator = webkit_context_menu_item_is_separator(item);
        // No separator at the start, the end, or next to another.
        if (separator && (kept.empty() || webkit_context_menu_item_is_separator(kept.back()))) {
            g_object_unref(item);
            continue;
        }
        kept.push_back(item);
    }
    // One check is enough, since two separators never stand side by side in the list.
    if (!kept.empty() && webkit_context_menu_item_is_separator(kept.back())) {
        g_object_unref(kept.back());
        kept.pop_back();
    }
    // Only now, because the loop above walks the menu's own list.
    webkit_context_menu_remove_all(menu);
    for (WebKitContextMenuItem* item : kept) {
        webkit_context_menu_append(menu, item);
        // The menu holds its own reference after the append, so this one is given back.
        g_object_unref(item);
    }
}

}  // namespace kestrino::gtk
