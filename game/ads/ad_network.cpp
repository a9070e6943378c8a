#include "game/ads/ad_network.h"

namespace sr {

namespace {
AdNetwork* installed = nullptr;
}

AdNetwork* AdNetwork::current() { return installed; }
void AdNetwork::install(AdNetwork* network) { installed = network; }

}  // namespace sr
