#pragma once
// Groups targets in the scene; no behaviour of its own.

#include <engine/core/Component.h>

class AcneGroup : public engine::Component {};
