/*
 * Produces random UUID text through libuuid.
 */
#include "support/RandomUUID.h"

#include <uuid/uuid.h>

#include <array>

namespace kestrino {

std::string randomUUIDString() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 36 characters and the terminating null.
    std::array<char, 37> text{};
    uuid_unparse_upper(uuid, text.data());
    return std::string(text.data());
}

}  // namespace kestrino
