#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class DbGrid;
class QLineEdit;

namespace db {
class Dataset;
}

// The directory's parent lookup ("بحث عن حساب"): the rows of a dataset of tblDoc, narrowed by a
// search on the name as it is typed. "موافق" takes the row the list stands on; "الغاء" takes
// nothing. The dataset's filter is removed when the dialog goes.
class DocParentLookup : public QDialog
{
    Q_OBJECT
public:
    struct Choice
    {
        qlonglong code = 0;
        QString name;
    };

    DocParentLookup(db::Dataset &rows, const QString &searchText, QWidget *parent = nullptr);
    ~DocParentLookup() override;

    QLineEdit *searchBox() const { return m_search; }
    DbGrid *grid() const { return m_grid; }
    // The row the list stands on when "موافق" closed the dialog.
    std::optional<Choice> choice() const { return m_choice; }

    void accept() override;

private:
    void applySearch(const QString &text);

    db::Dataset &m_rows;
    QLineEdit *m_search = nullptr;
    DbGrid *m_grid = nullptr;
    std::optional<Choice> m_choice;
};
