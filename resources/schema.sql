-- The clinic database: every table and column the program reads or writes, and the view of
-- the patients' balances.
--
-- Conventions:
--  * every table has an integer identifier given by the database;
--  * dates are ISO text ("2024-05-31", or "2024-05-31 14:05:09.120" where a time is kept);
--  * money and quantities are REAL;
--  * flags are 0/1 and never Null: statements test them directly ("Where Posted",
--    "Where Not Flg", "ClrIndx=0"), and a Null would silently drop the row. A writer that
--    passes Null gets the default instead (NOT NULL ON CONFLICT REPLACE).

CREATE TABLE Patients (
    PatID INTEGER PRIMARY KEY AUTOINCREMENT,
    PatNo INTEGER,
    EditNo TEXT,
    FirstName TEXT,
    LastName TEXT,
    FatherName TEXT,
    MatherName TEXT,
    GrandFather TEXT,
    PatName TEXT,
    MainID INTEGER DEFAULT 0,
    Fax TEXT,
    Phone TEXT,
    Work TEXT,
    Address TEXT,
    PasNo TEXT,
    Notes TEXT,
    Sex TEXT,
    Country TEXT,
    FirstDR TEXT,
    TrDr TEXT,
    Sub2 TEXT,
    PatKind TEXT,
    BirthDay TEXT,
    FirstVisit TEXT,
    LastVisit TEXT,
    EndEdit INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    PicFileName TEXT,
    Date TEXT,
    City TEXT,
    Email TEXT,
    DrNo TEXT,
    VerNo INTEGER,
    verflg INTEGER,
    DispKind TEXT,
    Stat TEXT
);
CREATE INDEX PatientsByDate ON Patients (Date);
CREATE INDEX PatientsByPatNo ON Patients (PatNo);
CREATE INDEX PatientsByPatName ON Patients (PatName);

-- Treatment lines. ClrNDX is the treatment state: 0 owner, 1 other, 2 future plan 1, 3 old
-- (a closed period), 4 future plan 2, 5 future plan 3.
CREATE TABLE Edit (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PatID INTEGER,
    PatNo INTEGER,
    patname TEXT,
    Drno TEXT,
    Code TEXT,
    Date TEXT,
    Main TEXT,
    Sub1 TEXT,
    MainID INTEGER,
    Sub2 TEXT,
    Plan TEXT,
    Price REAL,
    Units REAL,
    DentCount INTEGER,
    TotalPrice REAL,
    TotalUnits REAL,
    Del REAL,
    DentName TEXT,
    FirstDentName TEXT,
    LastDentName TEXT,
    QurtOfCircle INTEGER DEFAULT 0,
    MatColor TEXT,
    MasterClr INTEGER,
    Clr INTEGER,
    Hclr INTEGER,
    TFClr INTEGER,
    TRClr INTEGER,
    ClrNDX INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    TfClrNDX INTEGER,
    TrClrNDX INTEGER,
    Hach INTEGER,
    Note TEXT,
    ObjectName TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    LeftTop TEXT,
    RightTop TEXT,
    RightBottom TEXT,
    LeftBottom TEXT,
    MedTop TEXT,
    RightMed TEXT,
    MedBottom TEXT,
    LeftMed TEXT,
    VerNo INTEGER,
    verflg INTEGER,
    DispKind TEXT
);
CREATE INDEX EditByPatient ON Edit (PatID, ClrNDX);
CREATE INDEX EditByDate ON Edit (Date);

-- The chart reads the 32 tooth values by position: they must stay columns 2 to 33.
CREATE TABLE PatPlans (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Dent11 INTEGER, Dent12 INTEGER, Dent13 INTEGER, Dent14 INTEGER,
    Dent15 INTEGER, Dent16 INTEGER, Dent17 INTEGER, Dent18 INTEGER,
    Dent21 INTEGER, Dent22 INTEGER, Dent23 INTEGER, Dent24 INTEGER,
    Dent25 INTEGER, Dent26 INTEGER, Dent27 INTEGER, Dent28 INTEGER,
    Dent31 INTEGER, Dent32 INTEGER, Dent33 INTEGER, Dent34 INTEGER,
    Dent35 INTEGER, Dent36 INTEGER, Dent37 INTEGER, Dent38 INTEGER,
    Dent41 INTEGER, Dent42 INTEGER, Dent43 INTEGER, Dent44 INTEGER,
    Dent45 INTEGER, Dent46 INTEGER, Dent47 INTEGER, Dent48 INTEGER,
    PatNo INTEGER,
    PatID INTEGER,
    PlanName TEXT,
    Date TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);
CREATE INDEX PatPlansByPatient ON PatPlans (PatID);

