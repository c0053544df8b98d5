// quillbeat: converts one 3MLE score into one MSD file.
#include "frontend/consoleprogram.h"

int main(int argc, char** argv) {
    return RunOnStandardStreams(argc, argv);
}
