/*
 * Holds one chart drawing along with the shapes that are selected, hot or being resized, and turns
 * canvas mouse input into selecting, moving and resizing. It emits changed after each edit so
 * views repaint. Positions arrive as displayed points, scaled by the zoom, and hit tests and moves
 * divide by the zoom to reach drawing units. LoadFromFile reuses a copy of the last drawing read
 * while the file still holds the same bytes. The selection, hot and sizing pointers point into
 * MyShapes, so replacing or deleting shapes clears them first.
 */
#include "CanvasModel.h"

#include "chart/drawing/ShapeGeometry.h"

#include "chart/file/ChartFileError.h"

#include <QFile>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace {

// The drawing last read from a file, with the bytes it was read from. The chart is built anew
// for every patient from the same file: a copy of this is taken while the file still holds
// those bytes. The copy shares the pictures, so their painted forms are worked out only once.
struct ReadDrawing
{
    QByteArray bytes;
    ChartDrawing drawing;
};

// A single cache shared by every CanvasModel, empty until a read is kept.
std::optional<ReadDrawing> &lastRead()
{
    static std::optional<ReadDrawing> read;
    return read;
}

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A copy of every stored field and of each shape; none when a shape cannot be copied.
std::optional<ChartDrawing> copyOf(const ChartDrawing &source)
{
    ChartDrawing copy;
    copy.FDiskFileVersion = source.FDiskFileVersion;
    copy.ColorOfBackGround = source.ColorOfBackGround;
    copy.Width = source.Width;
    copy.Height = source.Height;
    copy.TheUNIT = source.TheUNIT;
    copy.BkBitmap = source.BkBitmap;
    copy.BkBitmapMode = source.BkBitmapMode;
    copy.Ratio = source.Ratio;
    copy.Tag = source.Tag;
    copy.UserData = source.UserData;
    copy.MyLayers = source.MyLayers;
    copy.CurrentLayerId = source.CurrentLayerId;
    copy.NextShapeId = source.NextShapeId;
    copy.NextLayerId = source.NextLayerId;
    copy.IsLoading = source.IsLoading;
    copy.Global_Changed = source.Global_Changed;
    copy.Zoom = source.Zoom;
    copy.CurrentSettings = source.CurrentSettings;
    copy.MyShapes.reserve(source.MyShapes.size());
    for (const auto &shape : source.MyShapes) {
        // A shape that clone cannot copy drops the whole copy, and the caller then reads the file
        // instead.
        std::unique_ptr<TMyShape> made = ShapeGeometry::clone(*shape);
        if (!made)
            return std::nullopt;
        copy.MyShapes.push_back(std::move(made));
    }
    return copy;
}

} // namespace

CanvasModel::CanvasModel(QObject *parent) : QObject(parent) {}

CanvasModel::~CanvasModel() = default;

bool CanvasModel::LoadFromFile(const QString &fileName, QString *error)
{
    const QByteArray before = fileBytes(fileName);
    std::optional<ReadDrawing> &last = lastRead();
    // When the bytes match, the model gets a fresh copy, so shapes edited here never change the
    // cached ones. A failed copy falls through to a normal read.
    if (last && !before.isEmpty() && last->bytes == before) {
        if (std::optional<ChartDrawing> copy = copyOf(last->drawing)) {
            setDrawing(std::move(*copy));
            return true;
        }
    }
    ChartDrawing fresh;
    bool ok = false;
    try {
        ok = fresh.LoadFromFile(fileName);
    } catch (const ChartFileError &e) {
        if (error)
            *error = e.reason();
        return false;
    }
    if (!ok) {
        if (error)
            *error = fresh.lastError();
        return false;
    }
    // Kept only when the file held the same bytes before and after the read.
    last.reset();
    if (!before.isEmpty() && fileBytes(fileName) == before) {
        // The cache takes its own copy, since fresh is moved into the model next.
        if (std::optional<ChartDrawing> copy = copyOf(fresh))
            last = ReadDrawing{before, std::move(*copy)};
    }
    setDrawing(std::move(fresh));
    return true;
}

