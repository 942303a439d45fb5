#include "navigation/AuthenticationAddresses.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestrino/BuildSettings.h"
#include "navigation/AddressScan.h"
#include "navigation/NavigationPolicy.h"
#include "navigation/QueryItems.h"
#include "navigation/URLComponents.h"

namespace kestrino::NavigationPolicy {

namespace {

constexpr std::array<std::string_view, 2> providerList{"google", "apple"};
constexpr std::array<std::string_view, 4> returnItemNameList{"code", "error", "error_description",
                                                             "error_code"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The value of the first item with this name; absent when there is no such item or it is a bare
// name.
std::optional<std::string_view> firstValue(std::span<const QueryItem> items,
                                           std::string_view name) {
    const QueryItem* item = firstItem(items, name);
    if (item == nullptr || !item->value) {
        return std::nullopt;
    }
    return *item->value;
}

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// True when the UTF-8 text has at most `limit` grapheme clusters. Counting stops just past the
// limit, so an overlong value costs no more than an acceptable one. Should ICU fail, the value is
// treated as too long: a callback is better refused than passed on unchecked.
bool hasAtMostGraphemes(std::string_view text, std::size_t limit) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        return false;
    }
    const std::unique_ptr<UText, UTextCloser> utf8(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
    if (U_FAILURE(status) || !utf8) {
        return false;
    }
    characters->setText(utf8.get(), status);
    if (U_FAILURE(status)) {
        return false;
    }
    std::size_t count = 0;
    for (std::int32_t boundary = characters->next(); boundary != icu::BreakIterator::DONE;
         boundary = characters->next()) {
        if (++count > limit) {
            return false;
        }
    }
    return true;
}

// Sets the query of a fixed address of this program. The result is parsed once more so that an
// address that does not form (which a validated build never produces) is absent, not passed on.
std::optional<std::string> withQuery(const std::string& address, std::span<const QueryItem> items,
                                     PlusSign plus = PlusSign::escaped) {
    std::string result = address + "?" + writeQueryItems(items, plus);
    if (!parseURL(result)) {
        return std::nullopt;
    }
    return result;
}

bool isAuthorization(const URLComponents& url) {
    if (url.scheme != "https") {
        return false;
    }
    if (url.host != authorizationHost()) {
        return false;
    }
    if (url.path != authorizePath) {
        return false;
    }
    if (url.port || url.user || url.password) {
        return false;
    }
    const auto items = queryItems(url);
    if (!items) {
        return false;
    }
    if (!contains(providerList, firstValue(*items, "provider").value_or(""))) {
        return false;
    }
    if (firstValue(*items, "redirect_to") != workspace()) {
        return false;
    }
    if (firstValue(*items, "code_challenge_method") != "s256") {
        return false;
    }
    const auto challenge = firstValue(*items, "code_challenge");
    return challenge && !challenge->empty();
}

}  // namespace

std::string_view authorizationHost() {
    return build::authorizationHost;
}

std::span<const std::string_view> authorizationProviders() {
    return providerList;
}

const std::string& bridgePage() {
    static const std::string page = origin() + "/kestrino/native-auth.html";
    return page;
}

std::span<const std::string_view> returnItemNames() {
    return returnItemNameList;
}

bool isAuthorization(std::string_view url) {
    // Every navigation asks; only text that starts with the authentication origin is worth reading
    // whole.
    static const std::string authorizationOrigin = "https://" + std::string(authorizationHost());
    if (!AddressScan::afterOrigin(url, authorizationOrigin)) {
        return false;
    }
    const auto parsed = parseURL(url);
    return parsed && isAuthorization(*parsed);
}

std::optional<std::string> authBridge(std::string_view url) {
    const auto parsed = parseURL(url);
    if (!parsed || !isAuthorization(*parsed)) {
        return std::nullopt;
    }
    const std::array<QueryItem, 1> items{QueryItem{"authorize", parsed->absoluteString}};
    return withQuery(bridgePage(), items);
}

std::optional<std::string> authReturn(std::string_view url) {
    const auto parsed = parseURL(url);
    if (!parsed || parsed->scheme != callbackScheme || parsed->host != callbackHost) {
        return std::nullopt;
    }
    if (parsed->user || parsed->password || parsed->port) {
        return std::nullopt;
    }
    const auto items = queryItems(*parsed);
    if (!items || items->size() > mostReturnedItems) {
        return std::nullopt;
    }
    for (auto item = items->begin(); item != items->end(); ++item) {
        if (std::any_of(items->begin(), item,
                        [&](const QueryItem& earlier) { return earlier.name == item->name; })) {
            return std::nullopt;
        }
        if (!contains(returnItemNameList, item->name)) {
            return std::nullopt;
        }
        // The bytes first: they also bound what the count of characters reads.
        if (item->value && (item->value->size() > longestReturnedValueBytes ||
                            !hasAtMostGraphemes(*item->value, longestReturnedValue))) {
            return std::nullopt;
        }
    }
    if (items->empty() || (!firstItem(*items, "code") && !firstItem(*items, "error"))) {
        return std::nullopt;
    }
    // The service's own '+' reaches the page as it wrote it (a space, to a form decoder).
    return withQuery(workspace(), *items, PlusSign::kept);
}

}  // namespace kestrino::NavigationPolicy
