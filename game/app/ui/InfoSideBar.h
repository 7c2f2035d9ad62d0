#pragma once

#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// The hint bar of a match (warnings and tips). The first instance registers.
class InfoSideBar : public engine::Behaviour {
public:
    enum class SIDEBAR_TYPE { WARNING = 0, TIP = 1 };

    // The look of one kind of hint.
    struct SideBar {
        SIDEBAR_TYPE sideBarType = SIDEBAR_TYPE::WARNING;
        engine::Color sideBarColor = engine::Color::white();
        std::string sideBarSprite;  // icon
        std::string sideBarText;    // not used
    };

    static engine::Ref<InfoSideBar>& Instance();

    engine::Ref<engine::GameObject> sideBarObject;  // the bar; its Image takes the hint's colour
    engine::Ref<engine::Image> sideBarLogoImage;
    engine::Ref<engine::Text> sideBarText;
    std::vector<SideBar> sideBars;

    bool isSideBarActive() const { return isSideBarActive_; }
    SIDEBAR_TYPE openedSideBarType() const { return openedSideBarType_; }

    void Awake() override;

    // Shows the bar styled for `sideBarType` with `text`; hides it after `duration` seconds when
    // duration is above 0. A newer hint replaces the older one's timer, so each hint stays for its
    // own full duration.
    void ShowSideBar(SIDEBAR_TYPE sideBarType, const std::string& text, float duration);
    void HideSideBar();

private:
    bool isSideBarActive_ = false;
    SIDEBAR_TYPE openedSideBarType_ = SIDEBAR_TYPE::WARNING;
};
