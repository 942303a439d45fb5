#include "navigation/URLComponents.h"

#include <uriparser/Uri.h>

namespace kestrino {

namespace {

// Owns the members uriparser allocates for a successful parse. On failure uriparser has already
// released them itself, so only a successful parse is freed here.
class ParsedURI {
public:
    explicit ParsedURI(std::string_view text) {
        // uriparser needs a non-null start even for an empty text.
        const char* first = text.empty() ? "" : text.data();
        parsed_ = uriParseSingleUriExA(&uri_, first, first + text.size(), nullptr) == URI_SUCCESS;
    }
    ~ParsedURI() {
        if (parsed_) {
            uriFreeUriMembersA(&uri_);
        }
    }
    ParsedURI(const ParsedURI&) = delete;
    ParsedURI& operator=(const ParsedURI&) = delete;

    bool parsed() const { return parsed_; }
    const UriUriA& uri() const { return uri_; }

private:
    UriUriA uri_{};
    bool parsed_ = false;
};

std::string rangeText(const UriTextRangeA& range) {
    return std::string(range.first, range.afterLast);
}

std::optional<std::string> optionalText(const UriTextRangeA& range) {
    if (range.first == nullptr) {
        return std::nullopt;
    }
    return rangeText(range);
}

// uriparser hands the path over as segments; put the written text back together. With an
// authority the leading slash is implied by any segment ("https://h/" has one empty segment).
std::string writtenPath(const UriUriA& uri) {
    std::string path;
    const bool hasAuthority = uri.hostText.first != nullptr;
    if (uri.absolutePath || (hasAuthority && uri.pathHead != nullptr)) {
        path = "/";
    }
    for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr;
         segment = segment->next) {
        if (segment != uri.pathHead) {
            path += '/';
        }
        path.append(segment->text.first, segment->text.afterLast);
    }
    return path;
}

std::string decodedPath(std::string path) {
    if (path.empty()) {
        return path;
    }
    // Decoding only shrinks the text; the returned end gives the new length (a decoded %00 is
    // kept as a byte, not taken as the end).
    const char* end = uriUnescapeInPlaceExA(path.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    path.erase(path.begin() + (end - path.data()), path.end());
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

std::optional<URLComponents> parseURL(std::string_view text) {
    const ParsedURI parsed(text);
    if (!parsed.parsed()) {
        return std::nullopt;
    }
    const UriUriA& uri = parsed.uri();

    URLComponents components;
    components.scheme = optionalText(uri.scheme);
    if (uri.userInfo.first != nullptr) {
        const std::string userInfo = rangeText(uri.userInfo);
        const std::size_t colon = userInfo.find(':');
        components.user = userInfo.substr(0, colon);
        if (colon != std::string::npos) {
            components.password = userInfo.substr(colon + 1);
        }
    }
    components.host = optionalText(uri.hostText);
    components.port = optionalText(uri.portText);
    components.path = decodedPath(writtenPath(uri));
    components.query = optionalText(uri.query);
    components.fragment = optionalText(uri.fragment);
    components.absoluteString = std::string(text);
    return components;
}

bool isURIReference(std::string_view text) {
    return ParsedURI(text).parsed();
}

}  // namespace kestrino
