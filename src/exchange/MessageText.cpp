#include "MessageText.h"

#include <array>

namespace {

// The letters that mark a text as Arabic.
const QString kArabicLetters = QStringLiteral(
    u"\u0625\u0644\u0625\u062F\u062C\u062D\u062E\u0647\u0639\u063A"
    u"\u0641\u0642\u062B\u0635\u0636\u0637\u0643\u0645\u0646\u062A"
    u"\u0627\u0644\u0628\u064A\u0633\u0634\u0638\u0632\u0648\u0629"
    u"\u0649\u0644\u0627\u0631\u0624\u0621\u0626\u0622\u0644\u0622");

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
    return (c >= 0x0621 && c <= 0x063A) || (c >= 0x0640 && c <= 0x0652);
}

} // namespace

bool MessageText::IsArabic(const QString &st)
{
    for (const QChar c : st) {
        if (kArabicLetters.contains(c))
            return true;
    }
    return false;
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
