// The menus, built once at launch, and the dispatch of their commands.
#include <array>
#include <unordered_map>

#include "app/KestrinoApp.h"

namespace kestrino {

namespace {

using platform::Menu;
using platform::MenuItem;
using platform::MenuRole;
using platform::MenuTarget;

MenuItem item(std::string title, std::string action, std::string key, MenuTarget target,
              bool withOption = false) {
    return MenuItem{std::move(title), std::move(action), std::move(key), withOption, target, false};
}

std::vector<Menu> mainMenu() {
    const auto controller = MenuTarget::controller;
    const auto application = MenuTarget::application;
    const auto chain = MenuTarget::responderChain;
    std::vector<Menu> menus;
    menus.push_back(Menu{
        "Kestrino",
        MenuRole::application,
        {item("Kestrinoについて", "about:", "", controller),
         item("アップデートを確認…", "checkForUpdates:", "", MenuTarget::updater),
         item("設定…", "settings:", ",", controller), MenuItem::separator(),
         item("サービス", "", "", application), item("Kestrinoを隠す", "hide:", "h", application),
         item("ほかを隠す", "hideOtherApplications:", "h", application, true),
         item("すべてを表示", "unhideAllApplications:", "", application), MenuItem::separator(),
         item("Kestrinoを終了", "terminate:", "q", application)}});
    menus.push_back(Menu{"ファイル",
                         MenuRole::plain,
                         {item("Kestrinoを開く", "showWindow:", "0", controller),
                          item("ウィンドウを閉じる", "performClose:", "w", chain),
                          item("プリント…", "printPage:", "p", controller)}});
    Menu edit{"編集", MenuRole::plain, {}};
    const std::vector<std::array<const char*, 3>> editRows = {{"取り消す", "undo:", "z"},
                                                              {"切り取る", "cut:", "x"},
                                                              {"コピー", "copy:", "c"},
                                                              {"ペースト", "paste:", "v"},
                                                              {"すべてを選択", "selectAll:", "a"}};
    for (const auto& [title, action, key] : editRows) {
        edit.items.push_back(item(title, action, key, chain));
    }
    menus.push_back(std::move(edit));
    menus.push_back(Menu{
        "表示",
        MenuRole::plain,
        {item("再読み込み", "reload:", "r", controller), item("戻る", "goBack:", "[", controller),
         item("進む", "goForward:", "]", controller), MenuItem::separator(),
         item("拡大", "zoomIn:", "+", controller), item("縮小", "zoomOut:", "-", controller),
         item("実際のサイズ", "zoomReset:", "", controller)}});
    menus.push_back(Menu{"ウィンドウ",
                         MenuRole::windows,
                         {item("しまう", "performMiniaturize:", "m", chain),
                          item("拡大／縮小", "performZoom:", "", chain),
                          item("すべてを手前に移動", "arrangeInFront:", "", application)}});
    menus.push_back(Menu{"ヘルプ",
                         MenuRole::help,
                         {item("Kestrinoの使い方", "helpPage:", "", controller),
                          item("不具合・ご意見を送る…", "feedback:", "", controller),
                          item("コーヒーで開発を応援", "support:", "", controller),
                          item("プライバシー", "privacy:", "", controller)}});
    return menus;
}

}  // namespace

void KestrinoApp::buildMainMenu() {
    platform_.application.setMainMenu(mainMenu(), weak_from_this());
}

void KestrinoApp::performMenuAction(const std::string& action) {
    using Command = void (KestrinoApp::*)(platform::Sender);
    static const std::unordered_map<std::string, Command> commands = {
        {"about:", &KestrinoApp::about},           {"settings:", &KestrinoApp::settings},
        {"showWindow:", &KestrinoApp::showWindow}, {"printPage:", &KestrinoApp::printPage},
        {"reload:", &KestrinoApp::reload},         {"goBack:", &KestrinoApp::goBack},
        {"goForward:", &KestrinoApp::goForward},   {"zoomIn:", &KestrinoApp::zoomIn},
        {"zoomOut:", &KestrinoApp::zoomOut},       {"zoomReset:", &KestrinoApp::zoomReset},
        {"helpPage:", &KestrinoApp::helpPage},     {"feedback:", &KestrinoApp::feedback},
        {"support:", &KestrinoApp::support},       {"privacy:", &KestrinoApp::privacy},
    };
    if (action == "checkForUpdates:") {
        // The updater shows the check and its result in windows of its own.
        if (updater) {
            updater->checkForUpdates();
        }
        return;
    }
    if (const auto command = commands.find(action); command != commands.end()) {
        (this->*(command->second))(nullptr);
    }
}

}  // namespace kestrino
