// The menus, built once at launch, and the dispatch of their commands.
#include "app/KestrinoApp.h"

namespace kestrino {

namespace {

using platform::Menu;
using platform::MenuCommand;
using platform::MenuItem;

MenuItem item(std::string title, MenuCommand command, std::string key = "") {
    return MenuItem{std::move(title), command, std::move(key), false};
}

// The other desktop's "Services", "Hide Others" and "Show All" have no counterpart here and are
// left out.
std::vector<Menu> mainMenu() {
    std::vector<Menu> menus;
    menus.push_back(Menu{"Kestrino",
                         {item("Kestrinoについて", MenuCommand::about),
                          item("アップデートを確認…", MenuCommand::checkForUpdates),
                          item("設定…", MenuCommand::settings, ","), MenuItem::separator(),
                          item("Kestrinoを隠す", MenuCommand::hide, "h"), MenuItem::separator(),
                          item("Kestrinoを終了", MenuCommand::quit, "q")}});
    menus.push_back(Menu{"ファイル",
                         {item("Kestrinoを開く", MenuCommand::showWindow, "0"),
                          item("ウィンドウを閉じる", MenuCommand::closeWindow, "w"),
                          item("プリント…", MenuCommand::printPage, "p")}});
    menus.push_back(
        Menu{"編集",
             {item("取り消す", MenuCommand::undo, "z"), item("切り取る", MenuCommand::cut, "x"),
              item("コピー", MenuCommand::copy, "c"), item("ペースト", MenuCommand::paste, "v"),
              item("すべてを選択", MenuCommand::selectAll, "a")}});
    menus.push_back(
        Menu{"表示",
             {item("再読み込み", MenuCommand::reload, "r"), item("戻る", MenuCommand::goBack, "["),
              item("進む", MenuCommand::goForward, "]"), MenuItem::separator(),
              item("ブラウザで開く", MenuCommand::openInBrowser), MenuItem::separator(),
              item("拡大", MenuCommand::zoomIn, "+"), item("縮小", MenuCommand::zoomOut, "-"),
              item("実際のサイズ", MenuCommand::zoomReset)}});
    menus.push_back(
        Menu{"ウィンドウ",
             {item("しまう", MenuCommand::minimize, "m"), item("拡大／縮小", MenuCommand::maximize),
              item("すべてを手前に移動", MenuCommand::arrangeInFront)}});
    menus.push_back(Menu{"ヘルプ",
                         {item("Kestrinoの使い方", MenuCommand::helpPage),
                          item("不具合・ご意見を送る…", MenuCommand::feedback),
                          item("コーヒーで開発を応援", MenuCommand::support),
                          item("プライバシー", MenuCommand::privacy)}});
    return menus;
}

}  // namespace

void KestrinoApp::buildMenubar() {
    platform_.application.setMenubar(mainMenu(), weak_from_this());
}

void KestrinoApp::activateMenuCommand(platform::MenuCommand command) {
    using platform::MenuCommand;
    switch (command) {
        case MenuCommand::about:
            return about();
        case MenuCommand::checkForUpdates:
            if (updater) {
                updater->checkForUpdates();
            }
            return;
        case MenuCommand::settings:
            return settings();
        case MenuCommand::showWindow:
            return showWindow();
        case MenuCommand::printPage:
            return printPage();
        case MenuCommand::reload:
            return reload();
        case MenuCommand::openInBrowser:
            return openInBrowser();
        case MenuCommand::goBack:
            return goBack();
        case MenuCommand::goForward:
            return goForward();
        case MenuCommand::zoomIn:
            return zoomIn();
        case MenuCommand::zoomOut:
            return zoomOut();
        case MenuCommand::zoomReset:
            return zoomReset();
        case MenuCommand::helpPage:
            return helpPage();
        case MenuCommand::feedback:
            return feedback();
        case MenuCommand::support:
            return support();
        case MenuCommand::privacy:
            return privacy();
        default:
            // The toolkit's own (platform::isToolkitCommand): they never reach the controller.
            return;
    }
}

}  // namespace kestrino
