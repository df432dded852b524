#include "MessageText.h"

#include <algorithm>
#include <array>

namespace {

// The blocks of the Arabic script: the main block, its supplement and extension, and the two
// blocks of presentation forms that some keyboards and pasted texts produce.
bool isArabicLetter(QChar c)
{
    const char16_t u = c.unicode();
    const bool arabicBlock = (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F)
                             || (u >= 0x08A0 && u <= 0x08FF) || (u >= 0xFB50 && u <= 0xFDFF)
                             || (u >= 0xFE70 && u <= 0xFEFF);
    return arabicBlock && c.isLetter();
}

struct Band
{
    int arabicTo;
    int latinTo;
};

// Upper ends of the bands of one to six parts; each band starts after the previous one.
constexpr std::array<Band, 6> kBands = {{{70, 160},
                                         {134, 268},
                                         {201, 402},
                                         {268, 536},
                                         {335, 670},
                                         {402, 804}}};

bool isCarried(char16_t c)
{
    if (c == 0x000A || c == 0x000D)
        return true;
    if (c >= 0x0020 && c <= 0x007E)
        return true;
    switch (c) {
    case 0x00A7: case 0x00A9: case 0x00AE: case 0x00D7: case 0x00F7:
    case 0x060C: case 0x061B: case 0x061F:
        return true;
    default:
        break;
    }
    // Every letter IsArabic takes, so that an Arabic message goes out whole (peh, tcheh, gaf and
    // veh among them), and the Arabic-Indic digits, plain and extended.
    return (c >= 0x0621 && c <= 0x063A) || (c >= 0x0640 && c <= 0x0652)
           || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)
           || isArabicLetter(QChar(c));
}

} // namespace

bool MessageText::IsArabic(const QString &st)
{
    return std::any_of(st.cbegin(), st.cend(), isArabicLetter);
}

int MessageText::getMsgCount(int msglength, bool flgArabic)
{
    if (msglength <= 0)
        return 0;
    for (std::size_t parts = 0; parts < kBands.size(); ++parts) {
        const int upTo = flgArabic ? kBands[parts].arabicTo : kBands[parts].latinTo;
        if (msglength <= upTo)
            return int(parts) + 1;
    }
    return 0;
}

int MessageText::ClacPoints(const QString &tmpMsg, bool flgArabic)
{
    return getMsgCount(int(tmpMsg.size()), flgArabic);
}

QString MessageText::ConvertToUnicode(const QString &st)
{
    QString codes;
    codes.reserve(st.size() * 4);
    for (const QChar c : st) {
        if (isCarried(c.unicode()))
            codes += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return codes;
}

QString MessageText::getClassName(int ClsNo)
{
    switch (ClsNo) {
    case 1: return QStringLiteral("الاول الابتدائي");
    case 2: return QStringLiteral("الثاني الابتدائي");
    case 3: return QStringLiteral("الثالث الابتدائي");
    case 4: return QStringLiteral("الرابع الابتدائي");
    case 5: return QStringLiteral("الخامس الابتدائي");
    case 6: return QStringLiteral("السادس الابتدائي");
    case 7: return QStringLiteral("الاول المتوسط");
    case 8: return QStringLiteral("الثانى المتوسط");
    case 9: return QStringLiteral("الثالث المتوسط");
    case 10: case 13: return QStringLiteral("الاول الثانوي");
    case 11: case 14: return QStringLiteral("الثاني الثانوي");
    case 12: case 15: return QStringLiteral("الثالث الثانوي");
    default: return {};
    }
}
