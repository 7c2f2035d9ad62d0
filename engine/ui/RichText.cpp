#include "engine/ui/RichText.h"

namespace engine {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

size_t FindIgnoreCase(std::string_view text, std::string_view needle, size_t from) {
    for (size_t i = from; i + needle.size() <= text.size(); ++i)
        if (EqualsIgnoreCase(text.substr(i, needle.size()), needle)) return i;
    return std::string_view::npos;
}

enum class Tag { NotATag, Style, NoParse, Sprite };

// What the text between '<' and '>' is.
Tag Classify(std::string_view body) {
    const bool closing = !body.empty() && body.front() == '/';
    const std::string_view name = closing ? body.substr(1) : body;
    static constexpr std::string_view kPlain[] = {"b", "i", "u"};
    for (std::string_view plain : kPlain)
        if (EqualsIgnoreCase(name, plain)) return Tag::Style;
    if (closing) {
        static constexpr std::string_view kValued[] = {"color", "size", "noparse"};
        for (std::string_view valued : kValued)
            if (EqualsIgnoreCase(name, valued)) return Tag::Style;
        return Tag::NotATag;
    }
    if (EqualsIgnoreCase(name, "noparse")) return Tag::NoParse;
    // Tags with a value need one: "<color=red>", "<size=20>", "<sprite=0>", "<sprite name=\"x\">".
    if (StartsWithIgnoreCase(name, "color=") && name.size() > 6) return Tag::Style;
    if (StartsWithIgnoreCase(name, "size=") && name.size() > 5) return Tag::Style;
    if ((StartsWithIgnoreCase(name, "sprite=") || StartsWithIgnoreCase(name, "sprite ")) && name.size() > 7)
        return Tag::Sprite;
    return Tag::NotATag;
}

}  // namespace

std::string RichText::StripTags(std::string_view text) {
    static constexpr std::string_view kNoParseEnd = "</noparse>";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            out += text[i++];
            continue;
        }
        const size_t close = text.find('>', i + 1);
        const std::string_view body =
            close == std::string_view::npos ? std::string_view{} : text.substr(i + 1, close - i - 1);
        const Tag tag = close == std::string_view::npos || body.find('<') != std::string_view::npos
                            ? Tag::NotATag
                            : Classify(body);
        switch (tag) {
            case Tag::NotATag:
                out += text[i++];
                break;
            case Tag::Style:
                i = close + 1;
                break;
            case Tag::Sprite:
                out += kSpritePlaceholder;
                i = close + 1;
                break;
            case Tag::NoParse: {
                const size_t end = FindIgnoreCase(text, kNoParseEnd, close + 1);
                if (end == std::string_view::npos) {
                    out.append(text.substr(close + 1));
                    i = text.size();
                } else {
                    out.append(text.substr(close + 1, end - close - 1));
                    i = end + kNoParseEnd.size();
                }
                break;
            }
        }
    }
    return out;
}

}  // namespace engine
