#include "engine/platform/QualitySettings.h"

#include <algorithm>
#include <utility>

namespace engine {

void QualitySettings::SetNames(std::vector<std::string> levelNames) {
    names_ = std::move(levelNames);
    SetQualityLevel(level_, lastApplyExpensiveChanges_);
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    const int last = std::max(0, static_cast<int>(names_.size()) - 1);
    level_ = std::clamp(index, 0, last);
    lastApplyExpensiveChanges_ = applyExpensiveChanges;
}

std::string_view QualitySettings::currentLevelName() const {
    if (names_.empty()) return {};
    return names_[static_cast<size_t>(level_)];
}

}  // namespace engine
