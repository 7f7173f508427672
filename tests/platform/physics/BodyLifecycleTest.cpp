#include "platform/physics/PhysicsFixture.h"
