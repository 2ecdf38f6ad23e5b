// Orvisto: the program's entry.
#include "app/appMain.h"

int main(int argc, char** argv) { return appMain(argc, argv); }
