/*
 * Sets both layer tables to eight entries, then turns on the first fading flag.
 */
#include "game/grass/SO_GrassToolSettings.h"

#include "engine/log/Log.h"

void SO_GrassToolSettings::CreateNewLayers(engine::Log& log) {
    log.Info("Setting up initial tool settings");
    layerBlocking.assign(8, 1.0f);
    layerFading.assign(8, false);
    layerFading[0] = true;
}
