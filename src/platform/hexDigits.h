// The hexadecimal digits, for every writer of hex text (percent escapes,
// GUIDs, byte dumps, numbers in log lines).
#pragma once

inline constexpr char hexDigitsUpper[] = "0123456789ABCDEF";
inline constexpr char hexDigitsLower[] = "0123456789abcdef";
