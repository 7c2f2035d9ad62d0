/*
 * Looks for a NUL first, because utf8::is_valid accepts that character as well-formed text.
 */
#include "services/embedded/StoredText.h"

#include <utf8.h>

namespace services::embedded {

bool IsStorableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && utf8::is_valid(text.begin(), text.end());
}

}  // namespace services::embedded
