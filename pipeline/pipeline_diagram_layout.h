#pragma once

// The fixed layout of the pipeline diagram of each project kind (0 single environment, 1 GxE,
// 2 QTL): the module buttons with their captions and pictures, and the arrows between them with
// the rule that turns each from black to green as a run moves on. Plain data, so the rules are
// tested without a window.

#include <array>
#include <cstdint>
#include <vector>

struct DiagramButton
{
    int id; // control id: 101, 103, ... 113
    const char* caption;
    int icon;      // picture number
    int left, top; // the 60 x 60 button, in client pixels
    // The caption: centred text below the button (65 pixels below its top).
    int captionLeft; // offset from the button's left
    int captionWidth, captionHeight;
};

struct DiagramPoint
{
    int x, y;
};

struct DiagramArrow
{
    int from, to; // button ids
    // The path: a leg without a head (when there is a bend) and the headed segment to the end.
    std::vector<DiagramPoint> path;
    // Green when the stage is above minStage (or at least minStage when inclusive) and, for a
    // GxE module arrow, the module's flag (0 to 4) is set; flag -1 needs no flag.
    std::int32_t minStage;
    bool inclusive;
    int flag;
};

inline constexpr int kDiagramButtonSize = 60;

// Empty for any kind other than 0, 1 and 2.
const std::vector<DiagramButton>& DiagramButtons(int kind);
const std::vector<DiagramArrow>& DiagramArrows(int kind);

bool IsArrowGreen(const DiagramArrow& arrow, std::int32_t stage, const std::array<std::int16_t, 5>& flags);
