#pragma once

#include "AccountFrame.h"
#include "ClinicSummary.h"

#include "db/Dataset.h"


class DbGrid;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace reports {
class Report;
}

// "Summary Account": the clinic's money over the whole database in six result lists (all
// time, per year or per month), beside the clinic's totals and balances of a period and a
// doctor. It reads only.
class TfrmSumAcc : public AccountFrame
{
    Q_OBJECT
public:
    static constexpr int FormID = 6002;
    static constexpr ReportCommands kReport{"Print Report", "CmdPrint", "Repor Design ",
                                            "CmdDesign"};

    explicit TfrmSumAcc(QWidget *parent = nullptr);

    void DoSum();
    void CmdPrintClick();
    void CmdDesignClick();

    SummaryGrouping grouping() const;
    db::Dataset &result(SummaryResult which);
    DbGrid *grid(SummaryResult which) const;
    // The template "Repor Design " opens: PatAcc.fr3 until the first print, then Archive.fr3.
    QString designTemplate() const { return m_template; }
    static QString templatePath(const QString &fileName);

    db::Dataset FDQueryDep;
    db::Dataset FDQueryEdit;
    db::Dataset FDQueryLab;
    db::Dataset FDQueryLabDep;
    db::Dataset FDQueryMat;
    db::Dataset FDQueryMatWit;

    QRadioButton *OptAll = nullptr;
    QRadioButton *OptYear = nullptr;
    QRadioButton *OptMonth = nullptr;
    QComboBox *CmbPlan = nullptr;
    QPushButton *CmdPrint = nullptr;
    QPushButton *CmdDesign = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    // The report with its datasets and, after loading, the current patient's name in Memo0.
    void prepareReport(reports::Report &report, const QString &fileName);

    db::Connection &m_conn;
    std::vector<DbGrid *> m_grids;
    QString m_template;
};
