#pragma once

#include "db/Params.h"
#include "widgets/GridColumn.h"

#include <QString>
#include <QStringList>
#include <vector>

class AppSettings;
class QComboBox;
class TfrmGlobals;

namespace db {
class Dataset;
}

// Finding patients by field/text pairs: the patient list's 26 columns, the field boxes that
// offer them, and the narrowing of a patient list to the rows whose chosen fields contain the
// typed texts.
//
// The field of a pair is an item of the field boxes (never typed text), and the text is a bound
// parameter matched literally: quotes, '%' and '_' in a name are just characters.
//
//     const std::vector<PatientSearch::Pair> pairs = {{23, "ali"}}; // item 23: "LastName"
//     QString why;
//     if (!PatientSearch::apply(*frmGlobals, pairs, &why))
//         Prompts::instance().message(this, why);
class PatientSearch
{
public:
    // One column of the patient list grid.
    struct Column
    {
        QString field;
        QString caption; // the field name when the column has no caption of its own
        bool visible = true;
    };

    // A field box's item (-1: none chosen, no condition) and the typed text.
    struct Pair
    {
        int fieldItem = -1;
        QString text;
    };

    // The base statement every search extends.
    static QString baseSql();

    // The list grid's columns, in grid order.
    static const std::vector<Column> &columns();
    // The same as the read-only list grid shows them: numbers, dates and the tick by kind.
    static std::vector<GridColumn> gridColumns();
    // The field boxes' items: the column captions in reverse grid order ("ID" first, "No" last).
    static QStringList fieldBoxItems();
    // The field of a field-box item; empty when the item is out of range.
    static QString fieldOfItem(int item);

    // The statement and parameters for these pairs: one "And <field> Like :Sn Escape '\'"
    // condition per pair with a chosen field, the text matched anywhere in the field.
    struct Query
    {
        QString sql;
        db::Params params;
    };
    static Query buildQuery(const Pair *pairs, int count);
    static Query buildQuery(const std::vector<Pair> &pairs)
    {
        return buildQuery(pairs.data(), int(pairs.size()));
    }
    // A Like pattern, for "Like :param Escape '\'", that finds text anywhere in a field: '%', '_'
    // and '\' in it are plain characters.
    static QString likeContaining(const QString &text);

    // Narrows list to the matching patients and opens it; the first match becomes current. On
    // failure list goes back to the rows it held (and the same current patient) and *why says
    // what went wrong.
    static bool apply(db::Dataset &list, const Pair *pairs, int count, QString *why = nullptr);
    static bool apply(db::Dataset &list, const std::vector<Pair> &pairs, QString *why = nullptr)
    {
        return apply(list, pairs.data(), int(pairs.size()), why);
    }
    // The shared patient list of the whole program: every patient window follows the result.
    static bool apply(TfrmGlobals &globals, const std::vector<Pair> &pairs, QString *why = nullptr);

    // Narrows the shared patient list to one patient, which becomes current (opening a patient
    // from the search window). Keeps the previous list on failure, as apply() does.
    static bool showOnly(TfrmGlobals &globals, qlonglong patId, QString *why = nullptr);

    // Field boxes: filled with fieldBoxItems() and set to [Srch] Cmb1, Cmb2, ... in box order;
    // a stored index outside the items leaves the box on no item.
    static void fillFieldBoxes(const std::vector<QComboBox *> &boxes, const AppSettings &settings);
    // Stores the boxes' item indexes as [Srch] Cmb1, Cmb2, ... Throws IniFile::Error.
    static void storeFieldBoxes(const std::vector<QComboBox *> &boxes, AppSettings &settings);
};
