/*
 * Provides a modal editor for a report template: a toolbar adds bands and objects, a canvas shows
 * them, and a stacked property panel edits the selected object or band. The add, remove and set
 * methods check band and object indices and end in changed(), which marks the template modified
 * and emits templateChanged. refreshPanel copies model values into the widgets while
 * m_updatingPanel is set, and applyPanel, connected to every widget signal, writes back only
 * values that differ, so a refresh never turns into an edit. Saving writes a copy in which objects
 * still holding the owner's runtime fills get their file contents back, and closing with unsaved
 * changes asks first.
 */
#include "ReportDesigner.h"

#include "DesignerCanvas.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "db/Dataset.h"
#include "widgets/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// The place of each band kind in the template, so an added band prints where it belongs.
int bandRank(BandType type)
{
    // Group and data bands share rank 2, so addBand puts a new one after every band of rank 2 or
    // lower; for bands ReportTitle, MasterData, PageFooter (ranks 0, 2, 4) a new GroupHeader goes
    // to index 2, before the footer.
    switch (type) {
    case BandType::ReportTitle: return 0;
    case BandType::PageHeader: return 1;
    case BandType::GroupHeader:
    case BandType::MasterData:
    case BandType::DetailData:
    case BandType::GroupFooter: return 2;
    case BandType::Summary: return 3;
    case BandType::PageFooter: return 4;
    }
    // Reached only for a value outside the listed kinds; such a band is placed with the data
    // bands.
    return 2;
}

QString kindPrefix(ObjectKind kind)
{
    // uniqueName appends a number to this prefix, giving names such as Memo1 or Shape3.
    switch (kind) {
    case ObjectKind::Text: return QStringLiteral("Memo");
    case ObjectKind::Picture: return QStringLiteral("Picture");
    case ObjectKind::Line: return QStringLiteral("Line");
    case ObjectKind::Rectangle: return QStringLiteral("Shape");
    case ObjectKind::Barcode: return QStringLiteral("Barcode");
    }
    return QStringLiteral("Object");
}

// The order in which the Add Band menu lists the band kinds.
const BandType kBandTypes[] = {BandType::ReportTitle, BandType::PageHeader, BandType::GroupHeader,
                               BandType::MasterData,  BandType::DetailData, BandType::GroupFooter,
                               BandType::Summary,     BandType::PageFooter};

} // namespace