-- Age-banded default tooth sets, same tooth column order as PatPlans.
CREATE TABLE Plans (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Dent11 INTEGER, Dent12 INTEGER, Dent13 INTEGER, Dent14 INTEGER,
    Dent15 INTEGER, Dent16 INTEGER, Dent17 INTEGER, Dent18 INTEGER,
    Dent21 INTEGER, Dent22 INTEGER, Dent23 INTEGER, Dent24 INTEGER,
    Dent25 INTEGER, Dent26 INTEGER, Dent27 INTEGER, Dent28 INTEGER,
    Dent31 INTEGER, Dent32 INTEGER, Dent33 INTEGER, Dent34 INTEGER,
    Dent35 INTEGER, Dent36 INTEGER, Dent37 INTEGER, Dent38 INTEGER,
    Dent41 INTEGER, Dent42 INTEGER, Dent43 INTEGER, Dent44 INTEGER,
    Dent45 INTEGER, Dent46 INTEGER, Dent47 INTEGER, Dent48 INTEGER,
    FromAge INTEGER,
    ToAge INTEGER
);

-- The treatment catalogue, one row per item and price list; sub2 '' is the base list.
CREATE TABLE MainEdit (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MnuCode TEXT,
    No TEXT,
    Code TEXT,
    Price REAL,
    Units REAL,
    Main TEXT,
    sub1 TEXT,
    sub2 TEXT,
    VerNo INTEGER,
    VerFlg INTEGER,
    Color INTEGER,
    TFclr INTEGER,
    THclr INTEGER,
    Clr INTEGER,
    Hach INTEGER,
    DrNo TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);
CREATE INDEX MainEditByMenu ON MainEdit (MnuCode, sub2);
CREATE INDEX MainEditByItem ON MainEdit (Main, sub1);

CREATE TABLE SubEdit (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Code TEXT,
    MainEditName TEXT,
    SubEditName TEXT,
    Notes TEXT,
    VerNo INTEGER,
    VerFlg INTEGER,
    Clr INTEGER,
    Hach INTEGER,
    DrNo TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    MainId INTEGER
);
CREATE INDEX SubEditByCode ON SubEdit (Code);

CREATE TABLE MatClr (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MatClr TEXT
);

CREATE TABLE MainList (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PatID INTEGER
);
CREATE INDEX MainListByPatient ON MainList (PatID);

CREATE TABLE ToothInfo (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PatID INTEGER,
    PatNo INTEGER,
    PatName TEXT,
    DrNo TEXT,
    Sub2 TEXT,
    DispKind TEXT,
    Date TEXT,
    ToothNo TEXT,
    Canal1 TEXT,
    Canal2 TEXT,
    Canal3 TEXT,
    Canal4 TEXT,
    Canal1Note TEXT,
    Canal2Note TEXT,
    Canal3Note TEXT,
    Canal4Note TEXT,
    CanalCounts TEXT,
    Note TEXT,
    CountNote TEXT,
    MainID INTEGER
);
CREATE INDEX ToothInfoByPatient ON ToothInfo (PatID, ToothNo);

-- Health warnings; h1 to h15 are the conditions ticked on the form.
CREATE TABLE Helth (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PatID INTEGER,
    PatNo INTEGER,
    DrNo TEXT,
    patName TEXT,
    Date TEXT,
    h1 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h2 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h3 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h4 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h5 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h6 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h7 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h8 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h9 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h10 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h11 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h12 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h13 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h14 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    h15 INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Notes TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    MainID INTEGER,
    Sub2 TEXT,
    DispKind TEXT,
    Title TEXT,
    Note TEXT
);
CREATE INDEX HelthByPatient ON Helth (PatID, Date);

CREATE TABLE Notes (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    PatID INTEGER,
    PatNo INTEGER,
    PatName TEXT,
    DrNo TEXT,
    Date TEXT,
    Notes TEXT,
    Kind TEXT,
    VerNo INTEGER,
    verflg INTEGER,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);
CREATE INDEX NotesByPatient ON Notes (PatID, Date);

CREATE TABLE MainMed (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MedNo TEXT,
    MedName TEXT,
    MedCom TEXT,
    MedDesc TEXT,
    MedKind TEXT,
    MedNotes TEXT,
    VerNo INTEGER,
    verFlg INTEGER,
    DrNo TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    MainID INTEGER,
    PatNo INTEGER,
    PatName TEXT,
    Sub2 TEXT,
    DispKind TEXT,
    Date TEXT
);

CREATE TABLE MedHed (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ListID INTEGER,
    Notes TEXT,
    ListDate TEXT,
    Date TEXT,
    PatID INTEGER,
    PatName TEXT
);
CREATE INDEX MedHedByPatient ON MedHed (PatID);

