#pragma once

// What a run asks of the application shell beyond the engine link's shell (engine/engine_shell.h):
// the pipeline stage it tests, the GxE module flags and target trait, the Graphs page reset, the Input
// window's colouring, the next TVX output serial, the Output window, the event loop and the Flapjack folder
// of the command line. app/ installs the program's implementation; until then the silent one
// answers (stage 0, flags clear, the target trait as it stands, serial 1, nothing shown, no
// Flapjack folder),
// and tests install a recording one.

#include <cstdint>
#include <string>

class CProject;

class IRunShell
{
public:
    virtual ~IRunShell() = default;

    // The pipeline stage of the last run (300: a complete pipeline).
    virtual std::int32_t GetPipelineStage() = 0;
    // The flag of the GxE module at index 0 to 4.
    virtual void SetStageButtonState(std::int16_t value, int index) = 0;
    virtual std::int16_t GetStageButtonState(int index) = 0;
    // Settles the target trait of a GxE run that forms its mega-environments, asking the user
    // when needed; false when none was chosen, which stops the run.
    virtual bool ResolveTargetTrait(CProject* project) = 0;
    // With an open Graphs tab: empties the project's graph list and shows the page again.
    virtual void ResetGraphsPage(CProject* project) = 0;
    // The engine Input window's syntax colouring, off while a pipeline runs under the engine.
    virtual void SetInputColouring(bool on) = 0;
    // The serial of the next run of a TVX session.
    virtual std::uint32_t NextTvxOutputNumber(const CProject* project) = 0;
    // Appends the text at the end of the Output window.
    virtual void AppendToOutput(const std::string& text) = 0;
    // Streams the file into the Output window at its end; a file that cannot be read is reported
    // by the window in its own way.
    virtual void InsertFileIntoOutput(const std::string& path) = 0;
    // Lets the event loop draw what is waiting (a page just shown) before the next job runs.
    virtual void ProcessPendingEvents() = 0;
    // Loads the quality-assurance page at the path into the Quality Assurance tab.
    virtual void LoadQualityAssurancePage(const std::string& path) = 0;
    // The folder given with the start option "-flapjack=", or the empty text.
    virtual std::string GetFlapjackOption() = 0;
};

class CSilentRunShell : public IRunShell
{
public:
    std::int32_t GetPipelineStage() override { return 0; }
    void SetStageButtonState(std::int16_t, int) override {}
    std::int16_t GetStageButtonState(int) override { return 0; }
    bool ResolveTargetTrait(CProject*) override { return true; }
    void ResetGraphsPage(CProject*) override {}
    void SetInputColouring(bool) override {}
    std::uint32_t NextTvxOutputNumber(const CProject*) override { return 1; }
    void AppendToOutput(const std::string&) override {}
    void InsertFileIntoOutput(const std::string&) override {}
    void ProcessPendingEvents() override {}
    void LoadQualityAssurancePage(const std::string&) override {}
    std::string GetFlapjackOption() override { return std::string(); }
};

// Installs the shell (not owned; null restores the silent one).
void SetRunShell(IRunShell* shell);
IRunShell& GetRunShell();
