#pragma once

// The texts the controller shows: the menus, the settings window, the failure view, the about
// window and the alerts it raises. Fixed Japanese.
#include <string>
#include <string_view>

namespace kestrino::AppTexts {

// The menus: each menu's title, then its items.
inline constexpr char applicationMenu[] = "Kestrino";
inline constexpr char about[] = "Kestrinoについて";
inline constexpr char checkForUpdates[] = "アップデートを確認…";
inline constexpr char settings[] = "設定…";
inline constexpr char hide[] = "Kestrinoを隠す";
inline constexpr char quit[] = "Kestrinoを終了";

inline constexpr char fileMenu[] = "ファイル";
inline constexpr char showWindow[] = "Kestrinoを開く";
inline constexpr char closeWindow[] = "ウィンドウを閉じる";
inline constexpr char printPage[] = "プリント…";

inline constexpr char editMenu[] = "編集";
inline constexpr char undo[] = "取り消す";
inline constexpr char cut[] = "切り取る";
inline constexpr char copy[] = "コピー";
inline constexpr char paste[] = "ペースト";
inline constexpr char selectAll[] = "すべてを選択";

inline constexpr char viewMenu[] = "表示";
inline constexpr char reload[] = "再読み込み";
inline constexpr char goBack[] = "戻る";
inline constexpr char goForward[] = "進む";
inline constexpr char openInBrowser[] = "ブラウザで開く";
inline constexpr char zoomIn[] = "拡大";
inline constexpr char zoomOut[] = "縮小";
inline constexpr char zoomReset[] = "実際のサイズ";

inline constexpr char windowMenu[] = "ウィンドウ";
inline constexpr char minimize[] = "しまう";
inline constexpr char maximize[] = "拡大／縮小";
inline constexpr char arrangeInFront[] = "すべてを手前に移動";

inline constexpr char helpMenu[] = "ヘルプ";
inline constexpr char helpPage[] = "Kestrinoの使い方";
inline constexpr char feedback[] = "不具合・ご意見を送る…";
inline constexpr char support[] = "コーヒーで開発を応援";
inline constexpr char privacy[] = "プライバシー";

// The settings window: its title, the update check's choice and the start at login's choice,
// each with its explanation.
inline constexpr char settingsTitle[] = "設定";
inline constexpr char automaticUpdateChecks[] = "新しいバージョンを自動で確認する";
inline constexpr char automaticUpdateChecksExplanation[] =
    "起動時と1日ごとに確認し、新しいバージョンが見つかるとお知らせします。"
    "インストール前に内容を確認できます。Web機能の更新は再読み込みで反映されます。";
inline constexpr char startAtLogin[] = "ログイン時に起動";
inline constexpr char startAtLoginExplanation[] =
    "ウィンドウを開かずに起動し、通知と未読数を受け取ります。"
    "開くとすぐにウィンドウが表示されます。";
// Why the application asks the sandbox's portal to start at login.
inline constexpr char startAtLoginReason[] = "ログイン時に起動して、通知と未読数を受け取るため";

// The failure view over a page that did not load.
inline constexpr char failureTitle[] = "Kestrinoに接続できません";
inline constexpr char failureMessage[] =
    "ネットワークを確認して、もう一度お試しください。\n保存済みの記録は削除されません。";
inline constexpr char reconnect[] = "再接続";

// A page's confirm dialog: its answers.
inline constexpr char confirmOK[] = "OK";
inline constexpr char confirmCancel[] = "キャンセル";

// The about window: the version of a build that names none, and the credits above the
// updater's own and the folder of the licences.
inline constexpr char betaVersion[] = "ベータ";
std::string aboutCredits(std::string_view updaterCredit, std::string_view licenceDirectory);

// The save dialog's title, for a file from the frame's site when one is named.
std::string saveDialogTitle(const std::string& frameSite);

// The alert after a download failed.
inline constexpr char downloadFailed[] = "ファイルを保存できませんでした";
inline constexpr char downloadFailedAdvice[] = "接続と保存先を確認し、もう一度書き出してください。";

// The alert when the authentication page could not be opened.
inline constexpr char authenticationFailed[] = "認証画面を開けませんでした";
inline constexpr char authenticationFailedAdvice[] =
    "既定のブラウザを確認し、もう一度お試しください。";

// The question before quitting while files are being saved, and its answers.
inline constexpr char downloadsRunning[] = "保存中のファイルがあります";
inline constexpr char downloadsRunningQuestion[] = "保存を中止してKestrinoを終了しますか？";
inline constexpr char keepSaving[] = "保存を続ける";
inline constexpr char stopAndQuit[] = "中止して終了";

// What leaving the page does, as the unsaved work question's second answer names it.
inline constexpr char leaveByQuitting[] = "終了";
inline constexpr char leaveByClosing[] = "閉じる";
inline constexpr char leaveByReloading[] = "再読み込み";
inline constexpr char leaveByNavigating[] = "移動";

// The question before leaving a page that holds unsaved work, and its answers.
inline constexpr char unsavedWork[] = "まだ保存が完了していません";
inline constexpr char unsavedWorkAdvice[] =
    "今の変更が失われる可能性があります。保存を待つか、内容を確認してから続けてください。";
inline constexpr char backToEditing[] = "編集に戻る";
std::string leaveAnyway(std::string_view leaving);

}  // namespace kestrino::AppTexts
