#pragma once

#include "chart/drawing/ChartRenderer.h"

#include "chart/file/ChartDrawing.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class TMyShape;

// The chart canvas without its window: the drawing, the zoom, the selection in the order the
// shapes were selected, the copy buffer, and what the mouse does (click, modifier click, drag,
// handle sizing, hot shape). The canvas widget paints it and forwards its mouse events; tests
// and the chart controller drive it directly.
//
// Shapes keep fixed drawing units. "Displayed units" are drawing units times the zoom: handle
// points read with GetPointInZoom and the arguments of Move and SizeShape are in displayed
// units, as are the points given to the mouse functions.
class CanvasModel : public QObject
{
    Q_OBJECT
public:
    explicit CanvasModel(QObject *parent = nullptr);
    ~CanvasModel() override;

    ChartDrawing &drawing() { return m_drawing; }
    const ChartDrawing &drawing() const { return m_drawing; }

    // Replaces the whole drawing; false with *error when the file is missing, shorter than a
    // header, not a drawing or unreadable (the drawing then stays as it was).
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // Takes over a drawing made in memory.
    void setDrawing(ChartDrawing drawing);

    void SetZoom(double factor);
    double zoom() const { return m_zoom; }

    TMyShape *GetShapeByName(const QString &name) const;
    // -1 when no layer has the name.
    qint32 GetLayerIdByName(const QString &name) const;
    void InVisibleLayerByName(const QString &name);
    bool isLayerVisible(qint32 layerId) const;

    TMyShape *GetSelectedShape() const;
    int GetSelectedShapesCount() const { return int(m_selection.size()); }
    QList<TMyShape *> GetSelectedShapes() const { return m_selection; }
    TMyShape *shapeById(quint32 shapeId) const;
    // Selects the shape (appended to the selection order); with clear set, alone.
    void SelectShapeByCode(quint32 shapeId, bool clear);
    void DeSelectedAllShapesByCode();
    void SelectAllShapesByLayerId(qint32 layerId);
    // Deletes the selected shapes; none at all when one of them is locked. False then.
    bool DeleteSelectedShapes();
    void Copy();
    // One clone of each copied shape on the current layer, 4 units right and 4 down, each with a
    // new ShapeId; exactly the clones end up selected.
    void Paste();
    void Move(TMyShape *shape, double dx, double dy);
    void SizeShape(TMyShape *shape, int handle, QPointF point);
    QPointF GetPointInZoom(const TMyShape *shape, int handle) const;
    // The given layers at a scale, painted into the picture (made to the drawing's size times the
    // scale when it is null).
    void PrintPreview(const QList<qint32> &layerIds, double scale, QImage &picture) const;

    // The topmost shape at a displayed point on a visible layer, or null. Hidden layers and
    // invisible shapes are never hit.
    TMyShape *shapeAt(QPointF displayed) const;
    TMyShape *hotShape() const { return m_hot; }
    RenderOptions renderOptions() const;

    // Mouse, in displayed units.
    void mousePress(QPointF displayed, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void mouseMove(QPointF displayed, Qt::MouseButtons buttons);
    void mouseRelease(QPointF displayed, Qt::MouseButton button);

    static constexpr double pasteOffset = 4.0;
    static constexpr double handleReach = 5.0;   // device pixels around a handle
    static constexpr double dragThreshold = 3.0; // device pixels before a press becomes a drag

Q_SIGNALS:
    void changed();
    // The user finished resizing a shape with a handle.
    void shapeMouseResizeFinished(TMyShape *shape);
    // Every mouse release, after the selection was updated.
    void mouseUp(Qt::MouseButton button, QPointF displayed);

private:
    void forget(const TMyShape *shape);
    QPointF toDrawing(QPointF displayed) const { return displayed / m_zoom; }

    enum class Drag { None, Pending, Moving, Sizing };

    ChartDrawing m_drawing;
    double m_zoom = 1.0;
    QList<TMyShape *> m_selection;
    std::vector<std::unique_ptr<TMyShape>> m_copyBuffer;
    TMyShape *m_hot = nullptr;
    Drag m_drag = Drag::None;
    QPointF m_pressAt;
    QPointF m_lastAt;
    TMyShape *m_sizing = nullptr;
    int m_sizingHandle = -1;
};