ReportDesigner::ReportDesigner(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Report Designer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 800);

    auto *toolbar = new QToolBar(this);
    toolbar->addAction(tr("Save"), this, &ReportDesigner::saveWithMessage);
    toolbar->addAction(tr("Preview"), this, &ReportDesigner::showPreview);
    toolbar->addSeparator();
    struct AddAction {
        const char *text;
        ObjectKind kind;
        QSizeF size;
    };
    // Default sizes in millimetres; a line starts 60 wide and 0 high.
    const AddAction adds[] = {
        {"Text", ObjectKind::Text, {40, 6}},     {"Picture", ObjectKind::Picture, {30, 30}},
        {"Line", ObjectKind::Line, {60, 0}},     {"Rectangle", ObjectKind::Rectangle, {40, 20}},
        {"Barcode", ObjectKind::Barcode, {60, 15}},
    };
    for (const AddAction &a : adds) {
        toolbar->addAction(tr(a.text), this, [this, a] {
            // The target band is the selected object's band, else the selected band, else the
            // first band; with no bands at all a report title 20 mm high is made first.
            int band = m_selected.isValid() ? m_selected.band : m_selectedBand;
            if (band < 0 && !m_template.bands.empty())
                band = 0;
            if (band < 0)
                band = addBand(BandType::ReportTitle, 20);
            const ObjectRef ref = addObject(band, a.kind, QRectF(QPointF(2, 2), a.size));
            select(ref);
        });
    }
    toolbar->addSeparator();
    auto *bandMenu = new QMenu(this);
    for (BandType type : kBandTypes) {
        bandMenu->addAction(ReportTemplate::bandTypeName(type), this, [this, type] {
            // The new band is selected at once, so its properties show in the panel.
            selectBand(addBand(type));
        });
    }
    auto *addBandButton = new QToolButton(this);
    addBandButton->setText(tr("Add Band"));
    addBandButton->setMenu(bandMenu);
    addBandButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(addBandButton);
    toolbar->addAction(tr("Remove Band"), this, [this] {
        if (m_selectedBand >= 0)
            removeBand(m_selectedBand);
    });
    toolbar->addAction(tr("Delete"), this, [this] {
        if (m_selected.isValid())
            removeObject(m_selected);
    });

    m_canvas = new DesignerCanvas(this);
    auto *scroll = new QScrollArea(this);
    scroll->setBackgroundRole(QPalette::Dark);
    scroll->setWidget(m_canvas);

    // The property panel: nothing, an object, or a band.
    m_panel = new QStackedWidget(this);
    m_panel->setMinimumWidth(280);
    // Panel pages are added in the order 0 placeholder, 1 object, 2 band, the indices refreshPanel
    // switches between.
    m_panel->addWidget(new QLabel(tr("Select an object or a band."), this));

    auto *objectPage = new QWidget(this);
    auto *objectForm = new QFormLayout(objectPage);
    m_title = new QLabel(this);
    objectForm->addRow(m_title);
    m_name = new QLineEdit(this);
    objectForm->addRow(tr("Name"), m_name);
    m_text = new QPlainTextEdit(this);
    m_text->setToolTip(tr("Text with [Dataset.Field] expressions"));
    objectForm->addRow(tr("Text"), m_text);
    m_fontLabel = new QLabel(this);
    auto *fontButton = new QPushButton(tr("Font..."), this);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontLabel, 1);
    fontRow->addWidget(fontButton);
    objectForm->addRow(tr("Font"), fontRow);
    m_align = new QComboBox(this);
    // The item order is taken as the HAlign order: refreshPanel and applyPanel convert between the
    // index and the enum by casting.
    m_align->addItems({tr("Auto"), tr("Left"), tr("Right"), tr("Center"), tr("Justify")});
    objectForm->addRow(tr("Alignment"), m_align);
    m_direction = new QComboBox(this);
    // Likewise, the index converts to and from TextDirection.
    m_direction->addItems({tr("From the text"), tr("Left to right"), tr("Right to left")});
    objectForm->addRow(tr("Direction"), m_direction);
    m_autoHeight = new QCheckBox(tr("Stretch to fit the text"), this);
    objectForm->addRow(m_autoHeight);
    auto *pictureButton = new QPushButton(tr("Picture..."), this);
    objectForm->addRow(pictureButton);
    m_panel->addWidget(objectPage);

    auto *bandPage = new QWidget(this);
    auto *bandForm = new QFormLayout(bandPage);
    m_bandTitle = new QLabel(this);
    bandForm->addRow(m_bandTitle);
    m_bandHeight = new QDoubleSpinBox(this);
    m_bandHeight->setRange(0, 1000);
    m_bandHeight->setSuffix(QStringLiteral(" mm"));
    bandForm->addRow(tr("Height"), m_bandHeight);
    m_bandDataset = new QComboBox(this);
    m_bandDataset->setEditable(true);
    bandForm->addRow(tr("Dataset"), m_bandDataset);
    m_masterField = new QLineEdit(this);
    bandForm->addRow(tr("Master field"), m_masterField);
    m_detailField = new QLineEdit(this);
    bandForm->addRow(tr("Detail field"), m_detailField);
    m_condition = new QLineEdit(this);
    bandForm->addRow(tr("Group condition"), m_condition);
    m_panel->addWidget(bandPage);

    connect(fontButton, &QPushButton::clicked, this, &ReportDesigner::chooseFont);
    connect(pictureButton, &QPushButton::clicked, this, &ReportDesigner::choosePicture);
    connect(m_name, &QLineEdit::editingFinished, this, &ReportDesigner::applyPanel);
    // The text editor applies on every change; name and band fields apply only when editing
    // finishes.
    connect(m_text, &QPlainTextEdit::textChanged, this, &ReportDesigner::applyPanel);
    connect(m_align, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyPanel);
    connect(m_direction, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyPanel);
    connect(m_autoHeight, &QCheckBox::toggled, this, &ReportDesigner::applyPanel);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyPanel);
    connect(m_bandDataset, &QComboBox::currentTextChanged, this, &ReportDesigner::applyPanel);
    connect(m_masterField, &QLineEdit::editingFinished, this, &ReportDesigner::applyPanel);
    connect(m_detailField, &QLineEdit::editingFinished, this, &ReportDesigner::applyPanel);
    connect(m_condition, &QLineEdit::editingFinished, this, &ReportDesigner::applyPanel);

    auto *body = new QHBoxLayout;
    body->addWidget(scroll, 1);
    body->addWidget(m_panel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    layout->addLayout(body, 1);
    // Nothing is selected yet, so this shows the placeholder page.
    refreshPanel();
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::setReportTemplate(const ReportTemplate &reportTemplate,
                                       const QString &fileName)
{
    m_template = reportTemplate;
    m_fileName = fileName;
    // Fills belong to the previous template; setFilledObjects looks names up in m_template, so it
    // must be called after this.
    m_fills.clear();
    m_selected = {};
    m_selectedBand = -1;
    // Loading is not an edit, so closing right away asks nothing, though templateChanged still
    // fires.
    m_modified = false;
    const QString shortName = QFileInfo(fileName).fileName();
    setWindowTitle(fileName.isEmpty() ? tr("Report Designer")
                                      : tr("Report Designer - %1").arg(shortName));
    refreshPanel();
    Q_EMIT templateChanged();
}

void ReportDesigner::setDatasets(const QHash<QString, db::Dataset *> &datasets)
{
    m_datasets.clear();
    // Without blocking, clearing the combo would reach applyPanel and write an empty dataset into
    // a selected band.
    const QSignalBlocker block(m_bandDataset);
    m_bandDataset->clear();
    // The empty first item lets a band be left without a dataset.
    m_bandDataset->addItem(QString());
    for (auto it = datasets.cbegin(); it != datasets.cend(); ++it) {
        m_datasets.insert(it.key(), it.value());
        m_bandDataset->addItem(it.key());
    }
}

void ReportDesigner::changed()
{
    m_modified = true;
    Q_EMIT templateChanged();
}

int ReportDesigner::addBand(BandType type, double height)
{
    ReportBand band;
    band.type = type;
    band.height = height;
    // The suffix is the band count after insertion; with 3 bands a new page header gets the type's
    // name followed by 4.
    band.name = ReportTemplate::bandTypeName(type) + QString::number(m_template.bands.size() + 1);
    int index = int(m_template.bands.size());
    for (int i = 0; i < int(m_template.bands.size()); ++i) {
        if (bandRank(m_template.bands[size_t(i)].type) > bandRank(type)) {
            index = i;
            break;
        }
    }
    m_template.bands.insert(m_template.bands.begin() + index, std::move(band));
    // Inserting shifts the indices of later bands, so any stored band or object reference is
    // dropped rather than left pointing at another band.
    m_selected = {};
    m_selectedBand = -1;
    refreshPanel();
    changed();
    return index;
}

void ReportDesigner::removeBand(int band)
{
    if (band < 0 || band >= int(m_template.bands.size()))
        return;
    // Erasing shifts later band indices, so the selection is cleared for the same reason as in
    // addBand.
    m_template.bands.erase(m_template.bands.begin() + band);
    m_selected = {};
    m_selectedBand = -1;
    refreshPanel();
    changed();
}

void ReportDesigner::setBandDataset(int band, const QString &dataset)
{
    if (band < 0 || band >= int(m_template.bands.size()))
        return;
    m_template.bands[size_t(band)].dataset = dataset;
    changed();
}

void ReportDesigner::setBandHeight(int band, double height)
{
    if (band < 0 || band >= int(m_template.bands.size()))
        return;
    // Negative heights are clamped to zero.
    m_template.bands[size_t(band)].height = qMax(0.0, height);
    changed();
}

void ReportDesigner::setBandLink(int band, const QString &masterField, const QString &detailField)
{
    if (band < 0 || band >= int(m_template.bands.size()))
        return;
    m_template.bands[size_t(band)].masterField = masterField;
    m_template.bands[size_t(band)].detailField = detailField;
    changed();
}

void ReportDesigner::setBandCondition(int band, const QString &condition)
{
    if (band < 0 || band >= int(m_template.bands.size()))
        return;
    m_template.bands[size_t(band)].condition = condition;
    changed();
}

QString ReportDesigner::uniqueName(ObjectKind kind) const
{
    const QString prefix = kindPrefix(kind);
    // Tries Memo1, Memo2 and so on, returning the first name findObject does not find in the
    // template.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!m_template.findObject(name))
            return name;
    }
}

