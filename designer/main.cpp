// stencora, the print-template designer.
#include "designer/template_designer_window.h"

int main(int argc, char** argv) { return wf::designer_main(argc, argv); }
