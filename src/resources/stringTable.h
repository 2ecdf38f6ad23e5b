// The program's string table: the English texts of the string ids. Modules
// read it through strFromResource and uLoadText; each new id goes into the
// table in stringTable.cpp, in ascending order.
#pragma once
#include <cstdint>
#include <string_view>

// The text of the id; an empty view when the table has no text for it.
std::u16string_view resStringText(uint16_t id);
