/*
 * Shows the analysis pipeline as child buttons and captions over a painted background.
 * ShowPipelineDiagram records a kind, places the widgets from the layout tables and asks for a
 * repaint; the Update event that follows reaches Paint, which draws the arrows from the recorded
 * kind, the current stage and the module flags. Window, kind, widgets and pictures are file-wide
 * variables, so the code serves one diagram window at a time. Destroying the window empties the
 * widget lists and the picture cache, while the kind stays.
 */
#include "app/pipeline_diagram.h"

#include "app/app_state.h"
#include "app/main_frame_hook.h"
#include "app/menu_dispatch.h"
#include "app/message_boxes.h"
#include "app/pictures.h"
#include "app/pipeline_stage.h"
#include "app/project_command_parts.h"
#include "app/status_bar.h"
#include "pipeline/pipeline_diagram_layout.h"
#include "toolkit/window.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QToolButton>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace
{

// The white drawing area starts at this y; the strip above it holds the header pictures.
constexpr int kHeaderHeight = 100;
// Bounds the header loop in Paint, so a very narrow continuation picture cannot cause endless
// drawing.
constexpr int kMostContinuations = 20;
constexpr int kArrowPen = 3;
constexpr int kArrowHead = 10;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlack = 0xFF000000;

toolkit::Window* g_pipelineWindow = nullptr;
toolkit::Window* g_previousWindow = nullptr;
// Starts outside the kinds 0 to 2 that have buttons, so the diagram is empty until a project sets
// another kind.
int g_kind = 4;
// Reused by position between calls, as many as the largest diagram has.
std::vector<QPointer<QToolButton>> g_buttons;
// Entry i is the caption of button i. A QPointer turns null when Qt deletes its widget, so a dead
// entry is made again instead of being used.
std::vector<QPointer<QLabel>> g_labels;

// Loaded on first use and kept while the diagram window lives.
struct Pictures
{
    QPixmap header;
    QPixmap continuation;
    bool headerLoaded = false;
    std::map<int, QPixmap> icons;
};
std::unique_ptr<Pictures> g_pictures;

Pictures& DiagramPictures()
{
    if (!g_pictures)
        g_pictures = std::make_unique<Pictures>();
    return *g_pictures;
}

// A picture that fails to load is kept as a null pixmap and not tried again. The reference holds
// until g_pictures is reset, because a std::map does not move its elements when others are added.
const QPixmap& ModuleIcon(int number)
{
    std::map<int, QPixmap>& icons = DiagramPictures().icons;
    auto found = icons.find(number);
    if (found == icons.end())
        found = icons.emplace(number, QPixmap(QString(":/pictures/icon_%1.xpm").arg(number))).first;
    return found->second;
}

// Null means there is nothing to draw on; callers test for it instead of testing the window
// themselves.
QWidget* DiagramWidget()
{
    return g_pipelineWindow != nullptr && toolkit::IsValidWindow(g_pipelineWindow)
               ? g_pipelineWindow->Widget()
               : nullptr;
}

// The widgets are hidden and not deleted, so that the next diagram can use them again.
void HideAll()
{
    for (QToolButton* button : g_buttons)
        if (button)
            button->hide();
    for (QLabel* label : g_labels)
        if (label)
            label->hide();
}

// The parent matters only when the button is first made; a reused button keeps the one it has.
QToolButton* ButtonAt(std::size_t index, QWidget* parent)
{
    if (g_buttons.size() <= index)
        g_buttons.resize(index + 1);
    if (!g_buttons[index])
    {
        auto* button = new QToolButton(parent);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handler reads the object name at click time, not when connected. A reused button
        // therefore reports the module it stands for now, since ShowPipelineDiagram renames it.
        QObject::connect(button, &QWidget::customContextMenuRequested, button,
                         [button](const QPoint& position)
                         {
                             const QPoint screen = button->mapToGlobal(position);
                             GetProjectCommandParts().PipelineButtonMenu(button->objectName().toInt(),
                                                                         screen.x(), screen.y());
                         });
        g_buttons[index] = button;
    }
    return g_buttons[index];
}

QLabel* LabelAt(std::size_t index, QWidget* parent)
{
    if (g_labels.size() <= index)
        g_labels.resize(index + 1);
    if (!g_labels[index])
    {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        // Without this the white Window colour of the palette would not be painted, and an arrow
        // running beneath the caption would show through.
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
        QFont font = label->font();
        // Pixels, not points, because the caption boxes are laid out in pixels too.
        font.setPixelSize(10);
        label->setFont(font);
        g_labels[index] = label;
    }
    return g_labels[index];
}

// The path needs at least two points: the head takes its direction from the last two.
void DrawArrow(QPainter& painter, const DiagramArrow& arrow, const QColor colour)
{
    painter.setPen(QPen(colour, kArrowPen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    for (std::size_t i = 1; i < arrow.path.size(); ++i)
        painter.drawLine(arrow.path[i - 1].x, arrow.path[i - 1].y, arrow.path[i].x, arrow.path[i].y);
    // The head at the end of the last segment.
    const DiagramPoint& tip = arrow.path.back();
    const DiagramPoint& tail = arrow.path[arrow.path.size() - 2];
    // For a tail at (100,50) and a tip at (140,50) the angle is 0, and the two back corners come
    // out at (131,46) and (131,54).
    const double angle = std::atan2(tip.y - tail.y, tip.x - tail.x);
    const auto corner = [&](double turn)
    {
        return QPoint(static_cast<int>(std::lround(tip.x - kArrowHead * std::cos(angle + turn))),
                      static_cast<int>(std::lround(tip.y - kArrowHead * std::sin(angle + turn))));
    };
    // A thin pen here, since the 3-pixel one would also thicken the outline of the head.
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    painter.drawPolygon(QPolygon({QPoint(tip.x, tip.y), corner(0.45), corner(-0.45)}));
    painter.setBrush(Qt::NoBrush);
}

void DrawArrows(QPainter& painter)
{
    const std::array<std::int16_t, kGxEModuleFlagCount> flags = GetStageButtonStates();
    for (const DiagramArrow& arrow : DiagramArrows(g_kind))
        DrawArrow(painter, arrow, IsArrowGreen(arrow, GetPipelineStage(), flags) ? kGreen : kBlack);
}

void Paint(QPainter& painter, const QRect& client)
{
    // QRect's bottom is top + height - 1, so a client 100 pixels high has bottom 99 and nothing is
    // painted, the header and arrows included.
    if (client.bottom() < kHeaderHeight)
        return;
    painter.save();
    painter.fillRect(QRect(0, kHeaderHeight, client.width(), client.height() - kHeaderHeight), Qt::white);
    Pictures& pictures = DiagramPictures();
    if (!pictures.headerLoaded)
    {
        // Set before loading, so a picture that cannot be loaded is not tried again at each
        // repaint.
        pictures.headerLoaded = true;
        pictures.header = LoadJpgResource(923);
        pictures.continuation = LoadJpgResource(779);
    }
    if (!pictures.header.isNull())
    {
        painter.drawPixmap(0, 0, pictures.header);
        // With a header 600 wide, a continuation 200 wide and a client of 1000, copies go at 600
        // and 800.
        int left = pictures.header.width();
        for (int copies = 0;
             !pictures.continuation.isNull() && left < client.width() && copies < kMostContinuations;
             ++copies)
        {
            painter.drawPixmap(left, 0, pictures.continuation);
            left += pictures.continuation.width();
        }
    }
    painter.restore();
    DrawArrows(painter);
}

} // namespace

toolkit::Window* GetPipelineWindow()
{
    return g_pipelineWindow;
}

void SetPipelineWindow(toolkit::Window* window)
{
    g_pipelineWindow = window;
}

toolkit::Window* CreatePipelineDiagramWindow(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName("PipelineDiagram");
    auto* window = new toolkit::Window(widget, DiagramEventHandler);
    window->SetDrawsItself(true);
    window->Dispatch(toolkit::MakeCreateEvent());
    // The event handler swallows exceptions, so this records the window even if the create event
    // broke off before doing so.
    SetPipelineWindow(window);
    return window;
}

void ShowPipelineDiagram(int kind)
{
    // Recorded before the window check, so GetDiagramKind answers with it even when there is no
    // diagram.
    g_kind = kind;
    QWidget* widget = DiagramWidget();
    if (widget == nullptr)
        return;
    const std::vector<DiagramButton>& buttons = DiagramButtons(kind);
    if (buttons.empty())
    {
        HideAll();
        widget->update();
        return;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        const DiagramButton& place = buttons[i];
        QToolButton* button = ButtonAt(i, widget);
        // The name carries the module id to the context menu handler.
        button->setObjectName(QString::number(place.id));
        button->setGeometry(place.left, place.top, kDiagramButtonSize, kDiagramButtonSize);
        button->setIcon(ModuleIcon(place.icon));
        button->setIconSize(QSize(32, 32));
        button->setToolTip(place.caption);
        button->show();
        QLabel* label = LabelAt(i, widget);
        label->setObjectName(QString::number(place.id + 1));
        label->setText(place.caption);
        label->setGeometry(place.left + place.captionLeft, place.top + 65, place.captionWidth,
                           place.captionHeight);
        label->show();
    }
    // A diagram with fewer buttons than the last leaves the rest hidden.
    for (std::size_t i = buttons.size(); i < g_buttons.size(); ++i)
    {
        if (g_buttons[i])
            g_buttons[i]->hide();
        // The two lists grow separately, so the labels need their own length check.
        if (i < g_labels.size() && g_labels[i])
            g_labels[i]->hide();
    }
    // Only schedules painting; the arrows are drawn when the Update event arrives.
    widget->update();
}

int GetDiagramKind()
{
    return g_kind;
}

void RedrawPipelineArrows()
{
    if (QWidget* widget = DiagramWidget())
        widget->update();
}

// Returns 0 for every event. Exceptions end here in a message box and do not reach the toolkit.
long DiagramEventHandler(toolkit::Window* window, const toolkit::Event& event)
{
    try
    {
        switch (event.type)
        {
        case toolkit::EventType::Create:
            window->SetTitle("Analysis Pipeline");
            SetPipelineWindow(window);
            SetActiveDocument(window, &g_previousWindow, kWindowPipelineTab);
            window->Show();
            SetStatusText("Ready");
            break;
        case toolkit::EventType::Update:
            if (event.painter != nullptr)
                Paint(*event.painter, window->Widget()->rect());
            break;
        case toolkit::EventType::Focus:
            if (event.active)
                SetActiveDocument(window, &g_previousWindow, kWindowPipelineTab);
            break;
        case toolkit::EventType::Close:
            toolkit::DestroyWindow(window);
            break;
        case toolkit::EventType::Destroy:
            // Another window may have been registered meanwhile, and its pointer must stay.
            if (g_pipelineWindow == window)
                g_pipelineWindow = nullptr;
            // Drops pointers only; the widgets are children of the window's widget, and Qt deletes
            // them with it.
            g_buttons.clear();
            g_labels.clear();
            g_pictures.reset();
            break;
        case toolkit::EventType::Command:
            DispatchMenuCommand(window, event);
            break;
        default:
            break;
        }
    }
    catch (...)
    {
        ShowMessage(kUnexpectedErrorText, kMessageError);
    }
    return 0;
}
