/*
 * Offers a modal choice between two import paths and a close button. RunAddToProjectDialog builds
 * the dialog, runs it and destroys it, while the handler starts the chosen import from inside the
 * running dialog. Each button ends the dialog after its work is done, even if the import was
 * cancelled.
 */
#include "app/add_data_dialog.h"

#include "app/add_data.h"
#include "app/app_state.h"
#include "app/marker_data_dialog.h"
#include "app/pipeline_stage.h"
#include "app/project_command_parts.h"
#include "toolkit/dialog.h"
#include "toolkit/modal_host.h"
#include "toolkit/task_window.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace
{

constexpr int kClosed = 1;

toolkit::Dialog* MakeAddToProjectDialog()
{
    // Returns 0 for close and control events, including controls it does not know, and 1 for
    // events of other types, which it leaves unhandled.
    auto handler = [](toolkit::Window* window, const toolkit::Event& event) -> long
    {
        auto& dialog = static_cast<toolkit::Dialog&>(*window);
        switch (event.type)
        {
        case toolkit::EventType::Close:
            dialog.EndDialog(kClosed);
            return 0;
        case toolkit::EventType::Control:
            switch (event.controlId)
            {
            case kAddToProjectTraitButton:
                // The dialog serves as the parent of the import, so it must stay open until the
                // call returns. The stage and the branch change only if data was imported.
                if (AddTraitMeansData(&dialog))
                {
                    SetPipelineStage(0);
                    GetProjectCommandParts().RefreshTraitBranch();
                }
                dialog.EndDialog(kClosed);
                break;
            case kAddToProjectMarkerButton:
                // No result is looked at here, so the stage goes back to 0 even if the marker
                // dialog changed nothing.
                OpenMarkerDataDialog();
                SetPipelineStage(0);
                dialog.EndDialog(kClosed);
                break;
            case kAddToProjectCloseButton:
                dialog.EndDialog(kClosed);
                break;
            default:
                break;
            }
            return 0;
        default:
            return 1;
        }
    };
    auto* dialog = new toolkit::Dialog("Add to Project", handler, GetMainWindow());
    // 161 x 71 dialog units: three buttons one above the other.
    dialog->Box()->setMinimumSize(242, 115);
    auto* layout = new QVBoxLayout(dialog->Box());
    // The order of this table is the order of the buttons from top to bottom. The ids are the ones
    // the handler switches on, so a new button needs a case there too.
    const struct
    {
        int id;
        const char* text;
    } buttons[] = {
        {kAddToProjectMarkerButton, "&Genotypic marker and map data"},
        {kAddToProjectTraitButton, "&Phenotypic trait means"},
        {kAddToProjectCloseButton, "&Close"},
    };
    for (const auto& button : buttons)
    {
        auto* push = new QPushButton(button.text);
        dialog->AttachControl(button.id, push);
        layout->addWidget(push);
    }
    return dialog;
}

} // namespace

int RunAddToProjectDialog()
{
    toolkit::Dialog* dialog = MakeAddToProjectDialog();
    // The result is taken before the dialog is destroyed, as the object is gone afterwards.
    const int result = toolkit::RunModalDialog(*dialog);
    toolkit::DestroyWindow(dialog);
    return result;
}
