/*
 * Builds a StandinClient from the full argument list and exits with what its Run returns.
 */
#include <string>
#include <vector>

#include "tools/standin-client/StandinClient.h"

using namespace kv;

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    StandinClient client(arguments);
    return client.Run();
}
