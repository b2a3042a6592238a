#include "part2_arguments.h"

#include <cstdio>
#include <string>

#include "part2_messages.h"

int traiterArguments(int argc, char** argv) {
    if (argc < 2) return -1;
    const std::string premier = argv[1];
    if (argc == 2 && (premier == "--help" || premier == "-h")) {
        dire(message::USAGE);
    } else if (argc == 2 && premier == "--version") {
        dire("candidatures " CANDIDATURES_VERSION "\n");
    } else {
        const char* inconnu = premier == "--help" || premier == "-h" || premier == "--version" ? argv[2] : argv[1];
        signaler(message::argumentInconnu(inconnu));
        return 2;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
