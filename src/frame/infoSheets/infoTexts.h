// The texts the info sheets show, without widgets: a field of a token, with
// "n.a." for an empty one; sizes as unit text with the exact grouped count;
// counts grouped for the user's locale.
#pragma once
#include <QString>

#include <cstdint>

#include "core/token.h"

QString infoField(const Token& t, uint32_t fieldId);
QString infoFieldNa(const Token& t, uint32_t fieldId);
QString infoNa();
// "1.5 MB  (1,572,864 bytes)".
QString infoSize(uint64_t bytes);
// "12,345".
QString infoCount(uint64_t n);
// A string of the table.
QString infoString(uint32_t id);