ReportDesigner::ObjectRef ReportDesigner::addObject(int band, ObjectKind kind, const QRectF &rect)
{
    if (band < 0 || band >= int(m_template.bands.size()))
        return {};
    ReportObject o;
    o.kind = kind;
    o.name = uniqueName(kind);
    o.rect = rect;
    // A new text object shows its own name as its text; a new barcode starts with a fixed digit
    // string.
    if (kind == ObjectKind::Text)
        o.text = o.name;
    if (kind == ObjectKind::Barcode)
        o.text = QStringLiteral("12345");
    auto &objects = m_template.bands[size_t(band)].objects;
    objects.push_back(std::move(o));
    changed();
    // The new object is the band's last, so its index is the size less one.
    return {band, int(objects.size()) - 1};
}

ReportObject *ReportDesigner::mutableObject(const ObjectRef &ref)
{
    if (ref.band < 0 || ref.band >= int(m_template.bands.size()))
        return nullptr;
    auto &objects = m_template.bands[size_t(ref.band)].objects;
    if (ref.object < 0 || ref.object >= int(objects.size()))
        return nullptr;
    return &objects[size_t(ref.object)];
}

const ReportObject *ReportDesigner::object(const ObjectRef &ref) const
{
    // Reuses the bounds checks of mutableObject; an out-of-range reference gives null.
    return const_cast<ReportDesigner *>(this)->mutableObject(ref);
}

