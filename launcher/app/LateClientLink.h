#pragma once
#include "launcher/app/Late.h"
#include "launcher/services/ClientLinkView.h"
#include "launcher/services/ClientQuitAnswers.h"

namespace kv {

class ClientLink;

// The client link as the parts made before it are handed it: the dialogs'
// placement and the client process read what it knows of the client, and the
// moving-files dialog tells the client when it closes. The link needs those
// parts, so it is made after them and bound here once it exists.
class LateClientLink : public ClientLinkView, public ClientQuitAnswers {
public:
    void Bind(ClientLink& link);

    ClientLinkFacts Facts() const override;
    bool SendQuitAnswer(uint8_t answer) override;
    bool RequestClientClose() override;

private:
    Late<const ClientLinkView> view;
    Late<ClientQuitAnswers> quit;
};

}  // namespace kv
