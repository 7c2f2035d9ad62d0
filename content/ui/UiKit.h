#pragma once

#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/app/ui/BackgroundScroller.h"
#include "game/app/ui/View.h"

// Small builders for the interface of every scene: canvases, panels, labels and buttons.
namespace content::ui {

// The interface's colours: light text on dark, rounded-off blue cards, orange buttons.
inline constexpr engine::Color kOverlayColor{0, 0, 0, 0.6f};
inline constexpr engine::Color kCardColor{0.13f, 0.18f, 0.32f, 0.96f};
inline constexpr engine::Color kButtonColor{0.96f, 0.55f, 0.16f, 1};
inline constexpr engine::Color kTextColor{1, 1, 1, 1};
inline constexpr float kLabelFontSize = 36;
inline constexpr float kButtonFontSize = 30;

// A root element covering the screen, tagged "Canvas" (the F5 interface hider finds it).
inline engine::GameObject& Canvas(engine::App& app, const std::string& name) {
    engine::GameObject& canvas = app.CreateGameObject(name);
    canvas.SetTag("Canvas");
    canvas.AddComponent<engine::RectTransform>();
    return canvas;
}

// An element of `size` pixels at `position` (anchored at the parent's centre).
inline engine::GameObject& Element(engine::App& app, engine::GameObject& parent, const std::string& name,
                                   engine::Vector2 size = {400, 300}, engine::Vector2 position = {}) {
    engine::GameObject& element = app.CreateGameObject(name, &parent.transform());
    auto& rect = element.AddComponent<engine::RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return element;
}

// A full-screen panel with a View and a canvas group, its visible content in a first child
// "Content"; starts closed unless `open`.
inline View& Panel(engine::App& app, engine::GameObject& parent, const std::string& name,
                   View::Animations animation, bool pushToStack, bool open = false) {
    engine::GameObject& panel = app.CreateGameObject(name, &parent.transform());
    auto& rect = panel.AddComponent<engine::RectTransform>();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    panel.AddComponent<engine::CanvasGroup>();
    panel.AddComponent<engine::Image>().color = kOverlayColor;
    View& view = panel.AddComponent<View>();
    view.animationType = animation;
    view.pushToStack = pushToStack;
    if (animation == View::Animations::POPUP) {
        view.openEase = engine::Ease::OutBack;
        view.closeEase = engine::Ease::InBack;
    }
    auto& card = Element(app, panel, "Content", {600, 400}).AddComponent<engine::Image>();
    card.color = kCardColor;
    card.raycastTarget = false;  // a backdrop: pointer hits go to the controls on it, or through
    if (!open) panel.SetActive(false);
    return view;
}

// A repeating picture stretched over the whole parent that scrolls at `speed` texture sizes per
// second. Build it as the canvas's first child so that everything else draws over it.
inline BackgroundScroller& ScrollingBackground(engine::App& app, engine::GameObject& parent,
                                               const std::string& texture, engine::Vector2 speed) {
    engine::GameObject& background = app.CreateGameObject("Background", &parent.transform());
    auto& rect = background.AddComponent<engine::RectTransform>();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    background.AddComponent<engine::RawImage>().texture = texture;
    auto& scroller = background.AddComponent<BackgroundScroller>();
    scroller.x = speed.x;
    scroller.y = speed.y;
    return scroller;
}

inline engine::GameObject& Content(View& view) {
    return view.transform().GetChild(0)->gameObject();
}

inline engine::Text& Label(engine::App& app, engine::GameObject& parent, const std::string& name,
                           const std::string& text, engine::Vector2 position = {}) {
    engine::GameObject& object = Element(app, parent, name, {500, 60}, position);
    auto& label = object.AddComponent<engine::Text>();
    label.text = text;
    label.color = kTextColor;
    label.fontSize = kLabelFontSize;
    label.alignment = engine::TextAlignment::Center;
    return label;
}

inline engine::Button& Button(engine::App& app, engine::GameObject& parent, const std::string& name,
                              const std::string& caption, engine::Vector2 position = {}) {
    engine::GameObject& object = Element(app, parent, name, {280, 70}, position);
    object.AddComponent<engine::Image>().color = kButtonColor;
    auto& button = object.AddComponent<engine::Button>();
    engine::Text& label = Label(app, object, "Text", caption);
    label.fontSize = kButtonFontSize;
    label.gameObject().GetComponent<engine::RectTransform>()->SetSizeDelta({280, 70});
    return button;
}

}  // namespace content::ui
