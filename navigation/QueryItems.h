#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/URLComponents.h"

// The items of an address's query, read and written the way the authentication addresses exchange
// them with the service's pages.
namespace kestrino {

// One "name=value" item. A bare name ("?code") has no value, which is not the same as an empty
// one ("?code="). Both texts are percent-decoded.
struct QueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const QueryItem&) const = default;
};

// Splits query text (without the '?') at every '&' and each item at its first '='; empty items
// are kept as items with an empty name. Names and values are percent-decoded and a '+' stays a
// '+'. An empty text has no items. Absent when a decoded name or value is not valid UTF-8: such an
// item carries no text that could be compared or passed on.
std::optional<std::vector<QueryItem>> readQueryItems(std::string_view query);

// The items of a parsed address; absent when it has no query at all ("https://h" as opposed to
// "https://h?", which has an empty list) or when readQueryItems refuses the query.
std::optional<std::vector<QueryItem>> queryItems(const URLComponents& url);
// The same for address text; also absent when the text does not parse.
std::optional<std::vector<QueryItem>> queryItems(std::string_view url);

// The first item with exactly this name, or null. Later items of the same name are never seen.
const QueryItem* firstItem(std::span<const QueryItem> items, std::string_view name);

// Query text (without the '?') that readQueryItems turns back into the same items: joined with
// '&' in order, bare names without '=', and every byte outside the unreserved set
// (A-Z a-z 0-9 - . _ ~) percent-encoded, so '&', '=', '+' and '%' in a text survive. The one
// list with no text of its own is a single bare empty name: it writes as the empty query, which
// reads back as no items.
//
// With PlusSign::kept a '+' is written as it is, as the platform's URL components write query
// items: a page reading the query as a form (URLSearchParams) then sees the space a form encoder
// meant by it. readQueryItems still reads it back as '+'.
enum class PlusSign { escaped, kept };
std::string writeQueryItems(std::span<const QueryItem> items, PlusSign plus = PlusSign::escaped);

}  // namespace kestrino
