#pragma once

// The texts of the page's own questions and notices. Fixed Japanese.
#include <string>
#include <string_view>
#include <vector>

namespace kestrino::PageTexts {

// What a media request asks for, as its question names it.
inline constexpr char camera[] = "カメラ";
inline constexpr char microphone[] = "マイク";
inline constexpr char screenSharing[] = "画面共有";

// The question before the workspace may use what `nouns` name (at least one, in order).
std::string mediaQuestion(const std::vector<std::string_view>& nouns);

// The question before the workspace may read the clipboard.
inline constexpr char clipboardQuestion[] =
    "ワークスペースにクリップボードの読み取りを許可しますか？";

// Under either question: the answer is kept.
inline constexpr char answerIsRemembered[] = "この答えは記録され、次回からは確認しません。";

// Either question's answers.
inline constexpr char deny[] = "許可しない";
inline constexpr char allow[] = "許可";

// The notice over a page gone full screen, naming the frame's site unless it is empty.
std::string fullScreenNotice(const std::string& site);

}  // namespace kestrino::PageTexts
