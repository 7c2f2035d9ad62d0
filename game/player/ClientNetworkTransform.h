#pragma once

#include "net/NetworkAnimator.h"
#include "net/NetworkTransform.h"

// The character's owner-authoritative syncs: the owning client writes position, rotation and animator
// state, and every other peer follows.
class ClientNetworkTransform : public net::NetworkTransform {};
class ClientNetworkAnimator : public net::NetworkAnimator {};
