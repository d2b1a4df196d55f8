/*
 * Holds the buttons and arrows of each project kind in constant tables and decides the colour of
 * an arrow. DiagramButtons and DiagramArrows pick the table by the same kind number, and the
 * arrows name buttons by id, so the two tables of a kind must change together. IsArrowGreen then
 * judges one arrow from the stage and flags passed in; nothing here keeps the state of a run.
 */
#include "pipeline/pipeline_diagram_layout.h"

namespace
{

// The default offset centres the default caption under the 60 pixel button: (60 - 80) / 2 = -10. A
// box 140 wide needs (60 - 140) / 2 = -40.
DiagramButton Button(int id, const char* caption, int icon, int left, int top, int captionLeft = -10,
                     int captionWidth = 80, int captionHeight = 60)
{
    return DiagramButton{id, caption, icon, left, top, captionLeft, captionWidth, captionHeight};
}

const std::vector<DiagramButton> kSingleEnvironmentButtons = {
    Button(101, "Quality control phenotypes", 964, 40, 180),
    Button(103, "Field trial analysis", 970, 160, 180),
    Button(105, "Export field trial results", 971, 280, 120),
    Button(107, "Generate report", 969, 400, 120),
    Button(109, "Export means for further analysis", 971, 280, 240),
};

const std::vector<DiagramButton> kGxEButtons = {
    Button(101, "Quality control phenotypes", 964, 40, 260),
    Button(103, "Finlay-Wilkinson", 987, 180, 120, -10, 80, 30),
    Button(105, "AMMI analysis", 965, 320, 190, -10, 80, 30),
    Button(107, "GGE Biplot", 965, 180, 260, -10, 80, 30),
    // "Variance-covariance" is one word: its caption box is wide enough to show it whole.
    Button(109, "Variance-covariance modelling", 970, 320, 330, -40, 140, 30),
    Button(111, "Stability coefficients", 966, 460, 260),
    Button(113, "Generate report", 969, 580, 260),
};

const std::vector<DiagramButton> kQtlButtons = {
    Button(101, "Quality control marker data", 964, 40, 180),
    Button(103, "Quality control phenotypes", 964, 160, 180),
    Button(105, "QTL Detection", 967, 280, 180),
    Button(107, "Export QTL analysis results", 971, 400, 120),
    Button(109, "Generate report", 969, 400, 240),
};

// Stage above 0 ("s > 0") or at least n ("s >= n").
DiagramArrow Above(int from, int to, std::vector<DiagramPoint> path, std::int32_t stage)
{
    return DiagramArrow{from, to, std::move(path), stage, false, -1};
}
DiagramArrow AtLeast(int from, int to, std::vector<DiagramPoint> path, std::int32_t stage, int flag = -1)
{
    return DiagramArrow{from, to, std::move(path), stage, true, flag};
}

const std::vector<DiagramArrow> kSingleEnvironmentArrows = {
    Above(101, 103, {{100, 210}, {160, 210}}, 0),
    AtLeast(103, 105, {{220, 200}, {280, 150}}, 2),
    AtLeast(103, 109, {{220, 220}, {280, 270}}, 2),
    AtLeast(105, 107, {{280, 150}, {400, 150}}, 3),
};

// Paths are fixed pixels, so moving a button means editing its arrows too. Button 101 at (40, 180)
// has its right edge at x = 100 and its middle at y = 210, where the first arrow starts; x = 160
// is the left edge of 103.
const std::vector<DiagramArrow> kQtlArrows = {
    Above(101, 103, {{100, 210}, {160, 210}}, 0),
    AtLeast(103, 105, {{220, 210}, {280, 210}}, 2),
    AtLeast(105, 107, {{340, 200}, {400, 150}}, 3),
    AtLeast(105, 109, {{340, 220}, {400, 270}}, 3),
};

// Flags 0 to 3 belong to the arrows from the four analyses into 111, and flag 4 to the one from
// 111 to 113.
const std::vector<DiagramArrow> kGxEArrows = {
    Above(101, 103, {{100, 280}, {180, 150}}, 0),
    AtLeast(103, 111, {{180, 150}, {390, 150}, {460, 275}}, 2, 0),
    Above(101, 105, {{100, 285}, {170, 220}, {320, 220}}, 0),
    AtLeast(105, 111, {{380, 220}, {460, 285}}, 2, 1),
    Above(101, 107, {{100, 290}, {180, 290}}, 0),
    AtLeast(107, 111, {{240, 290}, {460, 290}}, 2, 2),
    Above(101, 109, {{100, 295}, {170, 360}, {320, 360}}, 0),
    AtLeast(109, 111, {{380, 360}, {460, 295}}, 2, 3),
    AtLeast(111, 113, {{520, 290}, {580, 290}}, 3, 4),
};

// Empty tables that live as long as the others, so an unknown kind can also be answered by
// reference.
const std::vector<DiagramButton> kNoButtons;
const std::vector<DiagramArrow> kNoArrows;

} // namespace

const std::vector<DiagramButton>& DiagramButtons(int kind)
{
    switch (kind)
    {
    case 0:
        return kSingleEnvironmentButtons;
    case 1:
        return kGxEButtons;
    case 2:
        return kQtlButtons;
    default:
        return kNoButtons;
    }
}

const std::vector<DiagramArrow>& DiagramArrows(int kind)
{
    switch (kind)
    {
    case 0:
        return kSingleEnvironmentArrows;
    case 1:
        return kGxEArrows;
    case 2:
        return kQtlArrows;
    default:
        return kNoArrows;
    }
}

bool IsArrowGreen(const DiagramArrow& arrow, std::int32_t stage, const std::array<std::int16_t, 5>& flags)
{
    // With minStage 2, stage 2 is enough when inclusive; without it, stage 3 is needed.
    const bool stageReached = arrow.inclusive ? stage >= arrow.minStage : stage > arrow.minStage;
    if (!stageReached)
        return false;
    // A negative flag ends the test before the array is indexed; other values must lie in 0 to 4.
    return arrow.flag < 0 || flags[static_cast<std::size_t>(arrow.flag)] != 0;
}
