// The collections reach the rest of the program: the token engine's
// collection members, the query files of the search engine, the window
// manager's catalog events and the shutdown's saving of the albums and smart
// folders. Registered at start-up, after the UI services; the store itself
// is loaded by the main initialisation (mainInit) once the catalogs are.
#pragma once

void mainRegisterCollections();