// Pointers into the old shapes would dangle, so the selection, hot shape and drag are reset before
// the swap.
void CanvasModel::setDrawing(ChartDrawing drawing)
{
    m_selection.clear();
    m_hot = nullptr;
    m_sizing = nullptr;
    m_drag = Drag::None;
    m_drawing = std::move(drawing);
    Q_EMIT changed();
}

void CanvasModel::SetZoom(double factor)
{
    // Written this way so that NaN is refused along with zero and negative factors.
    if (!(factor > 0))
        return;
    m_zoom = factor;
    Q_EMIT changed();
}

TMyShape *CanvasModel::GetShapeByName(const QString &name) const
{
    for (const auto &shape : m_drawing.MyShapes) {
        if (shape->Name == name)
            return shape.get();
    }
    return nullptr;
}

qint32 CanvasModel::GetLayerIdByName(const QString &name) const
{
    for (const LayerRec &layer : m_drawing.MyLayers) {
        if (layer.LayerName == name)
            return layer.LayerId;
    }
    return -1;
}

// Every layer with that name is hidden, not only the first. When nothing matches, nothing changes
// and no signal is emitted.
void CanvasModel::InVisibleLayerByName(const QString &name)
{
    bool hidden = false;
    for (LayerRec &layer : m_drawing.MyLayers) {
        if (layer.LayerName == name) {
            layer.Visible = false;
            hidden = true;
        }
    }
    if (!hidden)
        return;
    // Nothing on a hidden layer stays selected or hot.
    m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                     [this](TMyShape *s) { return !isLayerVisible(s->LayerID); }),
                      m_selection.end());
    if (m_hot && !isLayerVisible(m_hot->LayerID))
        m_hot = nullptr;
    Q_EMIT changed();
}

bool CanvasModel::isLayerVisible(qint32 layerId) const
{
    const LayerRec *layer = m_drawing.layerById(layerId);
    return layer && layer->Visible;
}

TMyShape *CanvasModel::GetSelectedShape() const
{
    // Null when nothing, or more than one shape, is selected.
    return m_selection.size() == 1 ? m_selection.first() : nullptr;
}

TMyShape *CanvasModel::shapeById(quint32 shapeId) const
{
    for (const auto &shape : m_drawing.MyShapes) {
        if (shape->ShapeId == shapeId)
            return shape.get();
    }
    return nullptr;
}

// With clear set, an unknown id still empties the selection. A shape already selected is not added
// twice.
void CanvasModel::SelectShapeByCode(quint32 shapeId, bool clear)
{
    TMyShape *shape = shapeById(shapeId);
    if (clear)
        m_selection.clear();
    if (shape && !m_selection.contains(shape))
        m_selection.append(shape);
    Q_EMIT changed();
}

void CanvasModel::DeSelectedAllShapesByCode()
{
    m_selection.clear();
    Q_EMIT changed();
}

void CanvasModel::SelectAllShapesByLayerId(qint32 layerId)
{
    for (const auto &shape : m_drawing.MyShapes) {
        if (shape->LayerID == layerId && !m_selection.contains(shape.get()))
            m_selection.append(shape.get());
    }
    Q_EMIT changed();
}

bool CanvasModel::DeleteSelectedShapes()
{
    // A single locked shape refuses the whole delete: nothing is removed and the selection stays.
    if (std::any_of(m_selection.begin(), m_selection.end(),
                    [](const TMyShape *s) { return s->isLocked(); }))
        return false;
    // The addresses are kept because the selection is cleared before the shapes are destroyed.
    // forget only compares them with the hot and sizing pointers.
    const QList<TMyShape *> doomed = m_selection;
    m_selection.clear();
    auto &shapes = m_drawing.MyShapes;
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                                [&doomed](const std::unique_ptr<TMyShape> &s) {
                                    return doomed.contains(s.get());
                                }),
                 shapes.end());
    for (const TMyShape *shape : doomed)
        forget(shape);
    Q_EMIT changed();
    return true;
}

