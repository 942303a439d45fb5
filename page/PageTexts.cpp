/*
 * Builds the texts that depend on their arguments, setting them into fixed Japanese.
 */
#include "page/PageTexts.h"

namespace kestrino::PageTexts {

std::string mediaQuestion(const std::vector<std::string_view>& nouns) {
    std::string joined;
    for (const std::string_view noun : nouns) {
        // The joiner precedes each noun but the first, so two nouns give カメラとマイク.
        joined += std::string(joined.empty() ? "" : "と") + std::string(noun);
    }
    return "ワークスペースに" + joined + "の使用を許可しますか？";
}

std::string fullScreenNotice(const std::string& site) {
    const std::string who = site.empty() ? "" : site + " が";
    return who + "全画面表示になりました。終了するには Esc キーを押してください。";
}

}  // namespace kestrino::PageTexts
