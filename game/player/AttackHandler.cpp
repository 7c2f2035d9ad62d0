#include "game/player/AttackHandler.h"

#include "engine/App.h"

AttackHandler::Statics& AttackHandler::statics() {
    return engine::App::Current().Slot<Statics>();
}
