#pragma once

#include <string_view>

namespace services::embedded {

// Whether the services may store `text` for others to read: well-formed UTF-8 (no overlong forms,
// surrogates or values past U+10FFFF) without NUL characters. Readers of stored texts, such as the
// game's records, refuse anything else, so the services refuse it where they take text.
bool IsStorableText(std::string_view text);

}  // namespace services::embedded