void ReportDesigner::removeObject(const ObjectRef &ref)
{
    // The reference is checked before the erase uses its indices directly.
    if (!mutableObject(ref))
        return;
    auto &objects = m_template.bands[size_t(ref.band)].objects;
    objects.erase(objects.begin() + ref.object);
    if (m_selected == ref)
        m_selected = {};
    refreshPanel();
    changed();
}

void ReportDesigner::moveObject(const ObjectRef &ref, const QPointF &topLeft)
{
    if (ReportObject *o = mutableObject(ref)) {
        o->rect.moveTopLeft(topLeft);
        changed();
    }
}

void ReportDesigner::resizeObject(const ObjectRef &ref, const QSizeF &size)
{
    if (ReportObject *o = mutableObject(ref)) {
        // Lines keep a zero height or width; boxes keep at least a millimetre.
        const double minimum = o->kind == ObjectKind::Line ? 0.0 : 1.0;
        o->rect.setSize(QSizeF(qMax(minimum, size.width()), qMax(minimum, size.height())));
        changed();
    }
}

void ReportDesigner::setObjectText(const ObjectRef &ref, const QString &text)
{
    if (ReportObject *o = mutableObject(ref)) {
        o->text = text;
        changed();
    }
}

void ReportDesigner::setObjectStyle(const ObjectRef &ref, const TextStyle &style)
{
    if (ReportObject *o = mutableObject(ref)) {
        o->style = style;
        // The panel is refreshed only when the edited object is the one shown, so the font label
        // follows a change made in the font dialog.
        if (ref == m_selected)
            refreshPanel();
        changed();
    }
}

void ReportDesigner::setObjectName(const ObjectRef &ref, const QString &name)
{
    ReportObject *o = mutableObject(ref);
    const ReportObject *same = m_template.findObject(name);
    // Rejected when the reference is invalid, the name is blank after trimming, or another object
    // already bears it; renaming an object to its own name passes because findObject returns that
    // same object.
    if (!o || name.trimmed().isEmpty() || (same && same != o))
        return;
    o->name = name.trimmed();
    changed();
}

void ReportDesigner::setObjectAutoHeight(const ObjectRef &ref, bool autoHeight)
{
    if (ReportObject *o = mutableObject(ref)) {
        o->autoHeight = autoHeight;
        changed();
    }
}

bool ReportDesigner::setObjectPicture(const ObjectRef &ref, const QString &file)
{
    ReportObject *o = mutableObject(ref);
    // The file is read before the checks; on failure nothing changes and false is returned.
    const QImage image(file);
    if (!o || o->kind != ObjectKind::Picture || image.isNull())
        return false;
    o->image = image;
    // The object's file field is cleared, leaving the loaded image as what it holds.
    o->file.clear();
    changed();
    return true;
}

void ReportDesigner::select(const ObjectRef &ref)
{
    // An invalid reference clears the selection; selecting an object also selects its band, so
    // Remove Band then acts on that band.
    m_selected = mutableObject(ref) ? ref : ObjectRef();
    m_selectedBand = m_selected.isValid() ? ref.band : -1;
    refreshPanel();
    m_canvas->update();
}

