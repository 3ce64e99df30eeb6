/*
 * Forwards each call to the view or quit interface taken from the bound link; any call before Bind
 * aborts through Late's check.
 */
#include "launcher/app/LateClientLink.h"

#include "launcher/client/ClientLink.h"

namespace kv {

void LateClientLink::Bind(ClientLink& link) {
    view.Bind(link.View());
    quit.Bind(link.Quit());
}

ClientLinkFacts LateClientLink::Facts() const {
    return view->Facts();
}

bool LateClientLink::SendQuitAnswer(uint8_t answer) {
    return quit->SendQuitAnswer(answer);
}

bool LateClientLink::RequestClientClose() {
    return quit->RequestClientClose();
}

}  // namespace kv
