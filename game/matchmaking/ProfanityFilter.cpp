#include "game/matchmaking/ProfanityFilter.h"

#include <vector>

#include "engine/App.h"
#include "game/app/Registration.h"

engine::Ref<ProfanityFilter>& ProfanityFilter::Instance() {
    return engine::App::Current().Instance<ProfanityFilter>();
}

void ProfanityFilter::Awake() {
    RegisterInstance(*this, InstancePolicy::FirstWins);
}

void ProfanityFilter::Start() {
    LoadWords();
}

void ProfanityFilter::LoadWords() {
    if (loaded_) return;
    loaded_ = true;
    size_t begin = 0;
    while (begin <= badWordsFile.size()) {
        size_t end = badWordsFile.find('\n', begin);
        if (end == std::string::npos) end = badWordsFile.size();
        std::string_view piece(badWordsFile.data() + begin, end - begin);
        const size_t first = piece.find_first_not_of(" \t\r\v\f");
        if (first != std::string_view::npos) {
            const size_t last = piece.find_last_not_of(" \t\r\v\f");
            badWords.emplace(piece.substr(first, last - first + 1));
        }
        begin = end + 1;
    }
}

namespace {

// Letters A to Z only: every byte keeps its place, so positions found in the lower-cased copy are
// the positions in the original (a full case mapping may change a text's length).
std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string ProfanityFilter::CheckAndFixInappropriateWord(std::string_view text) {
    LoadWords();  // a call before the first frame still filters
    const std::string lower = AsciiLower(text);
    std::vector<bool> masked(text.size(), false);
    for (const std::string& word : badWords) {
        for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + word.size()))
            for (size_t i = at; i < at + word.size(); ++i) masked[i] = true;
    }
    // One '*' per masked character, whatever its UTF-8 length.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!masked[i]) {
            out += text[i];
        } else if (!IsContinuationByte(text[i])) {
            out += '*';
        }
    }
    return out;
}

std::string ProfanityFilter::Filter(std::string_view text) {
    ProfanityFilter* filter = InstanceCounts(Instance()) ? Instance().Get() : nullptr;
    return filter ? filter->CheckAndFixInappropriateWord(text) : std::string(text);
}
