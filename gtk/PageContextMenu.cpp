#include "gtk/PageContextMenu.h"

#include <vector>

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
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "リンクのアドレスをコピー"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, "リンク先を保存…"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, "画像をコピー"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, "画像のアドレスをコピー"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, "画像を保存…"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "コピー"},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "切り取り"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "ペースト"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, "テキストとしてペースト"},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, "削除"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "すべてを選択"},
    {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, "絵文字を挿入"},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, "候補が見つかりません"},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, "スペルを無視"},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, "辞書に追加"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD, "ビデオのアドレスをコピー"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD, "オーディオのアドレスをコピー"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK, "ビデオを保存…"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK, "オーディオを保存…"},
    {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS, "コントロールを表示"},
    {WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP, "ループ"},
    {WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN, "フルスクリーン"},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, "再生"},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE, "一時停止"},
    {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE, "消音"},
};

// The engine's own page commands, replaced by the application's actions of the same name.
struct Command {
    WebKitContextMenuAction action;
    platform::MenuCommand command;
    const char* label;
};

constexpr Command commands[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, platform::MenuCommand::goBack, "戻る"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, platform::MenuCommand::goForward, "進む"},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, platform::MenuCommand::reload, "再読み込み"},
};

// A new item (floating, as the engine makes them) taken into ownership.
WebKitContextMenuItem* owned(WebKitContextMenuItem* item) {
    return item ? WEBKIT_CONTEXT_MENU_ITEM(g_object_ref_sink(item)) : nullptr;
}

// The item that stands for `item`, owned by the caller; null when it is left out.
WebKitContextMenuItem* replacement(WebKitContextMenuItem* item, GAction* openLink,
                                   const char* linkURI) {
    if (webkit_context_menu_item_is_separator(item)) {
        return owned(webkit_context_menu_item_new_separator());
    }
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) {
        return linkURI && openLink ? owned(webkit_context_menu_item_new_from_gaction(
                                         openLink, "リンクを開く", g_variant_new_string(linkURI)))
                                   : nullptr;
    }
    if (action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) {
        // The suggested word is its own label.
        return WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item));
    }
    for (const Entry& entry : keptEntries) {
        if (entry.action == action) {
            return owned(
                webkit_context_menu_item_new_from_stock_action_with_label(action, entry.label));
        }
    }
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
    return nullptr;
}

}  // namespace

void trimPageContextMenu(WebKitContextMenu* menu, GAction* openLink, const char* linkURI) {
    std::vector<WebKitContextMenuItem*> kept;
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
        WebKitContextMenuItem* item =
            replacement(WEBKIT_CONTEXT_MENU_ITEM(node->data), openLink, linkURI);
        if (!item) {
            continue;
        }
        const bool separator = webkit_context_menu_item_is_separator(item);
        // No separator at the start, the end, or next to another.
        if (separator && (kept.empty() || webkit_context_menu_item_is_separator(kept.back()))) {
            g_object_unref(item);
            continue;
        }
        kept.push_back(item);
    }
    if (!kept.empty() && webkit_context_menu_item_is_separator(kept.back())) {
        g_object_unref(kept.back());
        kept.pop_back();
    }
    webkit_context_menu_remove_all(menu);
    for (WebKitContextMenuItem* item : kept) {
        webkit_context_menu_append(menu, item);
        g_object_unref(item);
    }
}

}  // namespace kestrino::gtk
