#pragma once

#include <QString>

// What the messaging service needs to know about a message's text before it is sent: whether it
// is Arabic, how many message parts it takes, and the text as a run of four-digit character
// codes. Also the Arabic name of a school grade. Pure functions.
class MessageText
{
public:
    // True when the text holds a letter of the Arabic script (digits and punctuation alone do
    // not make a text Arabic).
    static bool IsArabic(const QString &st);
    // Number of message parts a text of msglength characters takes; 0 when it is empty or too
    // long for six parts.
    static int getMsgCount(int msglength, bool flgArabic);
    // getMsgCount of the text's length in UTF-16 code units.
    static int ClacPoints(const QString &tmpMsg, bool flgArabic);
    // Each character the service can carry as four upper-case hexadecimal digits of its UTF-16
    // code, one after another; other characters are left out. Carried are line breaks, printable
    // ASCII, a few signs, Arabic punctuation, marks and digits, and every letter IsArabic takes.
    static QString ConvertToUnicode(const QString &st);
    // The Arabic name of school grade ClsNo (1 to 15); empty for any other number.
    static QString getClassName(int ClsNo);
};