void ReportDesigner::selectBand(int band)
{
    m_selected = {};
    m_selectedBand = band >= 0 && band < int(m_template.bands.size()) ? band : -1;
    refreshPanel();
    m_canvas->update();
}

void ReportDesigner::refreshPanel()
{
    // Setting widget values fires the signals connected to applyPanel; this flag makes applyPanel
    // return, so half-updated widgets are not written back.
    m_updatingPanel = true;
    if (const ReportObject *o = object(m_selected)) {
        m_panel->setCurrentIndex(1);
        m_title->setText(ReportTemplate::objectKindName(o->kind));
        m_name->setText(o->name);
        // Setting equal text again would still replace the editor's content, resetting its cursor.
        if (m_text->toPlainText() != o->text)
            m_text->setPlainText(o->text);
        m_text->setEnabled(o->isTextual());
        m_fontLabel->setText(QStringLiteral("%1, %2 pt").arg(o->style.fontFamily)
                                 .arg(o->style.fontSize));
        m_align->setCurrentIndex(int(o->style.hAlign));
        m_direction->setCurrentIndex(int(o->style.direction));
        m_autoHeight->setChecked(o->autoHeight);
    } else if (m_selectedBand >= 0) {
        // m_selectedBand is always in range here: selectBand checks it, and addBand and removeBand
        // reset it.
        const ReportBand &band = m_template.bands[size_t(m_selectedBand)];
        m_panel->setCurrentIndex(2);
        m_bandTitle->setText(ReportTemplate::bandTypeName(band.type));
        m_bandHeight->setValue(band.height);
        m_bandDataset->setCurrentText(band.dataset);
        m_masterField->setText(band.masterField);
        m_detailField->setText(band.detailField);
        m_condition->setText(band.condition);
    } else {
        m_panel->setCurrentIndex(0);
    }
    m_updatingPanel = false;
}

void ReportDesigner::applyPanel()
{
    if (m_updatingPanel)
        return;
    if (ReportObject *o = mutableObject(m_selected)) {
        // setObjectName may refuse the name; the field then keeps the refused text until the panel
        // is next refreshed.
        if (m_name->text() != o->name)
            setObjectName(m_selected, m_name->text());
        if (o->isTextual() && m_text->toPlainText() != o->text)
            setObjectText(m_selected, m_text->toPlainText());
        TextStyle style = o->style;
        style.hAlign = HAlign(m_align->currentIndex());
        style.direction = TextDirection(m_direction->currentIndex());
        if (style.hAlign != o->style.hAlign || style.direction != o->style.direction) {
            // The style is written directly, skipping the panel refresh setObjectStyle performs
            // for the selected object while the panel's values are still being read.
            o->style = style;
            changed();
        }
        if (m_autoHeight->isChecked() != o->autoHeight)
            setObjectAutoHeight(m_selected, m_autoHeight->isChecked());
    } else if (m_selectedBand >= 0) {
        const ReportBand &band = m_template.bands[size_t(m_selectedBand)];
        // Adding 1 to both sides avoids comparing against zero, where qFuzzyCompare does not work;
        // heights 0 and 0 compare as 1 and 1.
        if (!qFuzzyCompare(band.height + 1, m_bandHeight->value() + 1))
            setBandHeight(m_selectedBand, m_bandHeight->value());
        if (band.dataset != m_bandDataset->currentText())
            setBandDataset(m_selectedBand, m_bandDataset->currentText());
        if (band.masterField != m_masterField->text() || band.detailField != m_detailField->text())
            setBandLink(m_selectedBand, m_masterField->text(), m_detailField->text());
        if (band.condition != m_condition->text())
            setBandCondition(m_selectedBand, m_condition->text());
    }
}

void ReportDesigner::chooseFont()
{
    const ReportObject *o = object(m_selected);
    if (!o)
        return;
    // Only family, size, bold, italic and underline go to the dialog and come back; the other
    // style fields are kept from the object.
    QFont current(o->style.fontFamily);
    current.setPointSizeF(o->style.fontSize);
    current.setBold(o->style.bold);
    current.setItalic(o->style.italic);
    current.setUnderline(o->style.underline);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current, this);
    if (!ok)
        return;
    TextStyle style = o->style;
    style.fontFamily = font.family();
    style.fontSize = font.pointSizeF();
    style.bold = font.bold();
    style.italic = font.italic();
    style.underline = font.underline();
    setObjectStyle(m_selected, style);
}

