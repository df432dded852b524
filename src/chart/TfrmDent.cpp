#include "TfrmDent.h"

#include "CadCanvas.h"
#include "ChartController.h"
#include "TfrmAddToothInfo.h"
#include "ToothInfoRecord.h"
#include "TreatmentPanel.h"

#include "app/LoginContext.h"
#include "app/PermissionGate.h"
#include "app/TfrmGlobals.h"
#include "app/WindowIds.h"
#include "chart/file/TMyShape.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <functional>

namespace {

// Hands the canvas's double clicks to the chart; the first click has selected the shape.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(QObject *watched, std::function<void()> handler)
        : QObject(watched), m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_handler();
        return false;
    }

private:
    std::function<void()> m_handler;
};

} // namespace

TfrmDent::TfrmDent(QWidget *parent)
    : TfrmDent(frmGlobals->FDMyCN, frmGlobals->FDQueryPatients, parent)
{
}

TfrmDent::TfrmDent(db::Connection &connection, db::Dataset &patients, QWidget *parent)
    : QWidget(parent), m_patients(patients),
      m_controller(std::make_unique<ChartController>(connection))
{
    setObjectName(QStringLiteral("frmDent"));
    setProperty("Tag", Tag);
    m_controller->setDialogParent(this);

    MyCAD1 = new CadCanvas(&m_controller->canvas(), this);
    auto balanceLabel = [this](const char *name) {
        auto label = new QLabel(QStringLiteral("0"), this);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(80);
        return label;
    };
    Label1 = balanceLabel("Label1");
    Label2 = balanceLabel("Label2");
    Label3 = balanceLabel("Label3");

    auto balances = new QHBoxLayout;
    balances->addWidget(new QLabel(QStringLiteral("Balance"), this));
    balances->addWidget(Label1);
    balances->addWidget(Label2);
    balances->addWidget(Label3);
    balances->addStretch();
    CmdRefreshFillter = new QPushButton(QStringLiteral("Refresh One"), this);
    CmdRefreshFillter->setObjectName(QStringLiteral("CmdRefreshFillter"));
    CmdRefreshAll = new QPushButton(QStringLiteral("Refresh All"), this);
    CmdRefreshAll->setObjectName(QStringLiteral("CmdRefreshAll"));
    balances->addWidget(CmdRefreshFillter);
    balances->addWidget(CmdRefreshAll);
    auto layout = new QVBoxLayout(this);
    layout->addLayout(balances);
    treatments = new TreatmentPanel(*m_controller, this);
    layout->addWidget(treatments);
    layout->addWidget(MyCAD1, 1);
    connect(&m_controller->canvas(), &CanvasModel::mouseUp, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            m_controller->clickTooth(m_controller->canvas().GetSelectedShape());
    });

    connect(CmdRefreshFillter, &QPushButton::clicked, this,
            [this] { m_controller->CmdRefreshFillterClick(treatments->checkedState()); });
    connect(CmdRefreshAll, &QPushButton::clicked, m_controller.get(),
            &ChartController::CmdRefreshAllClick);
    new DoubleClickFilter(MyCAD1, [this] {
        if (const TMyShape *shape = m_controller->canvas().GetSelectedShape())
            openToothInfo(shape->Name);
    });

    connect(m_controller.get(), &ChartController::balancesChanged, this, &TfrmDent::showBalances);
    FormCreate();
    // The tab host titles the tab when the window is added, before it is first shown.
    setWindowTitle(m_controller->windowCaption());
    treatments->loadLists(m_shades);
}

TfrmDent::~TfrmDent() = default;

void TfrmDent::FormCreate()
{
    m_controller->takePatient(ChartPatient::fromDataset(m_patients));
    m_controller->FormCreate();
    m_shades = ChartController::shadesFromIni(LoginContext::instance().AppFolder);
}

void TfrmDent::FormShow()
{
    m_controller->takePatient(ChartPatient::fromDataset(m_patients));
    setWindowTitle(m_controller->windowCaption());
    fitCanvas();
    m_controller->DentalCharts();
    MyCAD1->update();
}

void TfrmDent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmDent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCanvas();
}

void TfrmDent::fitCanvas()
{
    m_controller->setViewHeight(std::max(1, MyCAD1->height()));
    m_controller->canvas().InVisibleLayerByName(QStringLiteral("Edit"));
}

void TfrmDent::showBalances()
{
    const ChartController::Balances &b = m_controller->balances();
    Label1->setText(b.balnew);
    Label2->setText(b.balold);
    Label3->setText(b.balall);
}

TfrmAddToothInfo *TfrmDent::openToothInfo(const QString &marker)
{
    TfrmGlobals *globals = TfrmGlobals::instance();
    if (!globals || !ToothInfoRecord::isMarkerName(marker))
        return nullptr;
    using Right = PermissionGate::Right;
    auto *window = PermissionGate::open<TfrmAddToothInfo>(
        WindowIds::TfrmAddToothInfo,
        [globals, marker, this] { return new TfrmAddToothInfo(*globals, marker, false, this); },
        {{Right::Edit, QStringLiteral("CmdSave")},
         {Right::Edit, QStringLiteral("CmdSaveNew")},
         {Right::Print, QStringLiteral("CmdDesign")},
         {Right::Print, QStringLiteral("cmdPrint")}},
        nullptr, this);
    if (window) {
        if (TMyShape *shape = m_controller->canvas().GetShapeByName(marker))
            shape->ColorEnd = 255;
        MyCAD1->update();
    }
    return window;
}
