#pragma once

#include <QString>

// A window that can hold typing not yet saved while it stays open: before that typing would be
// lost (the program ends, another data file is taken, an import starts), the main window asks
// it to settle it with the user: Save / Discard / Stay.
class TypingHolder
{
public:
    virtual ~TypingHolder() = default;
    // False when the user stays or the save was refused; the typing is then still there.
    virtual bool settleTyping(const QString &what) = 0;
};
