#pragma once

#include <string>
#include <string_view>

namespace kestrino {

// Appends the byte as '%' and two upper-case hexadecimal digits.
void appendPercentEscape(std::string& out, unsigned char byte);

// `text` with every byte escaped but the unreserved ones (A-Z a-z 0-9 - . _ ~) and those in
// `alsoKept`.
std::string percentEncoded(std::string_view text, std::string_view alsoKept = {});

}  // namespace kestrino
