/*
 * Builds the texts that need a value at run time, copying each view into a new string that the
 * caller owns.
 */
#include "app/AppTexts.h"

namespace kestrino::AppTexts {

std::string aboutCredits(std::string_view updaterCredit, std::string_view licenceDirectory) {
    return "記録・予定・請求書をひとつに。\n"
           "無料ベータ版 · 開発支援は任意です。\n"
           "© 2026 Kestrino\n"
           "\n" +
           std::string(updaterCredit) + "\nライセンス本文は " + std::string(licenceDirectory) +
           " にあります。";
}

std::string saveDialogTitle(const std::string& frameSite) {
    return frameSite.empty() ? "ファイルを保存" : frameSite + " からのファイルを保存";
}

std::string leaveAnyway(std::string_view leaving) {
    // With leaveByClosing this gives "このまま閉じる", with leaveByQuitting "このまま終了".
    return "このまま" + std::string(leaving);
}

}  // namespace kestrino::AppTexts
