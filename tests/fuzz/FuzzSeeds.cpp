// Writes the seed corpora of the fuzz targets: fuzz_seeds FOLDER
// Each seed is a valid file of its kind as the program writes it or as the tests build it.
#include "exchange/AccessFileBuilder.h"

#include "core/IniFile.h"
#include "db/Dataset.h"
#include "reports/ReportTemplate.h"
#include "widgets/DbGrid.h"
#include "widgets/LayoutStore.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QSplitter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

#if __has_include(<zip.h>)
#include <zip.h>
#endif

namespace {

// The output root, which main sets before any writer runs; the seeds of each target go to a
// subfolder named after that target.
QDir g_out;

// Creates the target subfolder when needed and exits with status 1 on a failed open or a short
// write, so a seed is never silently left out.
void save(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(g_out.filePath(target));
    QFile file(g_out.filePath(target + u'/' + name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Returns an empty array when the file cannot be opened, so a missing file becomes an empty seed
// rather than an error.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies every shipped .fr3 template unchanged, then writes one built template in which each of
// eight band types holds the same five objects.
void reportTemplates()
{
    const QDir shipped(QStringLiteral(CLINIC_SOURCE_DIR "/resources/rep"));
    for (const QString &name : shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        save(QStringLiteral("reporttemplate"), name, readAll(shipped.filePath(name)));

    // Every kind of object, band and attribute the writer knows, with a picture inside.
    using namespace reports;
    ReportTemplate report;
    report.page.landscape = true;
    report.page.leftMargin = 15;
    QImage logo(6, 4, QImage::Format_ARGB32);
    // The fill has alpha 128, so the embedded picture carries a partly transparent alpha channel.
    logo.fill(QColor(10, 120, 200, 128));
    const BandType types[] = {BandType::ReportTitle, BandType::PageHeader,
                              BandType::GroupHeader, BandType::MasterData,
                              BandType::DetailData,  BandType::GroupFooter,
                              BandType::Summary,     BandType::PageFooter};
    for (BandType type : types) {
        ReportBand band;
        band.type = type;
        band.name = ReportTemplate::bandTypeName(type) + QStringLiteral("1");
        band.height = 12.5;
        band.dataset = QStringLiteral("frxDBDatasetEdit");
        // Only the detail band gets master and detail fields, and only the group header gets a
        // condition, so each of those attributes appears once in the output.
        if (type == BandType::DetailData) {
            band.masterField = QStringLiteral("PatID");
            band.detailField = QStringLiteral("PatID");
        }
        if (type == BandType::GroupHeader)
            band.condition = QStringLiteral("[frxDBDatasetEdit.\"Date\"]");
        ReportObject text;
        text.name = QStringLiteral("Memo1");
        text.rect = QRectF(1, 2, 80, 6);
        // Non-Latin text mixing dataset field and [Page#] expressions, set right-to-left and
        // right-aligned, so the text object carries its style attributes.
        text.text = QStringLiteral("المريض: [frxDBDatasetPatients.\"FirstName\"] [Page#]");
        text.style.bold = true;
        text.style.direction = TextDirection::RightToLeft;
        text.style.hAlign = HAlign::Right;
        text.style.vAlign = VAlign::Center;
        text.autoHeight = true;
        text.frames = FrameLeft | FrameBottom;
        text.fill = QColor(QStringLiteral("#eeeeee"));
        ReportObject picture;
        picture.kind = ObjectKind::Picture;
        picture.name = QStringLiteral("Picture2");
        picture.rect = QRectF(100, 0, 30, 20);
        picture.image = logo;
        picture.keepAspect = false;
        ReportObject line;
        line.kind = ObjectKind::Line;
        line.rect = QRectF(0, 11, 190, 0);
        ReportObject box;
        box.kind = ObjectKind::Rectangle;
        box.rect = QRectF(0, 0, 190, 12);
        box.frameColor = Qt::red;
        ReportObject barcode;
        barcode.kind = ObjectKind::Barcode;
        barcode.name = QStringLiteral("BarCode1");
        barcode.rect = QRectF(140, 1, 40, 10);
        barcode.text = QStringLiteral("[frxDBDatasetPatients.\"PatNo\"]");
        barcode.showText = false;
        band.objects = {text, picture, line, box, barcode};
        report.bands.push_back(band);
    }
    save(QStringLiteral("reporttemplate"), QStringLiteral("every-object.fr3"), report.toXml());
}

// Builds a window that is never shown, with a three-column grid and a vertical splitter of two
// groups, and registers them with LayoutStore. It then changes widths, column states, sort,
// visibility and splitter sizes before saving, so the two files hold state that differs from the
// defaults.
void layoutFiles()
{
    QTemporaryDir dir;
    const auto rows = db::Dataset::makeMemoryTable(
        {QStringLiteral("Date"), QStringLiteral("Notes"), QStringLiteral("Dep")});
    QWidget window;
    auto *grid = new DbGrid(&window);
    grid->setColumns({GridColumn::of(QStringLiteral("Date"), {}, 90),
                      GridColumn::of(QStringLiteral("Notes"), {}, 200),
                      GridColumn::of(QStringLiteral("Dep"), {}, 70).hidden()});
    grid->setDataset(rows.get());
    auto *layout = new QVBoxLayout(&window);
    auto *top = new QGroupBox(&window);
    top->setObjectName(QStringLiteral("grpTop"));
    auto *splitter = new QSplitter(Qt::Vertical, &window);
    splitter->setObjectName(QStringLiteral("split"));
    auto *edit = new QGroupBox(splitter);
    edit->setObjectName(QStringLiteral("grpEdit"));
    auto *list = new QGroupBox(splitter);
    list->setObjectName(QStringLiteral("grpGrid"));
    layout->addWidget(top);
    layout->addWidget(splitter, 1);
    window.resize(400, 600);
    LayoutStore store(dir.path(), 1007, &window);
    store.setGrid(grid);
    store.setContainer(splitter);
    for (QWidget *group : {static_cast<QWidget *>(top), static_cast<QWidget *>(list),
                           static_cast<QWidget *>(edit)})
        store.addGroup(group);
    grid->applyColumnStates({{QStringLiteral("Dep"), 55, true},
                             {QStringLiteral("Date"), 120, false},
                             {QStringLiteral("Notes"), 150, true}});
    grid->sortBy(QStringLiteral("Date"), Qt::DescendingOrder);
    top->hide();
    splitter->setSizes({120, 300});
    QString error;
    // If either save fails, its error is printed and the run exits with 1; saveForm is not called
    // when saveGrid fails.
    if (!store.saveGrid(&error) || !store.saveForm(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    // The store writes into the temporary folder, so both files are copied out under fixed names
    // before that folder is removed.
    save(QStringLiteral("layoutfile"), QStringLiteral("1007.lt1"), readAll(store.gridFilePath()));
    save(QStringLiteral("layoutfile"), QStringLiteral("1007.lt2"), readAll(store.formFilePath()));
}

// Writes the settings seeds through IniFile so they are in the writer's own format, then adds
// hand-written files with other encodings and line ends.
void iniFiles()
{
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("Main.ini"));
    IniFile ini(main);
    ini.writeString(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("admin"));
    // A value with leading and trailing spaces, so the corpus holds one whose spaces a plain trim
    // would lose.
    ini.writeString(QStringLiteral("Login"), QStringLiteral("PassWord"), QStringLiteral(" pw "));
    ini.writeInteger(QStringLiteral("Login"), QStringLiteral("ChkSave"), 1);
    ini.writeInteger(QStringLiteral("Login"), QStringLiteral("ClinicID"), 2);
    ini.writeString(QStringLiteral("Login"), QStringLiteral("ClinicName"),
                    QStringLiteral("عيادة الأسنان"));
    ini.writeString(QStringLiteral("LookAndFeel"), QStringLiteral("SkinName"),
                    QStringLiteral("Office2010Blue"));
    ini.writeString(QStringLiteral("Viewer"), QStringLiteral("LibPath"),
                    QStringLiteral("D:\\Pics\\"));
    ini.writeBool(QStringLiteral("App"), QStringLiteral("TimeScal"), true);
    ini.writeInteger(QStringLiteral("App"), QStringLiteral("AppLingth"), 15);
    // Times and booleans go through the typed writers, so the text forms those writers store are
    // in the corpus.
    ini.writeTime(QStringLiteral("App"), QStringLiteral("OpenHour"), QTime(8, 30));
    ini.writeTime(QStringLiteral("App"), QStringLiteral("CloseHour"), QTime(17, 0));
    ini.writeInteger(QStringLiteral("Srch"), QStringLiteral("Cmb1"), 3);
    ini.writeString(QStringLiteral("Color"), QStringLiteral("Color0"), QStringLiteral("A2"));
    ini.writeString(QStringLiteral("Update"), QStringLiteral("version"), QStringLiteral("1.5"));
    save(QStringLiteral("inifile"), QStringLiteral("Main.ini"), readAll(main));

    const QString defs = dir.filePath(QStringLiteral("FDConnectionDefs.ini"));
    // Two separate IniFile objects each add one key, so the second write has to keep the key the
    // first one wrote.
    IniFile(defs).writeString(QStringLiteral("ConnectionDef1"), QStringLiteral("DriverID"),
                              QStringLiteral("SQLite"));
    IniFile(defs).writeString(QStringLiteral("ConnectionDef1"), QStringLiteral("Database"),
                              QStringLiteral("C:\\Clinic\\Data.db"));
    save(QStringLiteral("inifile"), QStringLiteral("FDConnectionDefs.ini"), readAll(defs));

    // As the previous version left them: Windows line ends, a code-page name, comments.
    save(QStringLiteral("inifile"), QStringLiteral("previous-version.ini"),
         QByteArray("; settings\r\n[Login]\r\nUserName=\xd3\xe3\xed\xd1\r\nChkSave = 0\r\n"
                    "\r\n[App]\r\nOpenHour=8:00:00 AM\r\nWorkTime=1"));
    // UTF-16 with its byte order mark, as Windows editors save; IniFile writes it back so.
    const QString utf16Path = dir.filePath(QStringLiteral("utf16.ini"));
    QFile utf16(utf16Path);
    utf16.open(QIODevice::WriteOnly);
    const QString utf16Text = QStringLiteral("[Login]\r\nUserName=سمير\r\n");
    // FF FE is the little-endian UTF-16 byte order mark; the code units follow as size()*2 raw
    // bytes.
    utf16.write("\xFF\xFE");
    utf16.write(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    utf16.close();
    // IniFile then adds a key to the hand-written file, so the seed is the file as the writer
    // leaves it.
    IniFile(utf16Path).writeInteger(QStringLiteral("Login"), QStringLiteral("ClinicID"), 3);
    save(QStringLiteral("inifile"), QStringLiteral("utf16.ini"), readAll(utf16Path));
    // A UTF-8 byte order mark, LF line ends, a quoted value and a ClinicID that is not a number.
    save(QStringLiteral("inifile"), QStringLiteral("bom.ini"),
         QByteArray("\xEF\xBB\xBF[Update]\nversion=\"2.0\"\n[Login]\nClinicID=abc\n"));
}

// names.txt lists entry names with parent steps, absolute and drive paths, backslashes, a trailing
// slash, a colon and non-ASCII bytes. The zip seeds are written only when the libzip header is
// available.
void updateArchives()
{
    save(QStringLiteral("updatearchive"), QStringLiteral("names.txt"),
         QByteArray("DentalClinic\nRep/1007.fr3\nRep\\00.fr3\nsub/\n./a/./b\n../Main.ini\n"
                    "/etc/passwd\nC:\\Windows\\x\nRep/../../x\nData.db:stream\n\xd9\x85.txt"));
#if __has_include(<zip.h>)
    // Three archives: one with a folder entry, a 1400-byte repeated entry and a stored entry; one
    // whose only entry climbs out with ../; and one holding Data.db and a journal beside a report.
    const QList<QList<std::pair<const char *, QByteArray>>> archives = {
        {{"DentalClinic", QByteArray("program").repeated(200)}, {"Rep/", QByteArray()},
         {"Rep/1007.fr3", QByteArray("<report/>")}, {"readme.txt", QByteArray("hello")}},
        {{"../Main.ini", QByteArray("[Update]\nversion=9\n")}},
        {{"Rep/new.fr3", QByteArray("<report/>")}, {"Data.db", QByteArray("not the records")},
         {"data.DB-journal", QByteArray("x")}},
    };
    QTemporaryDir dir;
    for (int i = 0; i < archives.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("update%1.zip").arg(i));
        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(path).constData(),
                                  ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto &[name, bytes] : archives[i]) {
            // A name ending in / is added as a folder entry with no data.
            if (QByteArray(name).endsWith('/')) {
                zip_dir_add(archive, name, ZIP_FL_ENC_UTF_8);
                continue;
            }
            // With freep 0, libzip does not free the buffer; the buffer belongs to archives and
            // stays alive until zip_close reads it.
            zip_source_t *source = zip_source_buffer(archive, bytes.constData(),
                                                     zip_uint64_t(bytes.size()), 0);
            const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
            // One entry stored, the others deflated, as update archives come both ways.
            if (QByteArray(name) == "readme.txt")
                zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        // zip_close writes the archive, and a failure exits with 1 before a partial file is
        // copied.
        if (zip_close(archive) != 0) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        save(QStringLiteral("updatearchive"), QStringLiteral("update%1.zip").arg(i),
             readAll(path));
    }
#endif
}

// Writes Jet4 and Jet3 samples, a damaged copy of each, and a Jet4 file with many long memo rows.
void accessFiles()
{
    save(QStringLiteral("accessfile"), QStringLiteral("jet4.mdb"),
         AccessFileBuilder::sample(AccessFileBuilder::Layout::Jet4));
    save(QStringLiteral("accessfile"), QStringLiteral("jet3.mdb"),
         AccessFileBuilder::sample(AccessFileBuilder::Layout::Jet3));

    // Regression inputs: a table definition that claims 65535 columns and names itself as its
    // next page, and rows that all point at one long text.
    for (const auto layout : {AccessFileBuilder::Layout::Jet3, AccessFileBuilder::Layout::Jet4}) {
        const bool wide = layout == AccessFileBuilder::Layout::Jet4;
        QByteArray bytes = AccessFileBuilder::sample(layout);
        // Offset of page 4, which is 16384 in Jet4 with 4096-byte pages and 8192 in Jet3 with
        // 2048-byte pages. For Jet4, bytes 16429 and 16430 become FF and byte 16388 becomes 4.
        const int page = 4 * (wide ? 4096 : 2048);
        bytes[page + (wide ? 45 : 25)] = char(0xFF);
        bytes[page + (wide ? 46 : 26)] = char(0xFF);
        bytes[page + 4] = 4;
        save(QStringLiteral("accessfile"),
             QStringLiteral("damaged-columns-jet%1.mdb").arg(wide ? 4 : 3), bytes);
    }
    AccessFileBuilder shared(AccessFileBuilder::Layout::Jet4);
    AccessFileBuilder::Table notes{QStringLiteral("Notes"),
                                   {{QStringLiteral("ID"), AccessFileBuilder::Long},
                                    {QStringLiteral("Notes"), AccessFileBuilder::Memo}},
                                   {}};
    // 600 rows, each with an 1800-character memo of a single repeated character.
    for (int i = 0; i < 600; ++i)
        notes.rows.append({i, QString(1800, QChar(0x0633))});
    shared.addTable(notes);
    save(QStringLiteral("accessfile"), QStringLiteral("damaged-shared-memo.mdb"), shared.bytes());
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication so the widgets in layoutFiles can be created without a display;
    // those widgets also need a QApplication rather than a QCoreApplication.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Usage is checked after the application is built and returns 2, which differs from the 1 of a
    // failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    g_out = QDir(QString::fromLocal8Bit(argv[1]));
    // The writers run in this order once g_out is set, and any failure exits before the summary
    // line.
    reportTemplates();
    layoutFiles();
    iniFiles();
    updateArchives();
    accessFiles();
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
