#pragma once

#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Selectable.h"

namespace engine {

// What an InputField accepts and how it shows it.
enum class InputContentType {
    Standard,       // any printable character
    IntegerNumber,  // digits, with a '-' only in front
    DecimalNumber,  // digits, one '.', a '-' only in front
    Alphanumeric,   // ASCII letters and digits
    EmailAddress,   // letters, digits, one '@', '.' (not first, not doubled) and !#$%&'*+-/=?^_`{|}~
    Password,       // as Standard, shown masked
    Pin,            // digits, shown masked
};

// A one-line text entry. Text is UTF-8; characterLimit counts characters (code points), 0 = none.
// Every way of changing the text (SetText, typing) drops control characters and characters the
// content type refuses and cuts the text at the limit. onValueChanged is raised when the text really
// changes (not by the WithoutNotify setter). Typing goes only to the focused field.
//
// Focus: a pointer press on the field, or ActivateInputField, focuses it (one field per App; focusing
// one ends the other's editing). Ending the editing (DeactivateInputField, Submit, a press elsewhere,
// the field being disabled) raises onEndEdit with the text.
class InputField : public Selectable, public IPointerDownHandler {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    int characterLimit = 0;
    // Changing it does not re-filter the current text; the next change does.
    InputContentType contentType = InputContentType::Standard;
    // Shown in place of each character when the content type masks its text.
    char asteriskChar = '*';

    const std::string& text() const { return text_; }
    void SetText(std::string_view text) { Set(text, true); }
    void SetTextWithoutNotify(std::string_view text) { Set(text, false); }
    // The text as drawn: masked for Password and Pin.
    std::string displayText() const;

    bool isFocused() const { return focused_; }
    // Focuses the field when it accepts input.
    void ActivateInputField();
    // Ends editing (raising onEndEdit) when focused; otherwise nothing.
    void DeactivateInputField();

    // Typing, for the window back end and tests: appends what the field accepts of `typed`.
    void AppendText(std::string_view typed);
    // Removes the last character.
    void Backspace();
    // The Enter key: raises onSubmit, then ends editing. Only while focused.
    void Submit();

    void OnPointerDown(PointerEventData& data) override;
    void OnDisable() override;

private:
    void Set(std::string_view text, bool notify);
    // Appends the acceptable characters of `input` to `out`, stopping at the limit.
    void AppendFiltered(std::string& out, std::string_view input) const;
    bool Accepts(const std::string& current, uint32_t codePoint) const;

    std::string text_;
    bool focused_ = false;
};

}  // namespace engine
