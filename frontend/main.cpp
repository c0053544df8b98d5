// quillbeat: converts one 3MLE score into one MSD file.
#include <iostream>

#include "frontend/driver.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    ArgV args;
    for (int nCount = 1; nCount < argc; ++nCount) args.emplace_back(argv[nCount]);
    const int nStatus = RunProgram(args, std::cout, nullptr, &std::cerr);
    std::cout.flush();
    return nStatus;
}
