#pragma once
// How the desktop's house-ad network behaves, set beside the facade in its authored data: how
// often a request fills, how long it takes, how long a full-screen ad plays before it rewards,
// when its close control appears, and a failure to force for trying the error paths. A phone build
// with the real network ignores it.

#include "engine/core/component.h"

namespace sr {

class TypeRegistry;

class AdNetworkSettings : public Component {
public:
    enum class ForcedError { none = 0, load = 1, show = 2 };

    float fillRate = 1.0f;     // share of requests that load, 0..1
    float latency = 1.0f;      // seconds from a request to its reply
    float rewardTime = 5.0f;   // seconds a full-screen ad plays; a rewarded ad rewards at its end
    float closeAfter = 3.0f;   // seconds before the close control appears
    ForcedError forcedError = ForcedError::none;

    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);
};

}  // namespace sr
