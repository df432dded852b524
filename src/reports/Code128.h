#pragma once

#include <QString>
#include <vector>

namespace reports {

// Code 128 in code set B (printable ASCII, 32..127), with its modulo-103 check symbol.
class Code128
{
public:
    // Symbol values: start B, the data, the check symbol and the stop symbol (106).
    // Empty when the text holds a character that code set B cannot carry.
    static std::vector<int> symbols(const QString &text);
    // Widths in modules of alternate bars and spaces, starting with a bar and ending with the
    // stop pattern's final bar. Empty when the text cannot be encoded.
    static std::vector<int> moduleWidths(const QString &text);
    // The six (stop: seven) widths of one symbol value.
    static const char *pattern(int value);

    static constexpr int kStartB = 104;
    static constexpr int kStop = 106;
};

} // namespace reports