CREATE TABLE Med (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ListID INTEGER,
    PatID INTEGER,
    PatNo INTEGER,
    PatName TEXT,
    DrNo TEXT,
    Date TEXT,
    ListDate TEXT,
    Code TEXT,
    MedName TEXT,
    MedDesc TEXT,
    Notes TEXT,
    DispKind TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    MainID INTEGER,
    Sub2 TEXT
);
CREATE INDEX MedByPatient ON Med (PatID);
CREATE INDEX MedByList ON Med (ListID);

-- Appointments as scheduler events; ResourceID is the clinic.
CREATE TABLE Tasks (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Caption TEXT,
    Location TEXT,
    Message TEXT,
    Type INTEGER,
    State INTEGER,
    Options INTEGER,
    LabelColor INTEGER,
    ParentID INTEGER,
    RecurrenceIndex INTEGER,
    ReminderMinutes INTEGER,
    Start TEXT,
    Finish TEXT,
    ActualStart TEXT,
    ActualFinish TEXT,
    ReminderDate TEXT,
    RecurrenceInfo BLOB,
    ResourceID INTEGER,
    SyncIDField TEXT,
    PatID INTEGER
);
CREATE INDEX TasksByStart ON Tasks (Start);
CREATE INDEX TasksByPatient ON Tasks (PatID);

CREATE TABLE Clinic (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ClinicName TEXT,
    ISDefoalt INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);

CREATE TABLE tblDoc (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    pr_id INTEGER,
    pr_parent INTEGER,
    pr_name TEXT,
    parent_name TEXT,
    FinalAccID INTEGER,
    FinalAcc TEXT,
    Address TEXT,
    Phone TEXT,
    Mobile TEXT,
    CoName TEXT,
    Email TEXT,
    Work TEXT,
    Catogary TEXT,
    Matbal TEXT,
    MatState TEXT
);
CREATE INDEX tblDocByParent ON tblDoc (pr_parent);

-- The cash ledger. MainID is the owner kind (0 patient or clinic entry, 10 laboratory,
-- 20 distributor); PatID is the owner within that kind.
CREATE TABLE Accounts (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Date TEXT,
    Date1 TEXT,
    Dep REAL,
    Wit REAL,
    Del REAL,
    No TEXT,
    Note TEXT,
    PatID INTEGER,
    MainID INTEGER DEFAULT 0,
    ClrIndx INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    AccName TEXT,
    PatName TEXT,
    DrNo TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Flg INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    DrID INTEGER,
    ClinicID INTEGER,
    PatNo INTEGER,
    verNo INTEGER,
    verflg INTEGER,
    Sub2 TEXT,
    DispKind TEXT
);
CREATE INDEX AccountsByOwner ON Accounts (PatID, MainID);
CREATE INDEX AccountsByDate ON Accounts (Date);

CREATE TABLE Acc (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    AccName TEXT,
    Date TEXT,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    flg INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    PatID INTEGER,
    PatNo INTEGER,
    Dep REAL,
    Note TEXT,
    VerNo INTEGER,
    verflg INTEGER,
    DrNo TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);

CREATE TABLE Labs (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    LabName TEXT,
    FullName TEXT,
    Phone TEXT,
    Mobile TEXT,
    Address TEXT,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    ClinicID INTEGER,
    DrID INTEGER
);

CREATE TABLE LabEdit (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    LabID INTEGER,
    LabName TEXT,
    MnuCode TEXT,
    Main TEXT,
    sub1 TEXT,
    sub2 TEXT,
    DentName TEXT,
    DrNo TEXT,
    Code TEXT,
    No INTEGER,
    VerNo INTEGER,
    VerFlg INTEGER,
    Color INTEGER,
    Clr INTEGER,
    TFclr INTEGER,
    THclr INTEGER,
    Hach INTEGER,
    Days INTEGER,
    Price REAL,
    Units REAL,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);
CREATE INDEX LabEditByLab ON LabEdit (LabID);
CREATE INDEX LabEditByItem ON LabEdit (Main, sub1);

CREATE TABLE Works (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    LabID INTEGER,
    labName TEXT,
    PatID INTEGER,
    PatNo INTEGER,
    name TEXT,
    EditID INTEGER,
    DentName TEXT,
    WrkText TEXT,
    DentCount INTEGER,
    UnitPrice REAL,
    LabPrice REAL,
    PatPrice REAL,
    Date TEXT,
    GetDate TEXT,
    Don INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    DayLater INTEGER,
    Note TEXT,
    Drno TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    verflg INTEGER,
    verno INTEGER
);
CREATE INDEX WorksByPatient ON Works (PatID);
CREATE INDEX WorksByLab ON Works (LabID, Date);
CREATE INDEX WorksByLine ON Works (EditID);

CREATE TABLE Orders (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    OrderName TEXT,
    FullName TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);

