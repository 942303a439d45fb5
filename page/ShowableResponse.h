#pragma once

#include <optional>
#include <string_view>

namespace kestrino {

// Whether the view can show a response. The engine says it can show any type it renders,
// text/csv included, even when the server sends the file as an attachment; shown, such a file
// would replace the workspace page. A response the server marks for saving counts as one the view
// cannot show. dispositionType is the Content-Disposition header's type, absent when the response
// has no such header or one that cannot be read.
bool canShowResponse(bool typeSupported, std::optional<std::string_view> dispositionType);

}  // namespace kestrino
