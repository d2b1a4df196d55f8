#pragma once

// The program-wide run state that the pipeline diagram draws: the pipeline stage (0 before
// anything has run, 1, 2, ... as a run passes the modules, kPipelineComplete after a complete
// pipeline) and the five GxE module flags (Finlay-Wilkinson, AMMI, GGE biplot,
// variance-covariance modelling, stability coefficients), set when that module ran in the
// current GxE run.

#include <array>
#include <cstdint>

inline constexpr std::int32_t kPipelineComplete = 300;
inline constexpr int kGxEModuleFlagCount = 5;

// Stores the stage and redraws the diagram's arrows (pipeline_diagram.h) when there is a diagram.
void SetPipelineStage(std::int32_t stage);
// Stores the stage without drawing.
void StorePipelineStage(std::int32_t stage);
std::int32_t GetPipelineStage();

// Stores the flag of the module at index 0 to 4; other indexes change nothing.
void SetStageButtonState(std::int16_t value, int index);
std::array<std::int16_t, kGxEModuleFlagCount> GetStageButtonStates();
