/*
 * Turns catalogue codes and tooth numbers into the names of template shapes, and says how a pasted
 * copy is placed. Every lookup goes through normalisedCode first, so case, surrounding spaces and
 * "f1" never split one code into two. allTemplateNames joins the two jaw names of each jaw code,
 * one "f0" name per permanent tooth and the 32 surface names into the list a drawing must hold.
 * The file also formats caption dates with the locale's separator and words the missing-templates
 * message.
 */
#include "ChartTemplates.h"

#include "ToothPositions.h"

QString ChartTemplates::normalisedCode(const QString &code)
{
    const QString lower = code.trimmed().toLower();
    // "F1 " becomes "f0"; every other code is only trimmed and lower-cased.
    return lower == QLatin1String("f1") ? QStringLiteral("f0") : lower;
}

bool ChartTemplates::isFormula(const QString &code)
{
    const QString c = normalisedCode(code);
    return c == QLatin1String("n0") || c == QLatin1String("n1") || c == QLatin1String("n2");
}

const QStringList &ChartTemplates::codes()
{
    // The catalogue's shape list, "h3" (placed like the posts) and the menu codes that a new
    // catalogue item takes as its template code.
    static const QStringList list = {
        "a0", "b0", "b1", "c0", "d0", "d2", "d3", "e0", "e1", "e9", "f0", "f2", "f3", "f4",
        "h0", "h1", "h2", "h3", "i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9",
        "j0", "j1", "j2", "j3", "j4", "j5", "k0", "l0", "l1", "l2", "l3", "m0", "m1", "m2",
        "m3", "p0", "p1", "p2", "p3", "p4", "r0", "r1", "r2", "r3", "s0", "s1", "s2", "s3",
        "s4", "s6", "v0", "v1", "v2", "v7", "v8", "x0", "x1", "x2", "x3", "x5", "x7", "y0",
        "z0", "z1"};
    return list;
}

QStringList ChartTemplates::jawCodes()
{
    // Works on a copy, so the shared list from codes() is left whole.
    QStringList list = codes();
    list.removeAll(QStringLiteral("a0"));
    list.removeAll(QStringLiteral("f0"));
    return list;
}

QString ChartTemplates::surfaceTemplateName(int surfaceMask)
{
    // The mask is not padded: 5 gives "a5" and 17 gives "a17".
    return QStringLiteral("a%1").arg(surfaceMask);
}

QString ChartTemplates::templateName(const QString &code, int tooth, int surfaceMask)
{
    const QString c = normalisedCode(code);
    const QString jaw = ToothPositions::jaw(tooth);
    // For tooth 36 this is "f0" + "36" + "1" + the jaw suffix.
    if (c == QLatin1String("f0"))
        return QStringLiteral("f0") + QString::number(tooth) + QLatin1Char('1') + jaw;
    if (c == QLatin1String("a0"))
        return surfaceTemplateName(surfaceMask);
    // Any other code, formulas and codes outside codes() included, gets the jaw suffix;
    // surfaceMask is ignored.
    return c + jaw;
}

QStringList ChartTemplates::allTemplateNames()
{
    QStringList names;
    // Both jaw suffixes are written out here rather than taken from a tooth.
    for (const QString &code : jawCodes()) {
        names.append(code + QLatin1Char('u'));
        names.append(code + QLatin1Char('d'));
    }
    for (int tooth : ToothPositions::permanent())
        names.append(templateName(QStringLiteral("f0"), tooth));
    for (int mask = 0; mask < surfaceMaskCount; ++mask)
        names.append(surfaceTemplateName(mask));
    return names;
}

namespace {

struct PlacementRow
{
    const char *code;
    ChartTemplates::Placement placement;
};

// The one placement table of the chart. Rows: offset move, surface move, width fit, bridge.
//  - radiographs, diagnosis and posts sit beside the tooth's corner (posts keep their own
//    width, a radiograph takes the tooth's);
//  - whole-arch templates (dentures, guards, splints) and the per-tooth ones (root canals) are
//    drawn where the template lies;
//  - a bridge unit reaches past its tooth's sides so that the units of a bridge join up.
constexpr PlacementRow placementTable[] = {
    {"a0", {false, true, false, false}},
    {"b0", {false, false, false, true}},
    {"d0", {false, false, false, false}},
    {"f0", {false, false, false, false}},
    {"h0", {true, false, false, false}},
    {"h1", {true, false, false, false}},
    {"h2", {true, false, false, false}},
    {"h3", {true, false, false, false}},
    {"i1", {false, false, false, false}},
    {"p0", {false, false, false, false}},
    {"p4", {false, false, false, false}},
    {"r0", {true, false, false, false}},
    {"y0", {true, false, true, false}},
    {"z0", {false, false, false, false}},
};

} // namespace

ChartTemplates::Placement ChartTemplates::placement(const QString &code, Pass)
{
    const QString c = normalisedCode(code);
    // Linear search on the normalised code; the pass does not change the answer.
    for (const PlacementRow &row : placementTable) {
        if (c == QLatin1String(row.code))
            return row.placement;
    }
    // Codes not in the table only take the tooth's width.
    Placement widthOnly;
    widthOnly.widthFit = true;
    return widthOnly;
}

bool ChartTemplates::fadesTooth(const QString &code)
{
    // Normalising first means "X1" counts as well as "x1".
    return normalisedCode(code).startsWith(QLatin1Char('x'));
}

QChar ChartTemplates::dateSeparator(const QLocale &locale)
{
    // Takes the first character of the short date format that is not a letter, a quote or a space:
    // "dd.MM.yyyy" gives '.'.
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    }
    return u'/';
}

QString ChartTemplates::captionDate(const QDate &date, const QLocale &locale)
{
    if (!date.isValid())
        return {};
    // arg fills both %1 markers, so day and month are zero-padded and the separator appears twice.
    return date.toString(QStringLiteral("dd%1MM%1yyyy").arg(dateSeparator(locale)));
}

QString ChartTemplates::missingTemplatesText(const QStringList &names, Pass pass)
{
    // An empty list gives an empty message, so callers can test isEmpty to know whether to warn.
    if (names.isEmpty())
        return {};
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(u'"' + name + u'"');
    // One name takes the singular wording; several are quoted and comma-joined.
    const QString which = names.size() == 1
                              ? QStringLiteral("template ") + quoted.first()
                              : QStringLiteral("templates ") + quoted.join(QStringLiteral(", "));
    // The pass only chooses the wording of the message.
    return pass == Pass::Application
               ? QStringLiteral("The chart drawing has no %1, so the treatment was not applied "
                                "to the teeth that need it.")
                     .arg(which)
               : QStringLiteral("The chart drawing has no %1, so treatments that need it are not "
                                "drawn on those teeth.")
                     .arg(which);
}
