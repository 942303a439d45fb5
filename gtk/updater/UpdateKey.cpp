/*
 * Answers from the build's constants through functions, so callers compile without including the
 * settings header.
 */
#include "gtk/updater/UpdateKey.h"

#include "kestrino/UpdateKeySetting.h"

namespace kestrino::gtk {

std::string_view updatePublicKey() {
    return build::updatePublicKey;
}

bool updatesNeedOwningPackage() {
    return build::updatesNeedOwningPackage;
}

}  // namespace kestrino::gtk
