#pragma once

#include "PatientCardForm.h"

namespace db {
class StaleRowError;
}

// The patient card's one record: the patient the boxes show, read from the current row of the
// shared patient list, saved from the boxes and deleted with all the patient's rows.
//
//  - Whenever the list's current row moves, the boxes are filled from it (ReadRecord) and the
//    patient is stamped as the most recently selected. Typing not saved stays with the patient
//    it was typed for: once the move has ended the user is asked to save it, drop it or stay,
//    and staying brings the list back to the card's patient.
//  - "New Patientt" starts one unsaved row in the list with blank boxes and a proposed number.
//  - "Save" writes the boxes to the patient in the identifier box (an empty one inserts); an
//    update writes only the boxes typed over since the card read the patient, guarded by what
//    it read. When the stored patient no longer holds that, nothing is written, the user is
//    told what it holds now, the typing stays, and the patient is read again if the user says
//    so. After a save the boxes show the row as stored.
//  - "Delete" removes the patient with all its rows, and the card goes on with a new patient.
class PatientCardEditor : public PatientCardForm
{
    Q_OBJECT
public:
    explicit PatientCardEditor(TfrmGlobals &globals, QWidget *parent = nullptr);

    void ReadRecord();
    void NewRecord();
    // Inserts or updates the patient from the boxes; an update writes only the boxes typed over
    // since the card read the patient, over what it read. Throws PatientRecord::InputError,
    // db::StaleRowError (the patient was changed elsewhere meanwhile) or db::DbError; the
    // boxes keep what was typed either way.
    void SaveRecord();
    void DataSourcePatientsDataChange();

    void CmdNewClick();
    void CmdSaveClick();
    void CmdDeleteClick();
    void CmdDentalClick();

    // Before what would drop typing not saved on the card (what: said to the user): asks to
    // save it, drop it or stay. False when the user stays or the save failed.
    bool settleUnsavedEdits(const QString &what);
    bool isSaving() const { return CardSaving; }

protected:
    // The boxes differ from what the card last read, saved or started for its patient.
    bool hasUnsavedEdits() const;
    // SaveRecord, saying why when nothing was saved. False then.
    bool saveShowingWhy();

private:
    void rememberFilledBoxes() { m_filledBoxes = boxes(); }
    // The shared list's current row is the patient the card shows (or its new, unsaved row).
    bool listShowsCardPatient() const;
    // The list went to another patient while the card holds typing for its own: once the move
    // has ended, ask; the card follows the list or the list comes back to the card's patient.
    void settleMoveAway();
    void returnToCardPatient();
    // The save was refused as the patient changed or went elsewhere: says so, and reads the
    // card's patient again if the user asks.
    void settleStalePatient(const db::StaleRowError &error);
    void rereadCardPatient();
    void startNewPatient();
    void dropLeftNewPatient();

    bool CardSaving = false;
    bool m_dropQueued = false;
    bool m_settleQueued = false;
    bool m_settling = false;
    // The boxes as ReadRecord, NewRecord or a save last left them: what is not typing.
    PatientRecord::Boxes m_filledBoxes;
};
