/*
 * Holds the run stage and module flags apart from the diagram window, so they outlast it.
 */
#include "app/pipeline_stage.h"

#include "app/pipeline_diagram.h"

namespace
{

std::int32_t g_stage = 0;
std::array<std::int16_t, kGxEModuleFlagCount> g_moduleFlags{};

} // namespace

void SetPipelineStage(std::int32_t stage)
{
    g_stage = stage;
    RedrawPipelineArrows();
}

void StorePipelineStage(std::int32_t stage)
{
    g_stage = stage;
}

std::int32_t GetPipelineStage()
{
    return g_stage;
}

// Does not redraw; a changed flag shows at the next repaint, such as the one SetPipelineStage asks
// for.
void SetStageButtonState(std::int16_t value, int index)
{
    if (index < 0 || index >= kGxEModuleFlagCount)
        return;
    g_moduleFlags[static_cast<std::size_t>(index)] = value;
}

std::array<std::int16_t, kGxEModuleFlagCount> GetStageButtonStates()
{
    return g_moduleFlags;
}
