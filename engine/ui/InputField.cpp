/*
 * Edits a UTF-8 string under a content type and a character limit. Setting and typing both go
 * through AppendFiltered, which decodes one character at a time and keeps those that Accepts
 * allows, given the text built so far. Focus is held twice, in the field's own flag and in the
 * EventSystem, and activation and deactivation keep the two in step. Events are raised last, with
 * a copy of the text, once the field's own state is settled.
 */
#include "engine/ui/InputField.h"

#include <cstdint>

#include "engine/App.h"
#include "engine/ui/EventSystem.h"

namespace engine {

namespace {

// Decodes the UTF-8 sequence at text[i]. Returns its length in bytes, or 0 for an invalid sequence
// (the caller skips one byte).
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t& codePoint) {
    // Expects i to be inside the text. For example, the bytes C3 A9 give 0x03 from the lead byte,
    // then (3 << 6) | 0x29 = 0xE9.
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    size_t length;
    uint32_t value;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off at the end of the input is invalid; this check also keeps the loop below
    // in bounds.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest value allowed for each length, which rejects overlong forms: C0 80 decodes to 0,
    // below the 0x80 needed for two bytes. Surrogates and values above 0x10FFFF are refused as
    // well.
    static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

size_t CountCodePoints(std::string_view text) {
    size_t count = 0;
    // Continuation bytes (10xxxxxx) are not counted, so the three bytes of "aé" count as 2.
    for (char c : text)
        if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++count;
    return count;
}

bool IsControl(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}
bool IsDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Judges a character by what is already in front of it, so "1-2" set on an IntegerNumber field
// becomes "12".
bool InputField::Accepts(const std::string& current, uint32_t c) const {
    switch (contentType) {
        case InputContentType::Standard:
        case InputContentType::Password:
            return true;
        case InputContentType::Pin:
            return IsDigit(c);
        case InputContentType::IntegerNumber:
            return IsDigit(c) || (c == '-' && current.empty());
        case InputContentType::DecimalNumber:
            return IsDigit(c) || (c == '-' && current.empty()) ||
                   (c == '.' && current.find('.') == std::string::npos);
        case InputContentType::Alphanumeric:
            return IsAsciiLetter(c) || IsDigit(c);
        case InputContentType::EmailAddress: {
            if (IsAsciiLetter(c) || IsDigit(c)) return true;
            if (c == '@') return current.find('@') == std::string::npos;
            if (c == '.') return !current.empty() && current.back() != '.';
            static constexpr std::string_view kSpecials = "!#$%&'*+-/=?^_`{|}~";
            // The range test must precede the cast to char, which could turn a larger code point
            // into one of the listed characters.
            return c < 0x80 && kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
        }
    }
    return false;
}

void InputField::AppendFiltered(std::string& out, std::string_view input) const {
    // Text already in out uses up the limit. A Pin field with limit 2 given "a1b23" drops the
    // letters and stops at "12"; refused characters do not count.
    size_t count = CountCodePoints(out);
    for (size_t i = 0; i < input.size();) {
        if (characterLimit > 0 && count >= size_t(characterLimit)) break;
        uint32_t c = 0;
        const size_t length = DecodeUtf8(input, i, c);
        if (length == 0) {
            ++i;  // not UTF-8: dropped
            continue;
        }
        if (!IsControl(c) && Accepts(out, c)) {
            out.append(input.substr(i, length));
            ++count;
        }
        i += length;
    }
}

void InputField::Set(std::string_view text, bool notify) {
    std::string filtered;
    filtered.reserve(text.size());
    AppendFiltered(filtered, text);
    // The filtered result is compared, so setting "12x" on a Pin field holding "12" raises
    // nothing.
    if (filtered == text_) return;
    text_ = std::move(filtered);
    if (!notify) return;
    // Handlers get a copy, so one that changes the text does not change what later ones see.
    const std::string value = text_;
    onValueChanged.Raise(value);
}

std::string InputField::displayText() const {
    if (contentType != InputContentType::Password && contentType != InputContentType::Pin) return text_;
    return std::string(CountCodePoints(text_), asteriskChar);
}

void InputField::ActivateInputField() {
    if (focused_ || !AcceptsInput()) return;
    // If another field was being edited, its onEndEdit runs inside this call, before this field
    // reports itself focused.
    EventSystem::Of(app()).SetFocusedInputField(this);
    focused_ = true;
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared first because SetFocusedInputField calls back into this method; the second entry
    // then returns at once and onEndEdit is raised only once.
    focused_ = false;
    if (auto* events = app().FindSystem<EventSystem>(); events && events->focusedInputField() == this)
        events->SetFocusedInputField(nullptr);
    const std::string value = text_;
    onEndEdit.Raise(value);
}

void InputField::AppendText(std::string_view typed) {
    if (!focused_ || !AcceptsInput()) return;
    std::string next = text_;
    AppendFiltered(next, typed);
    if (next == text_) return;
    text_ = std::move(next);
    const std::string value = text_;
    onValueChanged.Raise(value);
}

void InputField::Backspace() {
    if (!focused_ || !AcceptsInput() || text_.empty()) return;
    // Steps back over continuation bytes to the lead byte, so a whole code point goes: "aé" is 61
    // C3 A9, end moves from 2 to 1, and "a" remains.
    size_t end = text_.size() - 1;
    while (end > 0 && (static_cast<uint8_t>(text_[end]) & 0xC0) == 0x80) --end;
    text_.erase(end);
    const std::string value = text_;
    onValueChanged.Raise(value);
}

void InputField::Submit() {
    if (!focused_) return;
    const std::string value = text_;
    onSubmit.Raise(value);
    // Does nothing if an onSubmit handler has already ended the editing.
    DeactivateInputField();
}

void InputField::OnPointerDown(PointerEventData& /*data*/) {
    ActivateInputField();
}

void InputField::OnDisable() {
    // Ends the edit here so that a disabled field does not keep the App's focus.
    DeactivateInputField();
}

}  // namespace engine
