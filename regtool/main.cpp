/*
 * Runs Quillet on the arguments after the program name and exits with its status.
 */
#include "regtool/quillet.h"

#include <iostream>

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return regtool::RunQuillet(args, std::cout, std::cerr);
}
