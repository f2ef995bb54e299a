#include <iostream>

#include "cli/Program.h"

int main(int argc, char* argv[]) {
    return imageproc::cli::runProgram(argc, argv, std::cerr);
}