void CanvasModel::forget(const TMyShape *shape)
{
    if (m_hot == shape)
        m_hot = nullptr;
    if (m_sizing == shape) {
        m_sizing = nullptr;
        m_drag = Drag::None;
    }
}

void CanvasModel::Copy()
{
    m_copyBuffer.clear();
    for (const TMyShape *shape : m_selection) {
        if (auto copy = ShapeGeometry::clone(*shape))
            m_copyBuffer.push_back(std::move(copy));
    }
}

void CanvasModel::Paste()
{
    // Each paste clones the buffer again, so two pastes make two independent sets, and the new
    // shapes become the selection.
    m_selection.clear();
    for (const auto &source : m_copyBuffer) {
        std::unique_ptr<TMyShape> copy = ShapeGeometry::clone(*source);
        // Copies land on the current layer under new ids from NextShapeId. They drop the parent,
        // child and link numbers that named the originals' relatives.
        copy->LayerID = m_drawing.CurrentLayerId;
        copy->ShapeId = quint32(m_drawing.NextShapeId++);
        copy->ShapeNo = copy->ShapeId;
        copy->ParentShapeNo = -1;
        copy->ChildShapesNo.clear();
        copy->LinkShapesNo.clear();
        ShapeGeometry::moveBy(*copy, QPointF(pasteOffset, pasteOffset));
        m_selection.append(copy.get());
        m_drawing.MyShapes.push_back(std::move(copy));
    }
    m_drawing.Global_Changed = true;
    Q_EMIT changed();
}

void CanvasModel::Move(TMyShape *shape, double dx, double dy)
{
    if (!shape || shape->isLocked())
        return;
    // dx and dy are displayed distances, so at zoom 2 a move of 10, 4 shifts the shape by 5, 2.
    ShapeGeometry::moveBy(*shape, QPointF(dx, dy) / m_zoom);
    Q_EMIT changed();
}

void CanvasModel::SizeShape(TMyShape *shape, int handle, QPointF point)
{
    if (!shape)
        return;
    ShapeGeometry::setHandle(*shape, handle, toDrawing(point));
    Q_EMIT changed();
}

QPointF CanvasModel::GetPointInZoom(const TMyShape *shape, int handle) const
{
    if (!shape)
        return QPointF();
    // The reverse of Move's scaling: a handle at 30, 12 at zoom 1.5 is reported at 45, 18.
    return ShapeGeometry::handlePoint(*shape, handle) * m_zoom;
}

void CanvasModel::PrintPreview(const QList<qint32> &layerIds, double scale, QImage &picture) const
{
    // A null picture is sized from the drawing at this scale, at least one pixel each way. A
    // supplied picture keeps its own size.
    if (picture.isNull()) {
        picture = QImage(std::max(1, qRound(m_drawing.Width * scale)),
                         std::max(1, qRound(m_drawing.Height * scale)), QImage::Format_RGB32);
    }
    picture.fill(Qt::white);
    RenderOptions options;
    options.zoom = scale;
    options.layers = layerIds;
    QPainter painter(&picture);
    ChartRenderer::render(painter, m_drawing, options);
}

TMyShape *CanvasModel::shapeAt(QPointF displayed) const
{
    const QPointF p = toDrawing(displayed);
    // Two displayed pixels of slack in drawing units: 1 at zoom 2, 4 at zoom 0.5.
    const double tolerance = 2.0 / m_zoom;
    const auto &shapes = m_drawing.MyShapes;
    // Walked from the end, so the last shape in the list wins where shapes overlap.
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
        TMyShape *shape = it->get();
        if (!shape->isVisible() || !isLayerVisible(shape->LayerID))
            continue;
        if (ShapeGeometry::contains(*shape, p, tolerance))
            return shape;
    }
    return nullptr;
}

