// The program's header and a run that opens with it.
#include "conversion/programrun.h"

void ShowProgramHeader(std::ostream& os) {
    os << "quillbeat MML Compiler. "
       << "Turns 3MLE scores into MSD files."
       << "\n"
       << "Vrs. "
       << "0.0"
       << "\n\n";
}

int RunConversion(const ConversionRequest& request, std::ostream& console) {
    ShowProgramHeader(console);
    return Convert(request, console);
}
