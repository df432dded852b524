#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

// Names of the template shapes the chart copies onto teeth, and how a copy is placed.
//
//   "a0"          surface templates "a" + mask (0..31), one set for both jaws
//   "f0" ("f1")   one template per tooth: "f0" + tooth + "1" + jaw
//   any other     one template per jaw: code + jaw ("c0u", "c0d")
//   "n0".."n2"    the tooth-plan formulas; nothing is drawn
class ChartTemplates
{
public:
    // A catalogue template code as the chart uses it: lower case, "f1" read as "f0".
    static QString normalisedCode(const QString &code);
    static bool isFormula(const QString &code);

    // Every template code the catalogue can hold (its shape list and the menu codes that new
    // items start with), formulas excluded.
    static const QStringList &codes();
    // The codes with one template per jaw: codes() without "a0" and "f0".
    static QStringList jawCodes();

    // The template for a tooth (permanent number 11..48) and, for "a0", the surface mask.
    static QString templateName(const QString &code, int tooth, int surfaceMask = 0);
    static QString surfaceTemplateName(int surfaceMask);
    // Every template a drawing must hold for the chart.
    static QStringList allTemplateNames();

    static constexpr int surfaceMaskCount = 32;

    // The two passes that place copies: applying a treatment and redrawing stored lines. Both
    // read the same placement table, so a treatment lies where it was applied after a refresh;
    // the pass is kept so that callers say which one they are.
    enum class Pass { Application, Redraw };

    // How a pasted copy is put on its tooth, in the order TreatmentPlacement applies the steps.
    struct Placement
    {
        bool offsetMove = false;  // handle point 0 to 10 right of the tooth's, 5 up
        bool surfaceMove = false; // "a0": under an upper tooth, same column for a lower one
        bool widthFit = false;    // takes the tooth's width, keeps its own height
        bool bridgeSizing = false; // "b0": 5 beyond the tooth's sides
    };
    // The table's row for a code (normalised first). Codes the table does not list take the
    // tooth's width only.
    static Placement placement(const QString &code, Pass pass = Pass::Application);
    // Codes whose tooth is faded when the treatment is drawn (extractions).
    static bool fadesTooth(const QString &code);

    // The locale's date separator; "/" when its short date shows none.
    static QChar dateSeparator(const QLocale &locale = QLocale());
    // The date on a copy's hover caption: day, month and four-digit year with the locale's
    // separator, the same on a copy just applied and on one drawn again from its line.
    static QString captionDate(const QDate &date, const QLocale &locale = QLocale());
    // What the user is told when the drawing lacks templates a pass needs, naming each.
    static QString missingTemplatesText(const QStringList &names, Pass pass);
};
