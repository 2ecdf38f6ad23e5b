// Fennick: the program's entry.
#include "generator/fennick.h"

int main(int argc, char** argv) { return fnkMain(argc, argv); }
