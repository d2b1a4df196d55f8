#pragma once

// The "Analysis Pipeline" diagram: the current project's modules as picture buttons with their
// captions, joined by 3-pixel arrows that turn from black to green as a run moves on
// (pipeline_diagram_layout.h, pipeline_stage.h). A right click on a module button opens the
// module's menu (CProjectCommandParts::PipelineButtonMenu).

#include "toolkit/event.h"

class QWidget;

namespace toolkit
{
class Window;
}

// The diagram's window: null until it is made and after it is destroyed.
toolkit::Window* GetPipelineWindow();
void SetPipelineWindow(toolkit::Window* window);

// Makes the diagram window inside the parent (the "Analysis Pipeline" page), with
// DiagramEventHandler; its create event records it as the pipeline window and the active
// document. Returns the window.
toolkit::Window* CreatePipelineDiagramWindow(QWidget* parent);

// Records the kind; 0, 1 or 2 shows that kind's buttons and captions (reused from the last
// call, so no button of another kind stays) and draws the arrows for the current stage; any
// other kind hides them all and leaves the diagram empty.
void ShowPipelineDiagram(int kind);
int GetDiagramKind();
// Draws the arrows of the recorded kind again; nothing without a diagram window.
void RedrawPipelineArrows();

long DiagramEventHandler(toolkit::Window* window, const toolkit::Event& event);
