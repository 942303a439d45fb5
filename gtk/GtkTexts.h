#pragma once

// The texts the toolkit layer shows itself: the page's context menu, the find bar, the window's
// menu button, the about window's licence button and the updater window's frame. Fixed Japanese;
// the texts the controller decides are in app/AppTexts.h.
#include <string>

namespace kestrino::gtk::texts {

// The page's context menu: the engine's items kept, under these labels.
inline constexpr char copyLinkAddress[] = "リンクのアドレスをコピー";
inline constexpr char saveLinkTarget[] = "リンク先を保存…";
inline constexpr char copyImage[] = "画像をコピー";
inline constexpr char copyImageAddress[] = "画像のアドレスをコピー";
inline constexpr char saveImage[] = "画像を保存…";
inline constexpr char copy[] = "コピー";
inline constexpr char cut[] = "切り取り";
inline constexpr char paste[] = "ペースト";
inline constexpr char pasteAsPlainText[] = "テキストとしてペースト";
inline constexpr char deleteSelection[] = "削除";
inline constexpr char selectAll[] = "すべてを選択";
inline constexpr char insertEmoji[] = "絵文字を挿入";
inline constexpr char noSpellingGuesses[] = "候補が見つかりません";
inline constexpr char ignoreSpelling[] = "スペルを無視";
inline constexpr char learnSpelling[] = "辞書に追加";
inline constexpr char copyVideoAddress[] = "ビデオのアドレスをコピー";
inline constexpr char copyAudioAddress[] = "オーディオのアドレスをコピー";
inline constexpr char saveVideo[] = "ビデオを保存…";
inline constexpr char saveAudio[] = "オーディオを保存…";
inline constexpr char showMediaControls[] = "コントロールを表示";
inline constexpr char loopMedia[] = "ループ";
inline constexpr char videoFullScreen[] = "フルスクリーン";
inline constexpr char playMedia[] = "再生";
inline constexpr char pauseMedia[] = "一時停止";
inline constexpr char muteMedia[] = "消音";

// The page's context menu: the application's own actions in place of the engine's.
inline constexpr char goBack[] = "戻る";
inline constexpr char goForward[] = "進む";
inline constexpr char reload[] = "再読み込み";
inline constexpr char openLink[] = "リンクを開く";

// The find bar: the search field's placeholder and name, its buttons' names.
inline constexpr char findInPage[] = "ページ内を検索";
inline constexpr char previousMatch[] = "前の一致";
inline constexpr char nextMatch[] = "次の一致";
inline constexpr char closeFindBar[] = "閉じる";

// The find bar's count of matches.
inline std::string matchCount(unsigned count) {
    return count == 0 ? "一致なし" : std::to_string(count) + "件";
}

// The window's menu button: its tooltip and what a screen reader says.
inline constexpr char menuButton[] = "メニュー";

// The about window's button that shows the licences.
inline constexpr char licences[] = "ライセンス本文";

// The updater window's title and the heading over the release notes.
inline constexpr char updateWindowTitle[] = "アップデート";
inline constexpr char releaseNotes[] = "リリースノート";

}  // namespace kestrino::gtk::texts
