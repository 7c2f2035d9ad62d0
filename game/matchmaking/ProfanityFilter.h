#pragma once

#include <set>
#include <string>
#include <string_view>

#include "engine/Behaviour.h"
#include "engine/Ref.h"

// Masks listed words in text other players will see (chat lines, lobby names). A scene component;
// the first instance registers.
class ProfanityFilter : public engine::Behaviour {
public:
    static engine::Ref<ProfanityFilter>& Instance();

    // The word list, one word a line (scene data).
    std::string badWordsFile;
    std::set<std::string> badWords;

    void Awake() override;
    void Start() override;

    // `text` with every occurrence of a listed word, in any letter case, replaced by one '*' per
    // character; occurrences inside longer words too. Words listed with capitals never match.
    std::string CheckAndFixInappropriateWord(std::string_view text);

    // The same masking with the instance of the current App; `text` unchanged when there is none.
    static std::string Filter(std::string_view text);

private:
    void LoadWords();
    bool loaded_ = false;
};
