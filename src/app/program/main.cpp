// Orvisto: the program's entry.
#include "app/Holmvane.h"

int main(int argc, char** argv) { return holmvaneMain(argc, argv); }
