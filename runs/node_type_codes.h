#pragma once

// The node-type codes with which the node runs queue their R jobs; the job's code names the
// node's results when it has finished, and GetNodeTypeName (engine/node_type_names.h) names the
// node in the run-failure message. Code 12 (kNoNodeType) goes with every engine-language script.

#include <cstdint>

inline constexpr std::int32_t kImportNodeType = 0;
inline constexpr std::int32_t kMegaEnvironmentNodeType = 1;
inline constexpr std::int32_t kQualityControlNodeType = 2;
inline constexpr std::int32_t kFieldTrialAnalysisNodeType = 3;
inline constexpr std::int32_t kExportResultsNodeType = 4;
inline constexpr std::int32_t kFinlayWilkinsonNodeType = 5;
inline constexpr std::int32_t kAmmiNodeType = 6;
inline constexpr std::int32_t kGgeBiplotNodeType = 7;
inline constexpr std::int32_t kVarCovarNodeType = 8;
inline constexpr std::int32_t kStabilityNodeType = 9;
inline constexpr std::int32_t kReportNodeType = 10;
inline constexpr std::int32_t kExportForQtlNodeType = 11;
