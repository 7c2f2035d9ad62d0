#pragma once

// The engine core in one include, for game code.
#include "engine/App.h"
#include "engine/Behaviour.h"
#include "engine/Component.h"
#include "engine/Coroutine.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Task.h"
#include "engine/Transform.h"
#include "engine/log/Log.h"
#include "engine/math/Math.h"
