/*
 * Test support for the chart tests. generatedDrawingFile writes the builder's drawing to a
 * temporary file once per test process. ChartFixture gives each test its own TestDatabase and
 * ScriptedPrompts, with helpers to add a patient, read the patient back as a ChartPatient and
 * build a ChartController on the generated drawing with a fixed today. Tests call addPatient first
 * and pass the returned id to controllerFor or planRows.
 */
#pragma once

#include "chart/ChartController.h"
#include "chart/drawing/ChartDrawingBuilder.h"

#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The generated drawing, written once per test run.
inline QString generatedDrawingFile()
{
    // Function-local statics keep the directory alive until the program ends, and the lambda runs
    // only on the first call, so later calls get the same path without a rebuild. A failed save
    // records a failure but the path is still returned.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("Data.idx"));
        ChartDrawing drawing = ChartDrawingBuilder::build();
        if (!drawing.SaveToFileold(file))
            ADD_FAILURE() << drawing.lastError().toStdString();
        return file;
    }();
    return path;
}

// A clinic database with one patient and a chart controller for that patient on the generated
// drawing; the day is fixed so that ages do not move with the calendar.
class ChartFixture : public ::testing::Test
{
protected:
    static QDate today() { return QDate(2024, 6, 1); }

    // PatNo is 700 plus a count kept per fixture, so the first patient added gets 701 and the
    // second 702. The id returned is the new row's lastInsertId.
    qlonglong addPatient(const QVariant &birthDay, const QString &first = QStringLiteral("Ann"),
                         const QString &last = QStringLiteral("Lee"))
    {
        db.conn().exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, BirthDay)"
                                      " Values (:No, :First, :Last, :Birth)"),
                       {{"No", 700 + ++m_patients}, {"First", first}, {"Last", last},
                        {"Birth", birthDay}});
        return db.conn().lastInsertId();
    }

    ChartPatient patient(qlonglong patId)
    {
        // Loads the single Patients row with that PatID and converts it.
        db::Dataset patients(&db.conn(), QStringLiteral("Select * From Patients Where PatID=:ID"));
        patients.setParam(QStringLiteral("ID"), patId);
        patients.open();
        return ChartPatient::fromDataset(patients);
    }

    std::unique_ptr<ChartController> controllerFor(qlonglong patId)
    {
        // The drawing file and the day are set before takePatient hands the patient to the
        // controller.
        auto c = std::make_unique<ChartController>(db.conn());
        c->setDrawingFile(generatedDrawingFile());
        c->setToday(today());
        c->takePatient(patient(patId));
        return c;
    }

    qlonglong planRows(qlonglong patId)
    {
        return db.conn().scalar(QStringLiteral("Select count(*) From PatPlans Where PatID=:P"),
                                {{"P", patId}}).toLongLong();
    }

    TestDatabase db;
    ScriptedPrompts prompts;

private:
    // Counts the patients added by this fixture, which numbers their PatNo.
    int m_patients = 0;
};
