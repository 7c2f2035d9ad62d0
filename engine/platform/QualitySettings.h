#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The App's graphics quality levels: an ordered list of named levels (lowest first, set by the
// project's content) and the index of the one in use, plus vertical sync. The renderer reads them
// each frame.
class QualitySettings {
public:
    // Replaces the list of level names; the current level is kept within the new list.
    void SetNames(std::vector<std::string> levelNames);
    const std::vector<std::string>& names() const { return names_; }

    // Index of the level in use; 0 when there are no levels.
    int GetQualityLevel() const { return level_; }
    // Switches to the level at index, clamped into the list (indices may come from stored
    // preferences of another device). applyExpensiveChanges asks the renderer to also rebuild costly
    // resources (anti-aliasing targets) now; the renderer reads it with lastApplyExpensiveChanges.
    void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    bool lastApplyExpensiveChanges() const { return lastApplyExpensiveChanges_; }

    // Name of the level in use; empty when there are no levels.
    std::string_view currentLevelName() const;

    // Name of the render-pipeline asset in use (the settings screen picks the one of the current
    // level); the renderer reads it each frame. Empty: the renderer's own default pipeline.
    std::string renderPipeline;

    // Vertical blanks to wait per frame: 0 off, 1 every blank (the default), up to 4.
    int vSyncCount = 1;

private:
    std::vector<std::string> names_;
    int level_ = 0;
    bool lastApplyExpensiveChanges_ = true;
};

}  // namespace engine
