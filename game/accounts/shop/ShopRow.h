#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// A shop list row made from its template: child 0 the picture (or swatches), child 1 the action
// button with its label as child 0, child 2 the preview button or the name holder.
namespace ShopRow {

inline engine::GameObject* Child(engine::GameObject& row, int index) {
    if (index >= row.transform().childCount()) return nullptr;
    return &row.transform().GetChild(index)->gameObject();
}

inline engine::Button* ActionButton(engine::GameObject& row) {
    engine::GameObject* child = Child(row, 1);
    return child ? child->GetComponent<engine::Button>() : nullptr;
}

inline engine::Text* ChildText(engine::GameObject* holder) {
    if (!holder || holder->transform().childCount() == 0) return nullptr;
    return holder->transform().GetChild(0)->gameObject().GetComponent<engine::Text>();
}

inline void SetActionLabel(engine::GameObject& row, const std::string& label) {
    if (engine::Text* text = ChildText(Child(row, 1))) text->text = label;
}

// The label of a price: "FREE" for 0 or less, else the Quazel icon and the price.
inline std::string PriceLabel(int price) {
    return price <= 0 ? std::string("FREE") : "<sprite=0> " + std::to_string(price);
}

}  // namespace ShopRow
