#include <string>
#include <vector>

#include "tools/standin-client/StandinClient.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    StandinClient client(arguments);
    return client.Run();
}
