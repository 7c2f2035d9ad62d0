/*
 * Splits marked-up text into visible runs, each with the style in force. ForEachRun scans for an
 * opening angle bracket, Classify decides what the text up to the closing one is, and a StyleStack
 * that lives for that one call keeps the open styles. Pending text is flushed before a tag is
 * applied, so a tag affects only what follows it. StripTags joins the same runs, so both agree on
 * what is visible.
 */
#include "engine/ui/RichText.h"

#include <charconv>

#include "engine/math/ColorUtility.h"

namespace engine {

namespace {

// ASCII only and independent of the locale; the bytes of longer UTF-8 sequences pass unchanged.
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
    // Adding to i, where subtracting the sizes could wrap around, keeps this right for a needle
    // longer than the text.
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
    // A closing noparse that gets here had no opening one. As a Style it is dropped from the text,
    // and Apply does nothing with it.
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
    std::string out;
    // Enough for the whole result: the shortest sprite tag takes 10 bytes and its placeholder 3,
    // so the output is never longer than the input.
    out.reserve(text.size());
    ForEachRun(text, [&out](std::string_view run, const Style&) { out.append(run); });
    return out;
}

namespace {

// The open colour and size tags, innermost last.
struct StyleStack {
    Color colors[RichText::kMaxDepth];
    int colorDepth = 0;
    float sizes[RichText::kMaxDepth];
    int sizeDepth = 0;
    // Counts and not flags, so that nested tags of one kind end only with the outermost closing
    // tag.
    int bold = 0, italic = 0, underline = 0;

    RichText::Style Current() const {
        RichText::Style style;
        style.hasColor = colorDepth > 0;
        if (style.hasColor) style.color = colors[colorDepth - 1];
        style.size = sizeDepth > 0 ? sizes[sizeDepth - 1] : 0;
        style.bold = bold > 0;
        style.italic = italic > 0;
        style.underline = underline > 0;
        return style;
    }

    // Needs a body that Classify called a Style: front() requires it not to be empty, and the
    // fixed substr offsets require the equals sign and a value.
    void Apply(std::string_view body) {
        const bool closing = body.front() == '/';
        const std::string_view name = closing ? body.substr(1) : body;
        // A stray closing tag stops at 0, so the next opening tag still switches the style on.
        auto count = [closing](int& depth) { depth = closing ? (depth > 0 ? depth - 1 : 0) : depth + 1; };
        if (EqualsIgnoreCase(name, "b")) return count(bold);
        if (EqualsIgnoreCase(name, "i")) return count(italic);
        if (EqualsIgnoreCase(name, "u")) return count(underline);
        if (StartsWithIgnoreCase(name, "color")) {
            if (closing) {
                if (colorDepth > 0) --colorDepth;
                return;
            }
            std::string_view value = name.substr(6);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            Color parsed;
            // A colour that does not parse, or is past the depth limit, changes no style, though
            // its tag is still removed from the text.
            if (colorDepth < RichText::kMaxDepth && ColorUtility::TryParseHtmlString(value, parsed))
                colors[colorDepth++] = parsed;
            return;
        }
        if (StartsWithIgnoreCase(name, "size")) {
            if (closing) {
                if (sizeDepth > 0) --sizeDepth;
                return;
            }
            float value = 0;
            const std::string_view digits = name.substr(5);
            // Trailing text is accepted, so 20px reads as 20. Zero is refused below because it
            // stands for the label's own size.
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (error == std::errc() && value > 0 && sizeDepth < RichText::kMaxDepth)
                sizes[sizeDepth++] = value;
            (void)end;
        }
    }
};

}  // namespace

// Example: "a", an opening b tag, "c" and a closing b tag give "a" plain, then "c" bold, and the
// last flush finds nothing left. Apart from the sprite placeholder, runs are views into text and
// are valid only as long as it is.
void RichText::ForEachRun(std::string_view text,
                          const std::function<void(std::string_view run, const Style& style)>& visit) {
    static constexpr std::string_view kNoParseEnd = "</noparse>";
    StyleStack stack;
    size_t runStart = 0;
    auto flush = [&](size_t end) {
        if (end > runStart) visit(text.substr(runStart, end - runStart), stack.Current());
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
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
                // The bracket stays in the pending run and scanning resumes one character on, so a
                // real tag inside the rejected stretch is still found.
                ++i;
                break;
            case Tag::Style:
                flush(i);
                stack.Apply(body);
                i = runStart = close + 1;
                break;
            case Tag::Sprite:
                flush(i);
                visit(kSpritePlaceholder, stack.Current());
                i = runStart = close + 1;
                break;
            case Tag::NoParse: {
                flush(i);
                // The contents are not scanned for tags and take the current style. Without a
                // closing tag they run to the end of the text.
                const size_t end = FindIgnoreCase(text, kNoParseEnd, close + 1);
                const size_t contentEnd = end == std::string_view::npos ? text.size() : end;
                runStart = close + 1;
                flush(contentEnd);
                i = runStart = end == std::string_view::npos ? text.size() : end + kNoParseEnd.size();
                break;
            }
        }
    }
    flush(text.size());
}

}  // namespace engine
