#pragma once
#include "launcher/services/ClientLinkView.h"

namespace kv {

// What the client link reports, as the test sets it (before the part under
// test reads it, or on the thread that reads it). Made as it is, a link with
// no client: nothing requested, nothing reported.
class FakeClientLink : public ClientLinkView {
public:
    ClientLinkFacts Facts() const override { return facts; }
    ClientLinkFacts facts;
};

}  // namespace kv