void ReportDesigner::choosePicture()
{
    const ReportObject *o = object(m_selected);
    if (!o || o->kind != ObjectKind::Picture)
        return;
    // An empty file name means the dialog was cancelled, so no message is shown.
    const QString file = Prompts::instance().openFileName(
        this, tr("Picture"), QString(), tr("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (!file.isEmpty() && !setObjectPicture(m_selected, file))
        Prompts::instance().message(this, tr("The picture could not be read."), windowTitle(),
                                    Prompts::Icon::Warning);
}

PreparedReport ReportDesigner::prepare() const
{
    QHash<QString, db::Dataset *> datasets;
    // Destroyed datasets are skipped as in Report::datasets, and the base folder comes from the
    // file name, so the preview matches the owner's output.
    for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it) {
        if (it.value())
            datasets.insert(it.key(), it.value().data());
    }
    const QString baseDir = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
    return ReportEngine(m_template, datasets, baseDir).run();
}

void ReportDesigner::showPreview()
{
    // Previews the template as edited, saved or not.
    ReportPreview preview(prepare(), this);
    preview.exec();
}

void ReportDesigner::setFilledObjects(const std::vector<ReportObject> &asInFile)
{
    // Pairs each object's form as loaded from the file with its current filled form; names no
    // longer in the template are skipped.
    m_fills.clear();
    for (const ReportObject &original : asInFile) {
        if (const ReportObject *shown = m_template.findObject(original.name))
            m_fills.push_back({original, *shown});
    }
}

bool ReportDesigner::save(QString *error)
{
    if (m_fileName.isEmpty()) {
        if (error)
            *error = tr("The report has no file name.");
        return false;
    }
    return saveAs(m_fileName, error);
}

bool ReportDesigner::saveAs(const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath creates every missing folder on the path, so a template whose folder does not exist
    // yet can still be saved.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = tr("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // A copy is saved, so the designer's own template keeps the fills for further previews.
    ReportTemplate toSave = m_template;
    for (const Fill &fill : m_fills) {
        ReportObject *o = toSave.findObject(fill.asInFile.name);
        // An object counts as untouched when kind, text, file and image all equal the filled
        // values; Picture2 filled with a logo and left alone is saved with its file image, but a
        // picture chosen in the designer is saved as chosen.
        const bool untouched = o && o->kind == fill.filled.kind && o->text == fill.filled.text
                               && o->file == fill.filled.file && o->image == fill.filled.image;
        if (untouched) {
            o->text = fill.asInFile.text;
            o->file = fill.asInFile.file;
            o->image = fill.asInFile.image;
        }
    }
    if (!toSave.saveToFile(path, error))
        return false;
    // The path is remembered and the modified flag cleared, so closing afterwards asks nothing.
    m_fileName = path;
    m_modified = false;
    return true;
}

bool ReportDesigner::saveWithMessage()
{
    QString path = m_fileName;
    // With no file name the user is asked for one; cancelling returns false without a message.
    if (path.isEmpty()) {
        path = Prompts::instance().saveFileName(this, tr("Save Report"), QString(),
                                                tr("Reports (*.fr3)"));
        if (path.isEmpty())
            return false;
    }
    QString error;
    if (!saveAs(path, &error)) {
        Prompts::instance().message(this, error, windowTitle(), Prompts::Icon::Critical);
        return false;
    }
    return true;
}

void ReportDesigner::reject()
{
    // QDialog calls reject when the window is closed or Escape is pressed, so every way out passes
    // this check.
    if (m_modified) {
        const QString name = m_fileName.isEmpty() ? tr("the new report")
                                                  : QFileInfo(m_fileName).fileName();
        switch (Prompts::instance().askSave(this, tr("Save the changes to %1?").arg(name),
                                            windowTitle())) {
        case Prompts::SaveChoice::Save:
            // A failed or cancelled save keeps the dialog open, so the changes are not lost.
            if (!saveWithMessage())
                return;
            break;
        case Prompts::SaveChoice::Discard:
            break;
        case Prompts::SaveChoice::Cancel:
            return;
        }
    }
    QDialog::reject();
}

} // namespace reports