CREATE TABLE Mat (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    OrdID INTEGER,
    OrderName TEXT,
    MatNo TEXT,
    MatName TEXT,
    unit TEXT,
    rem TEXT,
    totIn REAL,
    totout REAL,
    Qnty REAL,
    UnitPrice REAL,
    Del REAL,
    TotPrice REAL,
    Date TEXT,
    ExpDate TEXT,
    Posted INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    VerNo INTEGER,
    VerFlg INTEGER,
    MainID INTEGER,
    PatNo INTEGER,
    DrNo TEXT,
    PatName TEXT,
    Sub2 TEXT,
    DispKind TEXT
);
CREATE INDEX MatByDistributor ON Mat (OrdID, Date);

CREATE TABLE TblUsers (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName TEXT,
    PassWord TEXT,
    GroupName TEXT,
    GroupID INTEGER,
    State INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);

CREATE TABLE TblUser (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER,
    FormID INTEGER,
    FormName TEXT,
    CanView INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanAdd INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanEdit INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanDelete INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanPrint INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanNotShare INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);
CREATE INDEX TblUserByUser ON TblUser (UserID, FormID);

-- Template rights copied for every new user (UserID 0).
CREATE TABLE tblPer (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserID INTEGER,
    FormID INTEGER,
    FormName TEXT,
    CanView INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanAdd INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanEdit INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanDelete INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanPrint INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    CanNotShare INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);

-- The clinic record: the program uses its first row.
CREATE TABLE TableSchool (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    SchoolName TEXT,
    SchoolManager TEXT,
    City TEXT,
    Address TEXT,
    Phone TEXT,
    Mobile TEXT,
    Email TEXT,
    Facebook TEXT,
    RaidName TEXT,
    SchoolLogo TEXT,
    ISCustSerial INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0
);

CREATE TABLE TableSentNumbers (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Kind INTEGER,
    Grade TEXT,
    Class TEXT,
    SMSMsg TEXT,
    DNumbers TEXT,
    ENumbers TEXT,
    ID1 INTEGER,
    Checked INTEGER NOT NULL ON CONFLICT REPLACE DEFAULT 0,
    SDATE TEXT,
    STIME TEXT,
    SenderName TEXT,
    SendDate TEXT,
    SendTime TEXT,
    Status TEXT,
    GuidNum TEXT,
    ContactName TEXT,
    ContactMobile TEXT,
    Number TEXT,
    UserID INTEGER
);

-- One row per patient with the balances of the open period, the closed period and in all,
-- counted as the patient statement counts them:
--  * treatments: TotalPrice of the patient's lines, open = state 0 (owner), closed = state 3
--    (old: what closing a period writes); lines of the other states (other doctor, future
--    plans) are owed by nobody yet and count in neither;
--  * payments (sumnetnew, netold): deposits plus discounts of the patient's ledger rows,
--    open = not posted (ClrIndx 0), closed = posted; laboratory and distributor rows that
--    happen to carry the same number (MainID 10, 20) are not the patient's money;
--  * balance = treatments - payments; "all" is open plus closed.
-- Each sum is a correlated sub-select over one patient's rows (indexed by PatID), so
-- "Where PatID=:PatID" reads one patient's rows only; total() gives 0 where there are none.
CREATE VIEW PatSumBal AS
SELECT PatID, PatNo, FirstName, LastName, FatherName, Fax, Phone, MainID,
       sumeditnew,
       sumnetnew,
       sumeditnew - sumnetnew AS balnew,
       sumeditold,
       netold,
       sumeditold - netold AS balold,
       sumeditnew + sumeditold AS sumeditall,
       sumnetnew + netold AS netall,
       (sumeditnew + sumeditold) - (sumnetnew + netold) AS balall
FROM (
    SELECT p.PatID, p.PatNo, p.FirstName, p.LastName, p.FatherName, p.Fax, p.Phone, p.MainID,
           (SELECT total(e.TotalPrice) FROM Edit e
             WHERE e.PatID = p.PatID AND e.ClrNDX = 0) AS sumeditnew,
           (SELECT total(e.TotalPrice) FROM Edit e
             WHERE e.PatID = p.PatID AND e.ClrNDX = 3) AS sumeditold,
           (SELECT total(coalesce(a.Dep, 0) + coalesce(a.Del, 0)) FROM Accounts a
             WHERE a.PatID = p.PatID AND coalesce(a.MainID, 0) NOT IN (10, 20)
               AND a.Posted = 0 AND a.ClrIndx = 0) AS sumnetnew,
           (SELECT total(coalesce(a.Dep, 0) + coalesce(a.Del, 0)) FROM Accounts a
             WHERE a.PatID = p.PatID AND coalesce(a.MainID, 0) NOT IN (10, 20)
               AND a.Posted = 1) AS netold
    FROM Patients p
);
