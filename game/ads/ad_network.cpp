#include "game/ads/ad_network.h"

namespace sr {

namespace {
AdNetwork* installed = nullptr;
}

AdNetwork* AdNetwork::current() { return installed; }
void AdNetwork::install(AdNetwork* network) { installed = network; }

void adNetworkStartupHook() {
    // The network's application key is empty for this game.
    if (AdNetwork* n = AdNetwork::current()) n->initialize("");
}

}  // namespace sr
