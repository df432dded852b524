#pragma once

// Window identifiers (FormID): the key of a user's rights rows, and the base name of some report
// templates and stored layout files. Named after the window class that carries them.
namespace WindowIds {

constexpr int TfrmPatientCard = 1001;
constexpr int TfrmPatAcc = 1002;
constexpr int TfrmHelth = 1003;
constexpr int TfrmAddPayment = 1004; // shared with the laboratory work-order editor
constexpr int TfrmAddLab = 1004;
constexpr int Tfrminfo = 1005;
constexpr int TfrmUserPer = 1006;
constexpr int TfrmAddNote = 1007;
constexpr int TfrmImport = 1008;
constexpr int TfrmDent = 2001;
constexpr int TfrmAddToothInfo = 2002;
constexpr int TfrmMainEdt = 2003;
constexpr int TfrmAppointment = 2004;
constexpr int TfrmAddTask = 2005;
constexpr int TfrmClinicAcc = 3001;
constexpr int TfrmMatAcc = 4001; // also the right that guards "Backup Data"
constexpr int TfrmLabAcc = 4002;
constexpr int TfrmLabEdit = 4003;
constexpr int TfrmMed = 5001;
constexpr int TfrmDayAcc = 6001;
constexpr int TfrmSumAcc = 6002; // shared with the patients' balance summary
constexpr int TfrmSumPat = 6002;
constexpr int TfrmAddDoc = 20016;
// The patient search, camera, messages and About windows have none and are never gated.
constexpr int None = 0;

// Every identifier that has rights rows, each once.
constexpr int all[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 2001, 2002, 2003,
                       2004, 2005, 3001, 4001, 4002, 4003, 5001, 6001, 6002, 20016};

} // namespace WindowIds