RenderOptions CanvasModel::renderOptions() const
{
    RenderOptions options;
    options.zoom = m_zoom;
    for (const TMyShape *shape : m_selection)
        options.selection.append(shape);
    options.hotShape = m_hot;
    return options;
}

void CanvasModel::mousePress(QPointF displayed, Qt::MouseButton button,
                             Qt::KeyboardModifiers modifiers)
{
    m_pressAt = displayed;
    m_lastAt = displayed;
    m_drag = Drag::None;
    // A plain left press on a handle of the single selected shape, when it is unlocked and
    // resizable, starts resizing and leaves the selection alone.
    if (button == Qt::LeftButton && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        TMyShape *single = GetSelectedShape();
        if (single && !single->isLocked() && single->ResizeEnable) {
            const int handle = ShapeGeometry::handleAt(*single, toDrawing(displayed),
                                                       handleReach / m_zoom);
            if (handle >= 0) {
                m_sizing = single;
                m_sizingHandle = handle;
                m_drag = Drag::Sizing;
                return;
            }
        }
    }
    TMyShape *hit = shapeAt(displayed);
    // Shift or Ctrl toggles the hit shape. A plain press on empty space clears the selection, and
    // a press on an unselected shape makes it the only one, so pressing a selected shape keeps the
    // group for dragging.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        if (hit) {
            if (m_selection.contains(hit))
                m_selection.removeAll(hit);
            else
                m_selection.append(hit);
        }
    } else if (!hit) {
        m_selection.clear();
    } else if (!m_selection.contains(hit)) {
        m_selection = {hit};
    }
    // Moving waits until the mouse travels dragThreshold, so a click does not nudge shapes.
    if (button == Qt::LeftButton && hit && m_selection.contains(hit))
        m_drag = Drag::Pending;
    Q_EMIT changed();
}

void CanvasModel::mouseMove(QPointF displayed, Qt::MouseButtons buttons)
{
    // Any move without the left button held, such as the canvas's leave call, ends a drag.
    if (!(buttons & Qt::LeftButton))
        m_drag = Drag::None;
    switch (m_drag) {
    case Drag::Sizing:
        if (m_sizing)
            SizeShape(m_sizing, m_sizingHandle, displayed);
        return;
    case Drag::Pending:
        if (QLineF(m_pressAt, displayed).length() < dragThreshold)
            return;
        m_drag = Drag::Moving;
        [[fallthrough]];
    case Drag::Moving: {
        // The first step after Pending moves by the whole distance from the press, because
        // m_lastAt still holds the press point.
        const QPointF delta = displayed - m_lastAt;
        m_lastAt = displayed;
        for (TMyShape *shape : m_selection) {
            if (!shape->isLocked())
                ShapeGeometry::moveBy(*shape, delta / m_zoom);
        }
        Q_EMIT changed();
        return;
    }
    case Drag::None:
        break;
    }
    TMyShape *hit = shapeAt(displayed);
    // Only HotShow shapes become hot, and changed fires only when the hot shape differs.
    TMyShape *hot = hit && hit->HotShow ? hit : nullptr;
    if (hot != m_hot) {
        m_hot = hot;
        Q_EMIT changed();
    }
}

void CanvasModel::mouseRelease(QPointF displayed, Qt::MouseButton button)
{
    // State is cleared before the signals go out, and the resize signal fires only after a sizing
    // drag.
    const Drag drag = m_drag;
    TMyShape *sized = m_sizing;
    m_drag = Drag::None;
    m_sizing = nullptr;
    if (drag == Drag::Sizing && sized)
        Q_EMIT shapeMouseResizeFinished(sized);
    Q_EMIT mouseUp(button, displayed);
}
