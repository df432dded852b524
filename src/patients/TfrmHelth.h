#pragma once

#include "db/Dataset.h"

#include <QWidget>
#include <memory>

class DbGrid;

// The general health window opened by the card's "G Helth": a grid of health rows with the
// fifteen flags, a name and a number box, "حفظ" and "إغلاق". Health rows are never written by
// the program, so the grid stands on a read-only table of its own that holds no rows and takes
// none, and "حفظ" does nothing; "إغلاق" and the window's own close button hide the window.
class TfrmHelth : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FormID = 1003;

    explicit TfrmHelth(QWidget *parent = nullptr);
    ~TfrmHelth() override;

    DbGrid *grid() const { return m_grid; }

private:
    std::unique_ptr<db::Dataset> m_rows;
    DbGrid *m_grid = nullptr;
};
