/*
 * Builds what the updater window shows at each step: checking, then the result of the check, then
 * downloading or a failed installation. The functions share no state and depend on their arguments
 * alone, so they can be called in any order. Each fills the same positions: heading, body,
 * optional release notes, a flag that is true just while work is running, and the buttons. The
 * UpdateChoice in a button tells the choices apart, whatever its label says.
 */
#include "updater/UpdateWindowTexts.h"

#include <string>

namespace kestrino::update::texts {

namespace {

using platform::UpdateChoice;
using platform::UpdateWindowButton;
using platform::UpdateWindowContent;

// For windows where nothing runs any more: the up-to-date message and the failures.
UpdateWindowButton closeButton() {
    return UpdateWindowButton{"閉じる", UpdateChoice::close, true};
}

// For the two windows shown while work is running. Its choice differs from close, so stopping the
// work can be told from dismissing a result.
UpdateWindowButton cancelButton() {
    return UpdateWindowButton{"キャンセル", UpdateChoice::cancel, false};
}

}  // namespace

UpdateWindowContent checking() {
    return UpdateWindowContent{
        "アップデートを確認しています…", "", std::nullopt, true, {cancelButton()}};
}

// The version is copied into a std::string because a literal and a string_view cannot be joined
// with +.
UpdateWindowContent upToDate(std::string_view currentVersion) {
    return UpdateWindowContent{
        "Kestrino は最新です",
        "お使いのバージョン " + std::string(currentVersion) + " が最新のバージョンです。",
        std::nullopt,
        false,
        {closeButton()}};
}

// The heading is the same for every failure; the switch picks the body alone. There is no default,
// so compilers that warn about unhandled enumerators can point out a new one, which would
// otherwise show an empty body.
UpdateWindowContent checkFailed(CheckFailure failure) {
    std::string body;
    switch (failure) {
        case CheckFailure::unconfigured:
            body = "このビルドにはアップデートの確認先が設定されていません。";
            break;
        case CheckFailure::connection:
            body =
                "サーバーに接続できませんでした。ネットワーク接続を確認して、もう一度お試しください"
                "。";
            break;
        case CheckFailure::missing:
            body =
                "アップデート情報が見つかりませんでした。しばらくしてからもう一度お試しください。";
            break;
        case CheckFailure::invalid:
            body =
                "受け取ったアップデート情報が正しくありません。しばらくしてからもう一度お試しくださ"
                "い。";
            break;
        // Stale is measured against a feed read earlier, outdated against the age limit. A feed
        // from yesterday is stale if today's was already read; one from 31 days ago is outdated
        // even if no newer one was seen.
        case CheckFailure::stale:
            body =
                "受け取ったアップデート情報が以前のものより古いため、使用しませんでした。"
                "しばらくしてからもう一度お試しください。";
            break;
        case CheckFailure::outdated:
            body = "アップデート情報が古くなっています。しばらくしてからもう一度お試しください。";
            break;
        // This text and the next advise no retry, since trying again would end the same way; they
        // send the user to the way the application was installed.
        case CheckFailure::flatpak:
            body =
                "この Kestrino は Flatpak で動作しています。アップデートは Flatpak から行ってくださ"
                "い。";
            break;
        case CheckFailure::unpackaged:
            body =
                "この Kestrino は Debian パッケージからインストールされていないため、アップデートを"
                "確認しません。インストールしたときと同じ方法で更新してください。";
            break;
    }
    return UpdateWindowContent{"アップデートを確認できませんでした",
                               std::move(body),
                               std::nullopt,
                               false,
                               {closeButton()}};
}

// Both versions are string_views, so swapping them compiles and tells the user the wrong one is
// new. The new version comes first.
UpdateWindowContent available(std::string_view newVersion, std::string_view currentVersion,
                              std::string_view releaseNotes) {
    // Empty notes are replaced by a sentence saying there are none; notes made of blanks are shown
    // as they are. Only the install button has its last value set to true.
    return UpdateWindowContent{
        "アップデートがあります",
        "Kestrino " + std::string(newVersion) + " を利用できます（現在のバージョンは " +
            std::string(currentVersion) + "）。内容を確認してからインストールできます。",
        releaseNotes.empty() ? std::string("リリースノートはありません。")
                             : std::string(releaseNotes),
        false,
        {UpdateWindowButton{"このバージョンをスキップ", UpdateChoice::skipVersion, false},
         UpdateWindowButton{"後で", UpdateChoice::later, false},
         UpdateWindowButton{"インストール", UpdateChoice::install, true}}};
}

// The content is fixed when built and carries no amount downloaded.
UpdateWindowContent downloading(std::string_view newVersion) {
    return UpdateWindowContent{"アップデートをダウンロードしています…",
                               "Kestrino " + std::string(newVersion),
                               std::nullopt,
                               true,
                               {cancelButton()}};
}

// Each case returns its own window except handOff, which breaks to the return at the end, so a
// value outside the enum also gets a window.
UpdateWindowContent installFailed(InstallFailure failure) {
    switch (failure) {
        case InstallFailure::download:
            return UpdateWindowContent{"ダウンロードできませんでした",
                                       "しばらくしてからもう一度お試しください。",
                                       std::nullopt,
                                       false,
                                       {closeButton()}};
        // Same heading as a plain download failure; the body alone tells the user that time ran
        // out.
        case InstallFailure::tooSlow:
            return UpdateWindowContent{"ダウンロードできませんでした",
                                       "ダウンロードに時間がかかりすぎたため、中止しました。ネット"
                                       "ワーク接続を確認して、もう"
                                       "一度お試しください。",
                                       std::nullopt,
                                       false,
                                       {closeButton()}};
        // The text says the file has been deleted, so the caller must delete it before showing
        // this. The same holds for notPackageFile.
        case InstallFailure::verification:
            return UpdateWindowContent{
                "インストールできませんでした",
                "ダウンロードしたファイルの署名を確認できなかったため、ファイルを削除しました。",
                std::nullopt,
                false,
                {closeButton()}};
        // The text says nothing was downloaded, so this fits only a refusal made before the
        // transfer starts.
        case InstallFailure::notPackage:
            return UpdateWindowContent{"インストールできませんでした",
                                       "アップデートのファイルが Debian "
                                       "パッケージではないため、ダウンロードしませんでした。",
                                       std::nullopt,
                                       false,
                                       {closeButton()}};
        case InstallFailure::notPackageFile:
            return UpdateWindowContent{
                "インストールできませんでした",
                "ダウンロードしたファイルが Debian パッケージではなかったため、ファイルを削除しまし"
                "た。",
                std::nullopt,
                false,
                {closeButton()}};
        case InstallFailure::handOff:
            break;
    }
    return UpdateWindowContent{"インストールできませんでした",
                               "インストーラーを開けませんでした。",
                               std::nullopt,
                               false,
                               {closeButton()}};
}

}  // namespace kestrino::update::texts
