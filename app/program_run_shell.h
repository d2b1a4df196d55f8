#pragma once

// The program's side of what a run asks of the shell (runs/run_shell.h): the pipeline stage and
// the GxE module flags of pipeline_stage.h, the target trait of gxe_option_dialogs.h, the Graphs page, the
// Input window's colouring, the next TVX output serial, the Output window, the event loop, the Quality
// Assurance page and the "-flapjack=" folder of command_line.h.

#include "runs/run_shell.h"

class ProgramRunShell final : public IRunShell
{
public:
    std::int32_t GetPipelineStage() override;
    void SetStageButtonState(std::int16_t value, int index) override;
    std::int16_t GetStageButtonState(int index) override;
    bool ResolveTargetTrait(CProject* project) override;
    void ResetGraphsPage(CProject* project) override;
    void SetInputColouring(bool on) override;
    std::uint32_t NextTvxOutputNumber(const CProject* project) override;
    void AppendToOutput(const std::string& text) override;
    void InsertFileIntoOutput(const std::string& path) override;
    void ProcessPendingEvents() override;
    void LoadQualityAssurancePage(const std::string& path) override;
    std::string GetFlapjackOption() override;
};
